/*
 * Basket owns an ordered list of cuts, plus the selected index and firstShown, the first of
 * visiblePanels shown panels. InsertCut and MoveSelected keep a cover at the front and an ending
 * at the back, while Insert and Append place a cut at any clamped index. Delete adjusts the
 * selection and tells the caller, through DeleteResult, whether to close the player or show
 * another cut.
 */
#include "editor/model/basket.h"

#include "platform/bitmap32.h"

#include <algorithm>
#include <utility>

namespace zib {

std::vector<CutInfo*> Basket::list() const
{
    std::vector<CutInfo*> out;
    out.reserve(cuts_.size());
    for (const auto& c : cuts_) out.push_back(c.get());
    return out;
}

int Basket::indexOf(const CutInfo* cut) const
{
    for (int i = 0; i < count(); ++i)
        if (cuts_[size_t(i)].get() == cut) return i;
    return -1;
}

int Basket::FindEndingCut() const
{
    for (int i = 0; i < count(); ++i)
        if (cuts_[size_t(i)]->kind == CutKind::Ending) return i;
    return -1;
}

int64_t Basket::checkedTime() const
{
    int64_t total = 0;
    // Sums checked cut lengths with saturating arithmetic: checked cuts 0 to 5000 and 10000 to
    // 12000 give 7000.
    for (const auto& c : cuts_)
        if (c->checked) total = addTimeSaturated(total, subTimeSaturated(c->end, c->start));
    return total;
}

int Basket::InsertCut(const std::string& sourceFile, const Bitmap32* picture, int64_t start, int64_t end)
{
    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Video;
    // Reversed bounds are swapped, so a stored cut always has start <= end.
    if (start > end) std::swap(start, end);
    if (picture && !picture->empty()) cut->picture = *picture;
    cut->sourceFile = sourceFile;
    cut->start = start;
    cut->end = end;
    cut->checked = true;

    // Goes before an ending cut: with three cuts ending in an ending, the new cut takes index 2
    // and the ending moves to 3.
    const int index = (!cuts_.empty() && cuts_.back()->kind == CutKind::Ending) ? count() - 1 : count();
    cuts_.insert(cuts_.begin() + index, std::move(cut));
    selected = index;
    return index;
}

bool Basket::InsertCover(CutInfoPtr cut)
{
    // Refused for a null cut or when hasCover() reports one already.
    if (!cut || hasCover()) return false;
    cuts_.insert(cuts_.begin(), std::move(cut));
    selected = 0;
    firstShown = 0;
    return true;
}

int Basket::Append(CutInfoPtr cut)
{
    return Insert(count(), std::move(cut));
}

int Basket::Insert(int index, CutInfoPtr cut)
{
    if (!cut) return -1;
    // Out-of-range indices are clamped: -3 becomes 0, and 99 becomes count().
    index = std::clamp(index, 0, count());
    cuts_.insert(cuts_.begin() + index, std::move(cut));
    return index;
}

void Basket::ShowNewCut(int index)
{
    // Scrolls so the cut shows in the last panel: with 4 panels, index 9 gives firstShown 6; 0
    // panels counts as 1.
    firstShown = std::max(0, index - std::max(visiblePanels, 1) + 1);
}

void Basket::SetVisiblePanels(int panels)
{
    visiblePanels = std::max(panels, 0);
    // Clamped so the last page stays full: with 10 cuts and 4 panels, a firstShown of 8 becomes 6.
    if (visiblePanels > 0)
        firstShown = std::clamp(firstShown, 0, std::max(0, count() - visiblePanels));
}

Basket::MoveResult Basket::MoveSelected(Move move)
{
    if (!valid(selected)) return MoveResult::None;
    const int last = count() - 1;
    const bool atStart = selected == 0;
    const bool atEnd = selected == last;
    // The edge checks come before the cover and ending refusals, so a cover at index 0 asked to
    // move up gives None, not RefusedCover.
    if ((move == Move::First || move == Move::Prev) && atStart) return MoveResult::None;
    if ((move == Move::Next || move == Move::Last) && atEnd) return MoveResult::None;

    const CutKind kind = cuts_[size_t(selected)]->kind;
    if (kind == CutKind::Cover) return MoveResult::RefusedCover;
    if (kind == CutKind::Ending) return MoveResult::RefusedEnding;

    int target = selected;
    switch (move) {
    case Move::First:
        target = hasCover() ? 1 : 0;
        break;
    case Move::Prev:
        target = std::max(selected - 1, 0);
        if (cuts_[size_t(target)]->kind == CutKind::Cover) return MoveResult::None;
        break;
    case Move::Next:
        target = std::min(selected + 1, last);
        if (cuts_[size_t(target)]->kind == CutKind::Ending) return MoveResult::None;
        break;
    case Move::Last:
        // With an ending at index 9, Last lands on 8.
        target = cuts_[size_t(last)]->kind == CutKind::Ending ? last - 1 : last;
        break;
    }
    // Removing the cut before inserting still leaves it at target: selected 3 moved Next is
    // erased, then inserted at 4.
    CutInfoPtr cut = std::move(cuts_[size_t(selected)]);
    cuts_.erase(cuts_.begin() + selected);
    cuts_.insert(cuts_.begin() + target, std::move(cut));
    selected = target;
    return MoveResult::Moved;
}

Basket::DeleteResult Basket::Delete(int index)
{
    DeleteResult r;
    if (valid(index)) {
        cuts_.erase(cuts_.begin() + index);
        r.deleted = true;
    }
    // When everything fits, scrolling resets to the start; this also runs when the index was
    // invalid.
    if (count() < visiblePanels + 1) firstShown = 0;
    // Deleting at or before the selection shifts it down: deleting 2 while 5 is selected gives 4.
    // Deleting the selected cut at 0 leaves -1 and nothing to show.
    if (r.deleted && index <= selected) {
        const bool wasSelected = index == selected;
        r.closePlayer = wasSelected;
        --selected;
        if (wasSelected && selected >= 0) r.showInPlayer = selected;
    }
    return r;
}

void Basket::Clear()
{
    while (!cuts_.empty()) cuts_.pop_back();
    selected = -1;
    firstShown = 0;
}

void Basket::SetChecked(int index, bool on)
{
    if (valid(index)) cuts_[size_t(index)]->checked = on;
}

void Basket::SetAllChecked(bool on)
{
    for (auto& c : cuts_) c->checked = on;
}

void Basket::ScrollPrev()
{
    firstShown = std::max(firstShown - 1, 0);
}

void Basket::ScrollNext()
{
    // Scrolls forward only as far as count() - visiblePanels: with 10 cuts and 4 panels,
    // firstShown stops at 6.
    if (count() >= visiblePanels) firstShown = std::min(firstShown + 1, count() - visiblePanels);
}

void Basket::TakeCuts(Basket& other)
{
    // Clear leaves this basket's selection at -1 and scroll at 0, and the moved cuts keep them so.
    Clear();
    cuts_ = std::move(other.cuts_);
    other.cuts_.clear();
    other.selected = -1;
    other.firstShown = 0;
}

// Hands ownership to the caller without touching selected or firstShown.
CutInfoPtr Basket::Take(int index)
{
    if (!valid(index)) return nullptr;
    CutInfoPtr cut = std::move(cuts_[size_t(index)]);
    cuts_.erase(cuts_.begin() + index);
    return cut;
}

}  // namespace zib
