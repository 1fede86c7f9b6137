/*
 * Builds and runs the ending-credits dialog: a list of title/content entries kept in entries_ and
 * mirrored row for row in lvEndings_, a background bitmap, and a preview view. Add, Edit and
 * Delete change entries_ and the list together, then rebuildPreview lays the entries out as a roll
 * with MakeEndingRoll and draws it over background_ at the top of the frame. Preview starts a 25
 * ms timer, and each tick places the roll over a fresh copy of the background by the time elapsed
 * on the tick source. When the chosen duration is reached, Stop restores the still picture.
 * selectedIndex_ follows the list's selection and is what Edit and Delete act on.
 */
#include "editor/dlg_make_ending.h"

#include "controls/image_button.h"
#include "editor/ui/dialog_parts.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/modal.h"
#include "editor/ui/message_box.h"
#include "editor/ui/picture_open.h"
#include "engine/ending_roll.h"
#include "platform/codepage.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace zib {

namespace {

constexpr int kBodyWidth = 471;
// The whole window, caption and frame included, takes the 728 rows that a
// 768-row screen leaves above a task bar of 40; the list of records takes the
// rows the others leave (five rows and more).
constexpr int kBodyHeight = 728 - FrmBase::frameHeight();
// The rectangle of the picture panel in the body; the black strip of buttons sits right under it
// and the help text under that.
const QRect kView(9, 36, 452, 329);
const QColor kBackColour(243, 243, 243);
// Preview times are counted in 100 ns units: a 10 s duration is 100,000,000 units, and one
// millisecond tick is 10,000.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMs = 10'000;

// Every code unit up to 0x20 counts as blank, so spaces, tabs, CR and LF all do.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

// Drops trailing blanks only, keeping leading ones: "ab \r\n" becomes "ab", and a string of blanks
// only becomes empty.
QString trimmedRight(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return s.left(n);
}

bool blank(const QString& s)
{
    for (QChar c : s)
        if (!isBlank(c))
            return false;
    return true;
}

// Milliseconds of the steady clock cut to 32 bits, so the count wraps about every 49.7 days;
// previewElapsed works modulo 2^32 for that reason.
uint32_t steadyTicks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QLabel* greyLabel(QWidget* parent, const char* name, const QString& text, const QRect& g)
{
    QLabel* l = makeLabel(parent, name, text, g);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(80, 80, 80));
    l->setPalette(pal);
    return l;
}

}  // namespace

// The steady clock is the default tick source; setTickSource can replace it before a preview
// starts.
DlgMakeEnding::DlgMakeEnding(QWidget* parent) : FrameViewDialog(parent), ticks_(steadyTicks)
{
    setObjectName("DlgMakeEnding");
    setWindowTitle(QStringLiteral(" 엔딩 크레딧 Ending Credit"));
    setBodySize(kBodyWidth, kBodyHeight);
    buildControls();

    // FormCreate.
    background_.setSize(480, 360);
    // Both the background and the view's picture start at 480 x 360, matching the text of lblRes,
    // until SetFrameSize is called.
    ImgView_->bitmap().setSize(480, 360);
    ImgView_->bitmapChanged();
    subjectFont_.name = "굴림";
    subjectFont_.size = 12;
    subjectFont_.colour = 0x00FFFF;  // yellow
    contentFont_.name = "굴림";
    contentFont_.size = 12;
    contentFont_.colour = 0xFFFFFF;  // white
    // No entries yet, so the tip over the empty list shows.
    showTip();
}

// The timer is stopped so that no tick reaches TimerTimer while the dialog is being destroyed.
DlgMakeEnding::~DlgMakeEnding() { Timer_->stop(); }

