// The basket: the ordered cuts from which the movie is made (a cover first,
// an ending last), which it owns, with the selection and the first cut shown
// in the strip of cut panels.
#pragma once

#include "engine/cut_info.h"

#include <cstdint>
#include <vector>

namespace zib {

class Basket {
public:
    int count() const { return static_cast<int>(cuts_.size()); }
    bool empty() const { return cuts_.empty(); }
    CutInfo* at(int index) const { return cuts_.at(static_cast<size_t>(index)).get(); }
    // The cuts in basket order, for the dialogs and the production.
    std::vector<CutInfo*> list() const;

    // Sum of (end - start) over the checked cuts, in 100 ns units.
    int64_t checkedTime() const;

    int selected = -1;   // index of the selected cut, -1 for none
    int firstShown = 0;  // index shown in the first cut panel

protected:
    std::vector<CutInfoPtr> cuts_;
};

}  // namespace zib
