#include "editor/model/basket.h"

namespace zib {

std::vector<CutInfo*> Basket::list() const
{
    std::vector<CutInfo*> out;
    out.reserve(cuts_.size());
    for (const auto& c : cuts_) out.push_back(c.get());
    return out;
}

int64_t Basket::checkedTime() const
{
    int64_t total = 0;
    for (const auto& c : cuts_)
        if (c->checked) total += c->end - c->start;
    return total;
}

}  // namespace zib