void DlgMakeEnding::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    makeLabel(b, "lblResTitle", QStringLiteral("화면크기 :"), QRect(10, 8, 64, 20));
    lblRes_ = makeLabel(b, "lblRes", QStringLiteral("480 x 360"), QRect(76, 8, 120, 20));
    QWidget* panel = makePanel(b, "Panel1", kView, QColor(0xDA, 0xDA, 0xDA));
    createView(panel, QPoint(kView.right() + 1 - 184, 5));

    // The black strip under the view with the background and preview buttons.
    QWidget* strip = makePanel(b, "pnlStrip", QRect(kView.left(), kView.bottom() + 1, kView.width(), 36), Qt::black);
    struct StripButton {
        const char* name;
        const char* caption;
        void (DlgMakeEnding::*slot)();
    };
    const StripButton stripButtons[] = {
        {"btnBkColor", "배경색상", &DlgMakeEnding::btnBkColorClick},
        {"btnBkImage", "배경사진", &DlgMakeEnding::btnBkImageClick},
        {"btnPreview", "미리보기", &DlgMakeEnding::btnPreviewClick},
        {"btnStop", "정지", &DlgMakeEnding::btnStopClick},
    };
    // Centres four 96-wide buttons with 8 between them: (452 - 384 - 24) / 2 = 22, then each next
    // button 104 further right.
    int x = (kView.width() - 4 * 96 - 3 * 8) / 2;
    for (const StripButton& s : stripButtons) {
        ImageButton* btn = makePushButtonAt(strip, s.name, QString::fromUtf8(s.caption), QPoint(x, 4));
        connect(btn, &ImageButton::clicked, this, s.slot);
        x += 104;
    }

    int y = kView.bottom() + 1 + 36 + 6;
    greyLabel(b, "lblHelp1",
              QStringLiteral("1. 제목입력 > 글꼴 > 내용입력 > 글꼴 > 추가버튼 > 적용시간 > 미리보기 > 계속추가"),
              QRect(10, y, kBodyWidth - 20, 16));
    greyLabel(b, "lblHelp2",
              QStringLiteral("2. 작업화면 바탕 클릭 > 배경색상버튼 > 바탕색 변경(사진으로 배경이미지 삽입가능)"),
              QRect(10, y + 17, kBodyWidth - 20, 16));

    // The left edge of the column of 96-wide buttons ending at the view's right edge; the edits
    // end 8 pixels before it.
    const int right = kView.right() + 1 - 96;  // the column of buttons
    const int editLeft = 72;
    const int editWidth = right - 8 - editLeft;
    y += 40;
    makeLabel(b, "lblSubject", QStringLiteral("제목입력"), QRect(10, y + 4, 60, 16));
    edtSubject_ = new QLineEdit(b);
    edtSubject_->setObjectName("edtSubject");
    edtSubject_->setGeometry(editLeft, y, editWidth, 24);
    ImageButton* subjectFont = makePushButtonAt(b, "btnSubjectFont", QStringLiteral("글꼴"), QPoint(right, y - 2));
    connect(subjectFont, &ImageButton::clicked, this, &DlgMakeEnding::btnSubjectFontClick);

    y += 32;
    makeLabel(b, "lblContent", QStringLiteral("내용입력"), QRect(10, y + 4, 60, 16));
    memoContent_ = new QPlainTextEdit(b);
    memoContent_->setObjectName("memoContent");
    memoContent_->setGeometry(editLeft, y, editWidth, 58);
    // Lines are shown unwrapped with both scroll bars, so each credit line appears as one row of
    // the edit.
    memoContent_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoContent_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoContent_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageButton* contentFont = makePushButtonAt(b, "btnContentFont", QStringLiteral("글꼴"), QPoint(right, y - 2));
    connect(contentFont, &ImageButton::clicked, this, &DlgMakeEnding::btnContentFontClick);

    // The list beside its buttons, in the column of the font buttons.
    y += 66;
    makeLabel(b, "lblList", QStringLiteral("목록"), QRect(10, y + 4, 60, 16));
    struct Button {
        const char* name;
        const char* caption;
        void (DlgMakeEnding::*slot)();
    };
    const Button listButtons[] = {
        {"btnAdd", "추가", &DlgMakeEnding::btnAddClick},
        {"btnEdit", "수정", &DlgMakeEnding::btnEditClick},
        {"btnDelete", "삭제", &DlgMakeEnding::btnDeleteClick},
    };
    int buttonY = y;
    for (const Button& d : listButtons) {
        ImageButton* btn = makePushButtonAt(b, d.name, QString::fromUtf8(d.caption), QPoint(right, buttonY));
        connect(btn, &ImageButton::clicked, this, d.slot);
        buttonY += btn->height() + 4;
    }

    // The list ends 44 rows above the body's bottom, leaving room for the row of duration, OK and
    // Cancel at kBodyHeight - 36.
    const int listBottom = kBodyHeight - 44;
    lvEndings_ = new QTreeWidget(b);
    lvEndings_->setObjectName("lvEndings");
    lvEndings_->setGeometry(editLeft, y, editWidth, listBottom - y);
    lvEndings_->setColumnCount(2);
    lvEndings_->setHeaderLabels({QStringLiteral("제목"), QStringLiteral("내용")});
    lvEndings_->setColumnWidth(0, 80);
    lvEndings_->header()->setStretchLastSection(true);
    lvEndings_->setRootIsDecorated(false);
    lvEndings_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvEndings_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvEndings_->setUniformRowHeights(true);
    connect(lvEndings_, &QTreeWidget::itemSelectionChanged, this, &DlgMakeEnding::lvEndingsSelectItem);

    // The tip fills the rows' place, its two lines in the middle.
    pnlTip_ = new QWidget(lvEndings_->viewport());
    pnlTip_->setObjectName("pnlTip");
    auto* tipPlace = new QVBoxLayout(lvEndings_->viewport());
    tipPlace->setContentsMargins(0, 0, 0, 0);
    tipPlace->addWidget(pnlTip_);
    auto* tip = new QVBoxLayout(pnlTip_);
    tip->setContentsMargins(0, 0, 0, 0);
    tip->setSpacing(2);
    tip->addStretch(1);
    for (const QString& line : {QStringLiteral("제목과 내용을 입력후"), QStringLiteral("추가버튼을 누르시오.")}) {
        auto* l = new QLabel(line, pnlTip_);
        l->setAlignment(Qt::AlignCenter);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(110, 110, 110));
        l->setPalette(pal);
        tip->addWidget(l);
    }
    tip->addStretch(1);

    const int bottom = kBodyHeight - 36;
    makeLabel(b, "lblDur", QStringLiteral("화면적용시간"), QRect(10, bottom + 4, 80, 20));
    edtDur_ = new QSpinBox(b);
    edtDur_->setObjectName("edtDur");
    edtDur_->setGeometry(92, bottom + 2, 58, 24);
    // Whole seconds from 1 to 100, starting at 10; btnPreviewClick turns the value into the
    // preview's length.
    edtDur_->setRange(1, 100);
    edtDur_->setSingleStep(1);
    edtDur_->setValue(10);
    makeLabel(b, "lblSeconds", QStringLiteral("초"), QRect(156, bottom + 4, 20, 20));
    ImageButton* ok = makePushButtonAt(b, "btnOk", QStringLiteral("확인"), QPoint(right - 98, bottom));
    ImageButton* cancel = makePushButtonAt(b, "btnCancel", QStringLiteral("취소"), QPoint(right, bottom));
    connect(ok, &ImageButton::clicked, this, &DlgMakeEnding::btnOkClick);
    connect(cancel, &ImageButton::clicked, this, &DlgMakeEnding::btnCancelClick);

    Timer_ = new QTimer(this);
    Timer_->setObjectName("Timer");
    // One TimerTimer call every 25 ms while a preview runs.
    Timer_->setInterval(25);
    connect(Timer_, &QTimer::timeout, this, &DlgMakeEnding::TimerTimer);
}

