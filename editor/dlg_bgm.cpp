/*
 * Builds the music dialog at fixed pixel positions and keeps music_ and the list's rows in the
 * same order: every add, delete and move changes both at one index, then updateTip shows the tip
 * panel over an empty list. The bars go through positionOfVolume and volumeOfPosition, and the
 * results are written only by btnOkClick. Listening uses an injected player or one the dialog
 * makes itself, and the destructor stops it. runMusicDialog fills the dialog from the model, runs
 * it modally and copies the results back on result 1.
 */
#include "editor/dlg_bgm.h"

#include "av/playback.h"
#include "controls/hint.h"
#include "controls/image_button.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace zib {

namespace {

const QColor kBackColour(243, 243, 243);
// The bar's top position, 200 per cent; volumeOfPosition clamps to it.
constexpr int kMaxPosition = 200;

QString fileNamePart(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

// Each bar runs from 0 to 200 and starts at 100, that is volume 1.0, with a page step of 10.
QScrollBar* volumeBar(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setGeometry(geometry);
    bar->setRange(0, kMaxPosition);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(100);
    return bar;
}

// Listening through the editor's playback core (sound only matters here).
class PlaybackPlayer : public DlgBGM::Player {
public:
    bool open(const QString& path, QString* error) override
    {
        // The core is made on the first open and reused. When makePlayback gives none, open fails
        // with an empty reason.
        if (!core_) core_ = av::makePlayback();
        std::string why;
        if (!core_ || !core_->open(QFile::encodeName(path).toStdString(), &why)) {
            if (error) *error = QString::fromStdString(why);
            return false;
        }
        return true;
    }
    void play() override
    {
        if (core_) core_->play();
    }
    void stop() override
    {
        // Stopping closes the file instead of pausing it, so btnPlayClick opens the file again
        // before every play.
        if (core_) core_->close();
    }
    bool playing() const override { return core_ && core_->playing(); }

private:
    std::unique_ptr<av::Playback> core_;
};

}  // namespace

int DlgBGM::positionOfVolume(float v)
{
    // NaN is mapped to position 100, volume 1.0. Otherwise, for example, 0.756 gives lround(75.6)
    // = 76, and 3.0 is clamped to 2.0 and gives 200.
    if (std::isnan(v)) return 100;
    return int(std::lround(std::clamp(v, 0.0f, 2.0f) * 100.0f));
}

float DlgBGM::volumeOfPosition(int position)
{
    // Positions are clamped first: 250 gives 2.0, -5 gives 0.0 and 37 gives 0.37.
    return float(std::clamp(position, 0, kMaxPosition)) / 100.0f;
}

DlgBGM::DlgBGM(QWidget* parent, Player* player) : FrmBase(parent), player_(player)
{
    // Without an injected player the dialog makes and owns a PlaybackPlayer, so player_ is never
    // null after construction.
    if (!player_) {
        ownPlayer_ = std::make_unique<PlaybackPlayer>();
        player_ = ownPlayer_.get();
    }
    setObjectName("DlgBGM");
    setWindowTitle(QStringLiteral("배경음악"));
    btnMinimize()->hide();
    btnMaximize()->hide();
    buildControls();
    // The list is still empty here, so the tip shows until SetMusicList fills it.
    updateTip();
}

DlgBGM::~DlgBGM()
{
    // Closing the dialog ends the listening.
    btnStopClick();
}

void DlgBGM::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    const int left = 16;
    const int listWidth = 330;
    int y = 16;
    edtFileName_ = new QLineEdit(b);
    edtFileName_->setObjectName("edtFileName");
    // The field stops 8 pixels short of btnBrowse, which is 96 wide and ends at the list's right
    // edge.
    edtFileName_->setGeometry(left, y + 2, listWidth - 104, 24);
    btnBrowse_ = makePushButton(b, "btnBrowse", QStringLiteral("찾기"));
    btnBrowse_->move(left + listWidth - 96, y);
    btnAdd_ = makePushButton(b, "btnAdd", QStringLiteral("추가"));
    btnAdd_->move(left + listWidth + 12, y);
    connect(btnBrowse_, &ImageButton::clicked, this, &DlgBGM::btnBrowseClick);
    connect(btnAdd_, &ImageButton::clicked, this, &DlgBGM::btnAddClick);
    y += 40;

