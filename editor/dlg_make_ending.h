// DlgMakeEnding: the ending dialog (" 엔딩 크레딧 Ending Credit").
//
// The user writes the credits, a list of entries each with a title and a
// content in fonts of their own, over a background of one colour or a
// picture, and chooses how many seconds the ending lasts.  The preview shows
// the roll at the top of the frame, and scrolling over the background as the
// movie will show it, paced by a 25 ms timer.  The dialog works on copies:
// the ending command stores its entries, background and duration into the
// ending cut only after OK.
//
// Calling order: construct; SetFrameSize; setBackground (from an existing
// ending cut); LoadEntries; edtDur()->setValue; exec; on OK StoreEntries,
// background() and edtDur()->value().
#pragma once

#include "editor/ui/common_dialogs.h"
#include "editor/ui/frame_view_dialog.h"
#include "engine/cut_info.h"
#include "engine/ending_roll.h"
#include "platform/bitmap32.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace zib {

class DlgMakeEnding : public FrameViewDialog {
    Q_OBJECT
public:
    explicit DlgMakeEnding(QWidget* parent = nullptr);
    ~DlgMakeEnding() override;

    void SetFrameSize(int w, int h);

    // The background of the ending (480 x 360 black until set).
    const Bitmap32& background() const { return background_; }
    void setBackground(const Bitmap32& b);

    // Appends copies of the entries and shows the first one.
    void LoadEntries(const std::vector<EndingObjPtr>& list);
    // Replaces the list's entries by copies of the dialog's, in order.
    void StoreEntries(std::vector<EndingObjPtr>& list) const;
    const std::vector<EndingObjPtr>& entries() const { return entries_; }
    int selectedIndex() const { return selectedIndex_; }

    // How many seconds the ending lasts (1 to 100, 10 at first).
    QSpinBox* edtDur() const { return edtDur_; }

    // The fonts of the next entry's title and content.
    const FontChoice& subjectFont() const { return subjectFont_; }
    const FontChoice& contentFont() const { return contentFont_; }

    // The roll of the current entries (empty without entries).
    const EndingRoll& roll() const { return roll_; }
    bool previewing() const { return previewing_; }
    QTimer* timer() const { return Timer_; }

    // The millisecond tick count that paces the preview (the system's
    // steady clock, wrapping at 2^32); tests give their own.
    using TickSource = std::function<uint32_t()>;
    void setTickSource(TickSource s) { ticks_ = std::move(s); }
    // Elapsed time of the running preview in 100 ns units; the tick
    // difference is taken modulo 2^32, so a wrap of the count does no harm.
    int64_t previewElapsed() const;

    // The second column of an entry's row: the content up to its first line
    // break followed by "...", or the whole content.
    static QString contentSummary(const std::string& content);

public slots:
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSubjectFontClick();
    void btnContentFontClick();
    void btnBkColorClick();
    void btnBkImageClick();
    void btnPreviewClick();
    void btnStopClick();
    void TimerTimer();
    void btnOkClick();
    void btnCancelClick();
    void done(int r) override;

private:
    void buildControls();
    void lvEndingsSelectItem();
    // The roll of the entries at the top of the background.
    void rebuildPreview();
    void showTip();
    // Title and content as typed, checked; false (after the message) when
    // one of them is blank.
    bool readEntry(std::string& title, std::string& content);
    void setRow(QTreeWidgetItem* row, const EndingObj& e);

    int32_t selectedIndex_ = -1;
    int64_t previewStart_ = 0;   // tick count at the start, as 32 bits
    int64_t previewLength_ = 0;  // 100 ns
    bool previewing_ = false;
    std::vector<EndingObjPtr> entries_;
    Bitmap32 background_;
    EndingRoll roll_;
    FontChoice subjectFont_;
    FontChoice contentFont_;
    TickSource ticks_;

    QLabel* lblRes_;
    QLineEdit* edtSubject_;
    QPlainTextEdit* memoContent_;
    QTreeWidget* lvEndings_;
    QWidget* pnlTip_;
    QSpinBox* edtDur_;
    QTimer* Timer_;
};

}  // namespace zib