void DlgMakeEnding::SetFrameSize(int w, int h)
{
    lblRes_->setText(QStringLiteral("%1 x %2").arg(w).arg(h));
    setFrameSize(w, h);
    // Negative sizes give a 0-sized background rather than being passed on.
    background_.setSize(std::max(0, w), std::max(0, h));
}

void DlgMakeEnding::setBackground(const Bitmap32& b)
{
    background_ = b;
    background_.setDrawMode(DrawMode::Opaque);
    rebuildPreview();
}

QString DlgMakeEnding::contentSummary(const std::string& content)
{
    // The content is stored with CRLF breaks (see readEntry), so the first '\r' ends the first
    // line: "Cast\r\nCrew" shows as "Cast...".
    const QString c = QString::fromStdString(shownText(content));
    const qsizetype cr = c.indexOf(QLatin1Char('\r'));
    return cr < 0 ? c : c.left(cr) + QStringLiteral("...");
}

void DlgMakeEnding::setRow(QTreeWidgetItem* row, const EndingObj& e)
{
    row->setText(0, QString::fromStdString(shownText(e.title)));
    row->setText(1, contentSummary(e.content));
}

void DlgMakeEnding::showTip() { pnlTip_->setVisible(entries_.empty()); }

void DlgMakeEnding::LoadEntries(const std::vector<EndingObjPtr>& list)
{
    // Null entries are skipped; the others are appended as copies made with Assign, so the
    // caller's list and the dialog's never share an entry.
    for (const EndingObjPtr& src : list) {
        if (!src)
            continue;
        auto e = std::make_unique<EndingObj>();
        e->Assign(*src);
        setRow(new QTreeWidgetItem(lvEndings_), *e);
        entries_.push_back(std::move(e));
    }
    if (!entries_.empty()) {
        // Selecting the first row runs lvEndingsSelectItem, which fills the edits and font choices
        // from that entry.
        lvEndings_->setCurrentItem(lvEndings_->topLevelItem(0));
        selectedIndex_ = 0;
        rebuildPreview();
    }
    showTip();
}

