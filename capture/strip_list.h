// The files of the thumbnail strip: every recording and snapshot made since
// the program started, in the order they were made, with the index of the
// file in the first of the four boxes and the selected file.
//
// The list owns the files: deleting an item deletes its file, and the
// program deletes them all when the user closes it (a log-out keeps them for
// the next start, see strip_record.h).
#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace zib::capture {

constexpr int kStripBoxes = 4;

struct StripItem {
    std::string path;
    QImage thumbnail;      // made on first paint (snapshots only)
    bool thumbnailTried = false;
    bool saved = false;    // copied elsewhere with a save command
};

class StripList {
public:
    int count() const { return int(items_.size()); }
    bool empty() const { return items_.empty(); }
    const StripItem& item(int i) const { return items_[size_t(i)]; }
    StripItem& item(int i) { return items_[size_t(i)]; }
    int firstShown() const { return firstShown_; }
    int selected() const { return selected_; }
    bool hasSelection() const { return selected_ >= 0 && selected_ < count(); }

    // Appends a new file, shows the last four and selects the new one.
    void add(const std::string& path);
    // The file shown in box 0..3, or -1 when the box is empty.
    int indexOfBox(int box) const;
    // Selects the file in the box; false for an empty box.
    bool selectBox(int box);
    // Paging by one file; false when nothing moved.
    bool previous();
    bool next();
    // Deletes the selected file from disk (when it is there) and from the list.
    bool deleteSelected();
    // Deletes every file from disk and empties the list.
    void deleteAll();
    // The files that were never copied elsewhere.
    int unsavedCount() const;

    // For tests and for restoring a state.
    void setFirstShown(int i) { firstShown_ = i; }
    void setSelected(int i) { selected_ = i; }

private:
    std::vector<StripItem> items_;
    int firstShown_ = 0;
    int selected_ = -1;
};

}  // namespace zib::capture