    lvList_ = new QTreeWidget(b);
    lvList_->setObjectName("lvList");
    lvList_->setGeometry(left, y, listWidth, 150);
    lvList_->setColumnCount(1);
    lvList_->setHeaderLabels({QStringLiteral("파일이름")});
    lvList_->setRootIsDecorated(false);
    lvList_->setUniformRowHeights(true);
    lvList_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvList_->header()->setSectionResizeMode(QHeaderView::Stretch);

    // The tip panel is a child of the list and covers the rows below the 26-pixel header, so it
    // hides the empty list itself.
    pnlTip_ = makePanel(lvList_, "pnlTip", QRect(1, 26, listWidth - 2, 150 - 27), Qt::white);
    auto* tip = new QLabel(QStringLiteral("PC폴더에서 음악을 찾은\n후 추가버튼을 누르세요."), pnlTip_);
    tip->setObjectName("lblTip");
    tip->setAlignment(Qt::AlignCenter);
    tip->setGeometry(pnlTip_->rect());
    tip->setStyleSheet(QStringLiteral("color: #7A7F8C;"));

    // The column 12 pixels right of the list, where btnAdd, btnDelete, the glyph buttons and
    // btnReset line up.
    const int side = left + listWidth + 12;
    btnDelete_ = makePushButton(b, "btnDelete", QStringLiteral("삭제"));
    btnDelete_->move(side, y);
    connect(btnDelete_, &ImageButton::clicked, this, &DlgBGM::btnDeleteClick);
    const QSize glyph(44, 26);
    btnUp_ = makeGlyphButton(b, "btnUp", Glyph::Up, glyph);
    btnDown_ = makeGlyphButton(b, "btnDown", Glyph::Down, glyph);
    btnPlay_ = makeGlyphButton(b, "btnPlay", Glyph::Play, glyph);
    btnStop_ = makeGlyphButton(b, "btnStop", Glyph::Stop, glyph);
    btnUp_->move(side, y + 44);
    btnDown_->move(side + 52, y + 44);
    btnPlay_->move(side, y + 80);
    btnStop_->move(side + 52, y + 80);
    setHint(btnUp_, QStringLiteral("위로"));
    setHint(btnDown_, QStringLiteral("아래로"));
    setHint(btnPlay_, QStringLiteral("미리듣기"));
    setHint(btnStop_, QStringLiteral("중지"));
    connect(btnUp_, &ImageButton::clicked, this, &DlgBGM::btnUpClick);
    connect(btnDown_, &ImageButton::clicked, this, &DlgBGM::btnDownClick);
    connect(btnPlay_, &ImageButton::clicked, this, &DlgBGM::btnPlayClick);
    connect(btnStop_, &ImageButton::clicked, this, &DlgBGM::btnStopClick);
    y += 150 + 18;

    const int barLeft = left + 72;
    // Leaves 72 pixels for the caption and 52 for the percentage label, so the label ends flush
    // with the list: 72 + (listWidth - 124) + 4 + 48 = listWidth.
    const int barWidth = listWidth - 72 - 52;
    makeLabel(b, "Label1", QStringLiteral("영상원음"), QRect(left, y, 70, 20));
    gbSrcRate_ = volumeBar(b, "gbSrcRate", QRect(barLeft, y + 2, barWidth, 16));
    lblSrcRate_ = makeLabel(b, "lblSrcRate", QStringLiteral("100 %"), QRect(barLeft + barWidth + 4, y, 48, 20));
    lblSrcRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    y += 28;
    makeLabel(b, "Label2", QStringLiteral("배경음악"), QRect(left, y, 70, 20));
    gbBGMRate_ = volumeBar(b, "gbBGMRate", QRect(barLeft, y + 2, barWidth, 16));
    lblBGMRate_ = makeLabel(b, "lblBGMRate", QStringLiteral("100 %"), QRect(barLeft + barWidth + 4, y, 48, 20));
    lblBGMRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(gbSrcRate_, &QScrollBar::valueChanged, this, &DlgBGM::gbSrcRateChange);
    connect(gbBGMRate_, &QScrollBar::valueChanged, this, &DlgBGM::gbBGMRateChange);
    btnReset_ = makePushButton(b, "btnReset", QStringLiteral("초기값"));
    // Placed 18 pixels above the music bar's row, between the two bars.
    btnReset_->move(side, y - 18);
    connect(btnReset_, &ImageButton::clicked, this, &DlgBGM::btnResetClick);
    y += 34;