void DlgMakeEnding::StoreEntries(std::vector<EndingObjPtr>& list) const
{
    // The list is cleared first, so it ends up holding exactly the dialog's entries in order, each
    // a fresh copy.
    list.clear();
    for (const EndingObjPtr& e : entries_) {
        auto copy = std::make_unique<EndingObj>();
        copy->Assign(*e);
        list.push_back(std::move(copy));
    }
}

bool DlgMakeEnding::readEntry(std::string& title, std::string& content)
{
    const QString t = edtSubject_->text();
    QString c = memoContent_->toPlainText();
    // Blankness is judged on the raw text, so a title of spaces only is refused with a message and
    // nothing is stored.
    if (blank(t)) {
        showInfo(this, QStringLiteral("제목을 입력 하세요"));
        return false;
    }
    if (blank(c)) {
        showInfo(this, QStringLiteral("내용을 입력 하세요"));
        return false;
    }
    // Every form of line break becomes LF first and every LF then becomes CRLF, so "a\rb\n"
    // becomes "a\r\nb\r\n"; without the first step an existing CRLF would turn into two breaks.
    c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Trailing blanks, including a final line break, are cut from both: "a\r\nb\r\n" is stored as
    // "a\r\nb".
    title = trimmedRight(t).toStdString();
    content = trimmedRight(c).toStdString();
    return true;
}

void DlgMakeEnding::btnAddClick()
{
    auto e = std::make_unique<EndingObj>();
    if (!readEntry(e->title, e->content))
        return;
    // The new entry takes the font choices current at the moment of adding.
    applyFontChoice(subjectFont_, e->titleFont);
    applyFontChoice(contentFont_, e->contentFont);
    auto* row = new QTreeWidgetItem(lvEndings_);
    setRow(row, *e);
    entries_.push_back(std::move(e));
    selectedIndex_ = int(entries_.size()) - 1;
    // Selecting the new row runs lvEndingsSelectItem, which fills the edits back from the stored,
    // trimmed entry.
    lvEndings_->setCurrentItem(row);
    rebuildPreview();
    showTip();
}

