/*
 * Keeps the strip's files in creation order, with firstShown_ as the first of the four visible
 * boxes and selected_ as an index or -1. Adding scrolls to the end; paging and deletion keep the
 * window inside the list.
 */
#include "capture/strip_list.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

// Removes the file when it is there; a file that is already gone is fine.
void removeFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        ::unlink(path.c_str());
}

}  // namespace

void StripList::add(const std::string& path)
{
    StripItem it;
    it.path = path;
    items_.push_back(std::move(it));
    // With 6 items, firstShown_ becomes 2, so boxes show items 2..5.
    firstShown_ = count() > kStripBoxes ? count() - kStripBoxes : 0;
    selected_ = count() - 1;
}

int StripList::indexOfBox(int box) const
{
    const int i = firstShown_ + box;
    return i >= 0 && i < count() ? i : -1;
}

bool StripList::selectBox(int box)
{
    const int i = indexOfBox(box);
    if (i < 0)
        return false;
    selected_ = i;
    return true;
}

bool StripList::previous()
{
    if (items_.empty())
        return false;
    const int before = firstShown_;
    firstShown_ = std::max(0, firstShown_ - 1);
    return firstShown_ != before;
}

bool StripList::next()
{
    // Paging forward needs at least five items; with four or fewer, all of them already fit.
    if (count() < kStripBoxes + 1)
        return false;
    const int before = firstShown_;
    firstShown_ = std::min(count() - kStripBoxes, firstShown_ + 1);
    return firstShown_ != before;
}

// With 6 items, firstShown_ 2 and the last one selected, erasing leaves 5 items. The selection
// moves to 4 and the window moves back to 1, so the four boxes stay full.
bool StripList::deleteSelected()
{
    const bool last = selected_ == count() - 1;
    if (!hasSelection())
        return false;
    removeFile(items_[size_t(selected_)].path);
    items_.erase(items_.begin() + selected_);
    selected_ = std::min(selected_, count() - 1);
    if (last)
        firstShown_ = std::max(0, firstShown_ - 1);
    return true;
}

void StripList::deleteAll()
{
    while (!items_.empty()) {
        removeFile(items_.back().path);
        items_.pop_back();
    }
    firstShown_ = 0;
    selected_ = -1;
}

int StripList::unsavedCount() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const StripItem& it) { return !it.saved; }));
}

}  // namespace zib::capture