    chkNotUseBGM_ = new QCheckBox(QStringLiteral("배경음악 해제"), b);
    chkNotUseBGM_->setObjectName("chkNotUseBGM");
    chkNotUseBGM_->setGeometry(left, y, 160, 22);
    y += 32;

    const char* const notes[] = {
        "1. 음악을 열고 추가버튼을 누르십시오 (MP3, WAV 형식 지원)",
        "2. DRM 설정 및 손상된 음악은 지원하지 않습니다. ",
        "3. 동영상원음을 제거하려면 원음을 \"0%\"로 하십시오.",
        "4. 배경음악 수량이 많으면 처리시간이 늘어납니다.",
    };
    for (int i = 0; i < 4; ++i) {
        // The names are lblNote1 to lblNote4. The Latin-1 buffer is a temporary that lives only
        // until the end of this call.
        QLabel* l = makeLabel(b, QStringLiteral("lblNote%1").arg(i + 1).toLatin1().constData(),
                              QString::fromUtf8(notes[i]), QRect(left, y + i * 18, listWidth + 40, 18));
        l->setStyleSheet(QStringLiteral("color: #4B4B4B;"));
    }
    y += 4 * 18 + 8;

    // The body ends 16 pixels past the side column's 96-wide buttons, and btnOk is right-aligned
    // 16 pixels in from that edge, just above the bottom margin.
    const int bodyWidth = side + 96 + 16;
    btnOk_ = makePushButton(b, "btnOk", QStringLiteral("확인"));
    btnOk_->move(bodyWidth - 16 - btnOk_->width(), y - btnOk_->height() - 8);
    connect(btnOk_, &ImageButton::clicked, this, &DlgBGM::btnOkClick);
    setBodySize(bodyWidth, y + 8);
}

void DlgBGM::updateTip()
{
    // The tip is shown only while the list has no rows.
    pnlTip_->setVisible(lvList_->topLevelItemCount() == 0);
}

void DlgBGM::insertRow(int index, const std::string& path)
{
    auto* item = new QTreeWidgetItem(QStringList{fileNamePart(path)});
    // Rows show only the file name; the full path stays in music_ at the same index.
    lvList_->insertTopLevelItem(index, item);
}

void DlgBGM::SetMusicList(const std::vector<std::string>& list)
{
    // The dialog works on a copy, so the caller's vector is untouched until it reads musicList.
    music_ = list;
    lvList_->clear();
    for (size_t i = 0; i < music_.size(); ++i) insertRow(int(i), music_[i]);
    updateTip();
}

void DlgBGM::SetMusicVolume(float v)
{
    gbBGMRate_->setValue(positionOfVolume(v));
    // Called directly because setValue emits valueChanged only on a change, and the label must be
    // set even when the position stays at 100.
    gbBGMRateChange();
}

void DlgBGM::SetClipVolume(float v)
{
    gbSrcRate_->setValue(positionOfVolume(v));
    gbSrcRateChange();
}

int DlgBGM::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = lvList_->selectedItems();
    // Gives -1 when nothing is selected; with single selection the first item is the only one.
    return items.isEmpty() ? -1 : lvList_->indexOfTopLevelItem(items.first());
}

void DlgBGM::selectRow(int row)
{
    QTreeWidgetItem* item = lvList_->topLevelItem(row);
    lvList_->clearSelection();
    // An out-of-range row only clears the selection.
    if (!item) return;
    item->setSelected(true);
    lvList_->setCurrentItem(item);
    lvList_->scrollToItem(item);
}

void DlgBGM::btnBrowseClick()
{
    const QString path =
        askOpenFileName(this, QStringLiteral("음악찾기"), QStringLiteral("Music files|*.mp3;*.wav;*.asf"));
    if (!path.isEmpty()) edtFileName_->setText(path);
}

void DlgBGM::btnAddClick()
{
    const QString path = edtFileName_->text();
    const QFileInfo info(path);
    // Only an existing regular file is added. An empty path, a missing file or a folder is ignored
    // without a message, and the same file may be added more than once.
    if (!path.isEmpty() && info.exists() && info.isFile()) {
        music_.push_back(path.toStdString());
        // The row is appended to match push_back and then selected, so Up, Down and Play act on
        // it.
        insertRow(int(music_.size()) - 1, music_.back());
        selectRow(int(music_.size()) - 1);
        lvList_->setFocus();
    }
    updateTip();
}