void DlgMakeEnding::btnEditClick()
{
    // Does nothing without a valid selection; readEntry's checks also leave the entry untouched
    // when a field is blank.
    if (selectedIndex_ < 0 || selectedIndex_ >= int(entries_.size()))
        return;
    std::string title, content;
    if (!readEntry(title, content))
        return;
    EndingObj& e = *entries_[size_t(selectedIndex_)];
    e.title = title;
    e.content = content;
    applyFontChoice(subjectFont_, e.titleFont);
    applyFontChoice(contentFont_, e.contentFont);
    // The row at the same index is updated, since rows and entries_ are kept in the same order.
    if (QTreeWidgetItem* row = lvEndings_->topLevelItem(selectedIndex_))
        setRow(row, e);
    rebuildPreview();
}

void DlgMakeEnding::btnDeleteClick()
{
    if (selectedIndex_ < 0 || selectedIndex_ >= int(entries_.size()))
        return;
    {
        // Signals are blocked while the row is removed but entries_ still holds its entry; a
        // selection change here would run lvEndingsSelectItem with rows and entries out of step.
        const QSignalBlocker quiet(lvEndings_);
        delete lvEndings_->takeTopLevelItem(selectedIndex_);
        lvEndings_->clearSelection();
    }
    entries_.erase(entries_.begin() + selectedIndex_);
    if (!entries_.empty()) {
        // The selection stays at the same index, or moves to the new last entry when the last one
        // went: deleting index 2 of 3 selects index 1.
        selectedIndex_ = std::min(selectedIndex_, int(entries_.size()) - 1);
        // setCurrentItem runs lvEndingsSelectItem, which reloads the edits; the index is set again
        // afterwards so it holds whatever that handler did.
        const int keep = selectedIndex_;
        lvEndings_->setCurrentItem(lvEndings_->topLevelItem(keep));
        selectedIndex_ = keep;
    } else {
        // With the list empty nothing is selected, so Edit and Delete do nothing until an entry is
        // added.
        selectedIndex_ = -1;
    }
    rebuildPreview();
    showTip();
}

void DlgMakeEnding::lvEndingsSelectItem()
{
    const QList<QTreeWidgetItem*> rows = lvEndings_->selectedItems();
    // An empty selection leaves selectedIndex_ and the edits as they are.
    if (rows.isEmpty())
        return;
    const int i = lvEndings_->indexOfTopLevelItem(rows.front());
    if (i < 0 || i >= int(entries_.size()))
        return;
    selectedIndex_ = i;
    const EndingObj& e = *entries_[size_t(i)];
    edtSubject_->setText(QString::fromStdString(shownText(e.title)));
    QString c = QString::fromStdString(shownText(e.content));
    // The edit gets LF breaks; readEntry turns them back into CRLF when the entry is stored again.
    c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memoContent_->setPlainText(c);
    // The font choices follow the selected entry, so a following Add or Edit uses that entry's
    // fonts unless they are changed.
    subjectFont_ = fontChoiceOf(e.titleFont);
    contentFont_ = fontChoiceOf(e.contentFont);
}

// Each font button changes only the choice used by the next Add or Edit; existing entries keep
// their fonts until edited.
void DlgMakeEnding::btnSubjectFontClick() { chooseFont(this, QStringLiteral("Font"), subjectFont_); }
void DlgMakeEnding::btnContentFontClick() { chooseFont(this, QStringLiteral("Font"), contentFont_); }

void DlgMakeEnding::rebuildPreview()
{
    Bitmap32& frame = ImgView_->bitmap();
    // The roll is remade from all entries for the frame's size, then drawn over the background at
    // offset 0, the top of the frame.
    MakeEndingRoll(roll_, entries_, frame.width(), frame.height());
    frame.draw(0, 0, background_);
    roll_.draw(frame, 0);
    ImgView_->bitmapChanged();
}

