// The basket: the ordered cuts from which the movie is made (a cover first,
// an ending last), which it owns, with the selection and the first cut shown
// in the strip of cut panels.
//
// Ordering rules:
// - a cover stands at index 0; there is at most one, nothing moves it and
//   nothing moves in front of it;
// - a video cut from the player goes in front of a trailing ending, any other
//   new cut (pictures, a new ending) is appended;
// - nothing moves an ending, and nothing moves behind an ending that stands
//   last.
//
// Every operation here is plain model code: the strip of cut panels
// (editor/basket_strip.h) calls it and then shows the result, and says to
// the player what the returned values ask for.
#pragma once

#include "engine/cut_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zib {

class Bitmap32;

class Basket {
public:
    // Cut panels of the strip.
    static constexpr int kPanelCount = 14;

    Basket() = default;
    Basket(const Basket&) = delete;
    Basket& operator=(const Basket&) = delete;

    int count() const { return static_cast<int>(cuts_.size()); }
    bool empty() const { return cuts_.empty(); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    CutInfo* at(int index) const { return cuts_.at(static_cast<size_t>(index)).get(); }
    CutInfo* selectedCut() const { return valid(selected) ? at(selected) : nullptr; }
    // The cuts in basket order, for the dialogs and the production.
    std::vector<CutInfo*> list() const;
    int indexOf(const CutInfo* cut) const;  // -1 when not here

    // Index of the first ending cut, -1 when there is none.
    int FindEndingCut() const;
    bool hasCover() const { return !cuts_.empty() && cuts_.front()->kind == CutKind::Cover; }

    // The total edit time: sum of (end - start) over the checked cuts, in
    // 100 ns units (saturating, so damaged ranges cannot wrap).  Counted
    // afresh on every call, so it always matches the check marks, whoever
    // set them.
    int64_t checkedTime() const;
    int64_t SelectedTime() const { return checkedTime(); }

    // --- making cuts ---
    // A video cut of the range (start and end swapped when the end lies
    // before the start), checked, with a copy of the picture when one is
    // given and not empty.  It goes in front of a trailing ending, else at
    // the end; it becomes the selected cut.  Returns its index.
    int InsertCut(const std::string& sourceFile, const Bitmap32* picture, int64_t start, int64_t end);
    // A cover cut at index 0, selected, shown from the first panel.  Refused
    // (false, the cut is dropped) when the basket already starts with a cover.
    bool InsertCover(CutInfoPtr cut);
    // Appends any cut (picture cuts, a new ending); returns its index.  The
    // selection is left alone.
    int Append(CutInfoPtr cut);
    // Puts a cut in at an index (clamped to 0 .. count); returns the index.
    int Insert(int index, CutInfoPtr cut);

    // The first shown panel after a new cut at `index`, so that the new cut
    // stands in the last used panel: max(0, index - visible panels + 1).
    // While no panel fits the strip, the new cut comes first.
    void ShowNewCut(int index);
    // The number of panels that fit the strip.  The first shown cut moves
    // back as far as the cuts before it fill panels that would stay empty
    // behind the last cut (as after the strip grew wider).
    void SetVisiblePanels(int panels);

    // --- moves of the selected cut ---
    enum class Move { First, Prev, Next, Last };
    enum class MoveResult {
        None,           // nothing to do (no selection, already there, or blocked)
        Moved,          // the cut moved; selected is its new index
        RefusedCover,   // the selected cut is the cover
        RefusedEnding,  // the selected cut is an ending
    };
    MoveResult MoveSelected(Move move);

    // --- deleting ---
    struct DeleteResult {
        bool deleted = false;     // a cut was removed (the index was valid)
        bool closePlayer = false; // the selected cut was the one deleted
        // The cut that the player should now show as a selection does (a
        // video cut plays its range, any other kind leaves the player
        // closed), or -1 when the player is left as it is.
        int showInPlayer = -1;
    };
    // Deletes the cut at an index (a panel's delete mark).  The strip goes
    // back to the first cut when every remaining cut fits the panels; a
    // selection at or behind the deleted cut moves back by one, so that
    // deleting the selected cut selects the cut before it.
    DeleteResult Delete(int index);
    // Deletes every cut, the last one first; no selection, first cut shown.
    void Clear();

    // --- check marks ---
    void SetChecked(int index, bool on);
    void SetAllChecked(bool on);

    // --- scrolling by one cut ---
    void ScrollPrev();
    void ScrollNext();  // stops when the last cut stands in the last visible panel
    // The cut index shown by the panel with this tag (0 for panel 1).
    int indexOfPanel(int tag) const { return tag + firstShown; }

    // --- whole lists (the project reader) ---
    // Takes every cut of `other`, leaves it empty; selection -1 and first
    // shown 0 on both.  Visible panels stay with each basket.
    void TakeCuts(Basket& other);
    // Removes a cut from the list and hands it over (nullptr for a bad index).
    CutInfoPtr Take(int index);

    int selected = -1;       // index of the selected cut, -1 for none
    int firstShown = 0;      // index shown in the first cut panel
    int visiblePanels = 0;   // cut panels that fit the strip

private:
    std::vector<CutInfoPtr> cuts_;
};

}  // namespace zib