void DlgBGM::btnDeleteClick()
{
    const int row = selectedRow();
    // The path and the row are erased at the same index to keep them aligned.
    if (row < 0 || row >= int(music_.size())) return;
    music_.erase(music_.begin() + row);
    delete lvList_->takeTopLevelItem(row);
    updateTip();
}

void DlgBGM::btnUpClick()
{
    const int i = selectedRow();
    // The first row cannot move up. After the swap the selected row is taken out and the moved
    // path is inserted one above it: [a,b,c] with b selected becomes [b,a,c] with row 0 selected.
    if (i <= 0 || i >= int(music_.size())) return;
    std::swap(music_[size_t(i)], music_[size_t(i - 1)]);
    delete lvList_->takeTopLevelItem(i);
    insertRow(i - 1, music_[size_t(i - 1)]);
    selectRow(i - 1);
}

void DlgBGM::btnDownClick()
{
    const int i = selectedRow();
    // The last row cannot move down. For [a,b,c] with a selected, the swap gives [b,a,c]; row 0 is
    // taken out and a is inserted at row 1.
    if (i < 0 || i >= int(music_.size()) - 1) return;
    std::swap(music_[size_t(i)], music_[size_t(i + 1)]);
    delete lvList_->takeTopLevelItem(i);
    insertRow(i + 1, music_[size_t(i + 1)]);
    selectRow(i + 1);
}

void DlgBGM::btnPlayClick()
{
    if (!player_) return;
    // Anything playing is stopped first, so a click with no selection just stops the music.
    if (player_->playing()) player_->stop();
    const int row = selectedRow();
    if (row < 0 || row >= int(music_.size())) return;
    const QString path = QString::fromStdString(music_[size_t(row)]);
    QString error;
    if (!player_->open(path, &error)) {
        // The message names the path, and the player's reason is passed as the second argument.
        showInfo(this, QStringLiteral("음악 파일을 재생할 수 없습니다.\r\n\r\n%1").arg(path), error);
        return;
    }
    player_->play();
}

void DlgBGM::btnStopClick()
{
    // Stops only while something plays, so repeated clicks and the destructor's call do nothing
    // more.
    if (player_ && player_->playing()) player_->stop();
}

void DlgBGM::gbSrcRateChange()
{
    lblSrcRate_->setText(QStringLiteral("%1 %").arg(gbSrcRate_->value()));
    // Repaints at once so that the percentage follows a dragged bar.
    lblSrcRate_->repaint();
}

void DlgBGM::gbBGMRateChange()
{
    lblBGMRate_->setText(QStringLiteral("%1 %").arg(gbBGMRate_->value()));
    lblBGMRate_->repaint();
}

void DlgBGM::btnResetClick()
{
    // Both bars go back to position 100, and both labels to 100 %.
    SetMusicVolume(1.0f);
    SetClipVolume(1.0f);
}

void DlgBGM::btnOkClick()
{
    // When checked, the list is emptied and both volumes go back to 1.0, whatever the bars show.
    if (chkNotUseBGM_->isChecked()) {
        music_.clear();
        musicVolume_ = 1.0f;
        clipVolume_ = 1.0f;
    } else {
        musicVolume_ = volumeOfPosition(gbBGMRate_->value());
        clipVolume_ = volumeOfPosition(gbSrcRate_->value());
    }
    // Result 1 is what runMusicDialog waits for; any other way of closing leaves the model
    // unchanged.
    done(1);
}

bool runMusicDialog(QWidget* parent, EditModel& model)
{
    DlgBGM dlg(parent);
    dlg.SetMusicList(model.musicFiles);
    dlg.SetMusicVolume(model.musicVolume);
    dlg.SetClipVolume(model.clipVolume);
    // Only result 1 copies the list and both volumes back into the model.
    if (execModal(dlg) != 1) return false;
    model.musicFiles = dlg.musicList();
    model.musicVolume = dlg.musicVolume();
    model.clipVolume = dlg.clipVolume();
    return true;
}

}  // namespace zib