void DlgMakeEnding::btnBkColorClick()
{
    // The colour dialog opens on the top-left pixel's colour, or 0 without a background; after a
    // picture that is the picture's corner colour.
    uint32_t colour = background_.empty() ? 0 : color32ToWinColor(background_.pixel(0, 0));
    if (!chooseColour(this, QStringLiteral("색상선택"), colour))
        return;
    // The whole background is cleared to the chosen colour, replacing any picture.
    background_.clear(winColorToColor32(colour));
    rebuildPreview();
}

void DlgMakeEnding::btnBkImageClick()
{
    const QString path = askOpenFileName(this, QStringLiteral("배경사진"), pictureFileFilter());
    if (path.isEmpty())
        return;
    Bitmap32 picture;
    if (!openPictureFile(this, path, picture))
        return;  // the background stays as it was
    const Bitmap32& frame = ImgView_->bitmap();
    // With an empty frame or background there is nothing to cover, so the loaded picture is
    // dropped.
    if (frame.empty() || background_.empty())
        return;
    // Large enough to cover the whole frame, centred; what lies beyond the
    // frame is cut off.
    const float scale = std::max(float(frame.width()) / float(picture.width()),
                                 float(frame.height()) / float(picture.height()));
    // The larger ratio makes both sides cover the frame: an 800 x 400 picture on 480 x 360 gets
    // max(0.6, 0.9) = 0.9, so it becomes 720 x 360 at x = -120, y = 0, and 120 columns are cut on
    // each side.
    const int w = int(float(picture.width()) * scale);
    const int h = int(float(picture.height()) * scale);
    const int x = (frame.width() - w) / 2, y = (frame.height() - h) / 2;
    // The scaled picture is painted onto the background's image, and rebuildPreview then draws the
    // roll over it.
    QImage target = background_.view();
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(x, y, w, h), picture.constView());
    p.end();
    rebuildPreview();
}

int64_t DlgMakeEnding::previewElapsed() const
{
    const uint32_t now = ticks_();
    // The start is kept in 64 bits but cast back to 32, so the subtraction wraps: a start of
    // 4294967290 and a now of 10 give 16 ms, or 160,000 units.
    return int64_t(uint32_t(now - uint32_t(previewStart_))) * kTicksPerMs;
}

void DlgMakeEnding::btnPreviewClick()
{
    // A second click while a preview runs is ignored, so its start time is not reset.
    if (previewing_)
        return;
    previewing_ = true;
    previewStart_ = ticks_();
    // The length is fixed at the start; changing the duration during a preview takes effect only
    // at the next one.
    previewLength_ = int64_t(edtDur_->value()) * kTicksPerSecond;
    Timer_->start();
}

void DlgMakeEnding::TimerTimer()
{
    if (!previewing_)
        return;
    const int64_t elapsed = previewElapsed();
    // Reaching the chosen length ends the preview through btnStopClick, which restores the still
    // picture.
    if (elapsed >= previewLength_) {
        btnStopClick();
        return;
    }
    // Each tick starts from a fresh copy of the background, so the roll's previous position leaves
    // no trace.
    Bitmap32 copy = background_;
    PlaceEndingRoll(copy, roll_, elapsed, previewLength_);
    copy.setDrawMode(DrawMode::Opaque);
    ImgView_->bitmap().draw(0, 0, copy);
    ImgView_->bitmapChanged();
}

void DlgMakeEnding::btnStopClick()
{
    if (!previewing_)
        return;
    Timer_->stop();
    previewing_ = false;
    rebuildPreview();
    btnFitClick();
}

void DlgMakeEnding::btnOkClick() { done(ResultOk); }
void DlgMakeEnding::btnCancelClick() { done(ResultCancel); }

// Closing by OK, Cancel or any other way stops the preview first, so no tick arrives after the
// dialog has finished.
void DlgMakeEnding::done(int r)
{
    Timer_->stop();
    previewing_ = false;
    FrameViewDialog::done(r);
}

}  // namespace zib
