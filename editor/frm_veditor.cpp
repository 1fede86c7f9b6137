/*
 * The main video editing window: a file list with a thumbnail per video, a player pane, a strip of
 * output settings and edit tools, the basket strip of cuts with project and save buttons, and a
 * hint line. The window owns model_ (video paths, output settings, the basket of cuts, border,
 * logo and music), which the basket strip and the tool dialogs read and change. ReadSettingCombos
 * and WriteSettingCombos copy values between the combos and model_.settings. The file list is kept
 * as parallel rows (list items, model_.videoPaths and ImageList_), with pathRows_ mapping each
 * path to its row. The thumbnailer fills rows by path as its results arrive. The player may be
 * absent, so every use of it checks first, and most tools refuse to run until the setup dialog has
 * been accepted once.
 */
#include "editor/frm_veditor.h"

#include "editor/content/dlg_web_contents.h"
#include "editor/content_export.h"
#include "controls/hint.h"
#include "controls/image_button.h"
#include "controls/skin_button.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_ins_image.h"
#include "editor/dlg_logo_obj.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_rotate.h"
#include "editor/dlg_save_video.h"
#include "editor/dlg_setup.h"
#include "editor/ui/form_helpers.h"
#include "editor/frm_ad.h"
#include "editor/hand_over.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/ui/name_notice.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_deco_contents.h"
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_text_obj2.h"
#include "editor/ui/pictures.h"
#include "editor/plugin_host.h"
#include "editor/project_commands.h"
#include "editor/thumbnailer.h"
#include "editor/video_file_list.h"
#include "platform/folders.h"
#include "platform/process.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace zib {

using namespace palette;

namespace {

// The pane's fixed width; the title picture is drawn this wide and the tip picture 20 px narrower.
constexpr int kFilePaneWidth = 276;

// Shown by AppHint whenever the hovered control's long hint is blank.
const char* const kDefaultHint =
    "로그인 후 사용하며, 동영상 화면, 품질, 용량이 클 수록 고성능 PC(최저 Dual Core이상, Quad Core 권장)가 "
    "필요하고 저사양 PC에서는 편집되지 않을 수 있습니다 (안전한 통합코덱 1개 설치)";
// The hint line's text until the first hint change arrives.
const char* const kHintText =
    "각 기능 버튼에 마우스를 대면 사용법이 표시됩니다. 동영상 코덱 종류, 특징, 완전성 및 PC성능 등에 따라 "
    "편집되지 않을 수 있습니다. 통합코덱을 설치하십시오.";
const char* const kOpenTitle = "비디오 파일열기";
// Description and pattern list separated by a bar. openFilterExtensions parses this same string,
// so changing the patterns also changes which handed-over files are accepted and which types the
// refusal notice lists.
const char* const kOpenFilter = "All Video files|*.avi;*.wmv;*.mpg;*.mpeg;*.asf;*.mp4;*.mkv";
const char* const kRefusedFiles = "다음 파일은 없거나 동영상 파일이 아니어서 목록에 넣지 않았습니다:";
const char* const kOpenableTypes = "불러올 수 있는 형식: %1";
const char* const kSettingsFirst =
    "먼저, \"설정\"버튼을 눌러 편집할 동영상의\r\n\r\n화면크기, 품질, 저장형식을 선택하십시오.";
const char* const kSaveQuestion =
    "작업내용을 프로젝트파일로 저장하겠습니까?\r\n\r\n프로젝트로 저장하면 재편집할 수 있습니다.";
const char* const kNoCheckedCut = "먼저, 편집할 동영상을 선택하고 잘라\r\n\r\n편집 바구니에 넣은 후 편집하십시오.";
const char* const kSaveCaption = "동영상 저장";
// %1 is replaced with the full path of the file.
const char* const kReplaceQuestion = "%1 파일이 이미 있습니다.\r\n\r\n바꾸시겠습니까?";
const char* const kUploadNotice = "업로드는 별도의 협의를 통해 지원합니다";
const char* const kEmptyBasket = "먼저 편집할 동영상을 잘라서 편집바구니에 담으십시오.";
const char* const kWmvFilter = "Windows Media Files(*.wmv)|*.wmv";
const char* const kFlvFilter = "Flash Video Files(*.flv)|*.flv";
const char* const kResizeQuestion =
    "편집작업 중 화면크기를 변경하면 지금까지 편집\r\n\r\n한내용이 초기화 되므로 다시 편집해야 합니다.\r\n\r\n"
    "정말로 크기를 변경하시겠습니까?";

// Hint strings carry a title and a text separated by a bar; some have an empty title.
const char* const kListHint =
    "|동영상을 클릭하면 재생됩니다. 동영상을 재생(decoding)하거나 편집하기 위해서는 사용자컴퓨터에 가장 폭 넓게 "
    "사용되는 통합코덱 1개를 설치해야 합니다.";
const char* const kOpenHint =
    "열기|동영상원본 손상/오류/DRM이 없는 MPG, MPEG2/4, WMV7/8/9, AVI(Xvid), ASF 형식(음악 MP3, WAV)을 "
    "불러옵니다.  다른 형식은 동영상변환SW로 WMV9, MPEG4로 변경 후 사용하십시오.";
const char* const kDeleteHint =
    "개별삭제|마우스로 선택한 동영상을 목록에서 삭제합니다. PC에 있는 동영상 원본은 삭제되지 않습니다.";
const char* const kClearHint = "전체삭제|목록에 있는 모든 동영상을 삭제합니다. PC에 있는 동영상 원본은 삭제되지 않습니다.";
const char* const kIconViewHint = "조각그림보기|불러온 동영상을 대표이미지(조각그림) 형태로 봅니다.";
const char* const kListViewHint = "리스트보기|불러온 동영상을 파일이름 목록(List) 형태로 봅니다.";
const char* const kSizeHint =
    "|저장할 동영상 크기를 선택하십시오. 영상크기가 크면 용량이 커지고 압축(encoding) 시간이 많이 소요되며, 성능이 "
    "낮은 PC에서는 작동되지 않을 수 있습니다.";
const char* const kBitRateHint =
    "|동영상의 품질(bit-rate)을 선택합니다. 품질이 높으면 화질은 좋지만, 용량이 커지고 압축(encoding) 시간이 많이 "
    "소요됩니다. ";
const char* const kCodecHint =
    "|WMV 화질이 FLV보다 우수하고 용량도 약간 작습니다. 다만, WMV는 압축(encoding)시간이 더 오래 소요됩니다. WMV와 "
    "FLV 모두 Streaming이 가능합니다.";
const char* const kPrjOpenHint =
    "PRJ열기|프로젝트파일(.vprj)을 불러옵니다. 프로젝트에 사용한 동영상, 사진을  PC에서 삭제하면 프로젝트 파일을 "
    "열 수 없습니다. 편집할 객체를 클릭하고 재편집 하십시오 (표지는 재편집 안됨)";
const char* const kPrjSaveHint =
    "PRJ저장|나중에 재편집하기 위해 편집 중인 내용을 프로젝트 파일(PRJ;Project File)로 저장(.vprj)합니다. "
    "프로젝트에 사용된 동영상, 사진을  PC에서 삭제하면 프로젝트 파일을 열 수 없습니다.";

// The file's text constants are UTF-8, so every one of them goes through this.
QString qs(const char* text) { return QString::fromUtf8(text); }

// A small picture button with its caption (the list's delete and clear).
ImageButton* captionButton(QWidget* parent, const char* name, const QString& caption, int w)
{
    // The pictures are drawn without text and the caption is set on the button instead, light on
    // dark; the button is fixed at w×24.
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(roundedButtonPicture(QString(), w, 24, 0));
    b->setImageDown(roundedButtonPicture(QString(), w, 24, 1));
    b->setImageActive(roundedButtonPicture(QString(), w, 24, 2));
    b->setCaption(caption);
    b->setCaptionColor(QColor(0xEE, 0xF0, 0xF4));
    b->setOffsetX(1);
    b->setOffsetY(1);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(w, 24);
    return b;
}

// The button takes the size of its up picture; list selects the list-view picture instead of the
// icon-view one.
ImageButton* viewButton(QWidget* parent, const char* name, bool list)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(viewButtonPicture(list, 0));
    b->setImageDown(viewButtonPicture(list, 1));
    b->setImageActive(viewButtonPicture(list, 2));
    b->setOffsetX(0);
    b->setOffsetY(0);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(b->imageUp().size());
    return b;
}

QLabel* stripLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setFont(koreanFont(12, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kSlateDark);
    l->setPalette(p);
    return l;
}

// A 1×22 px vertical rule between groups of the tool strip.
QFrame* separator(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFixedSize(1, 22);
    f->setStyleSheet(QStringLiteral("background: #b9bdc6;"));
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------

FrmVEditor::FrmVEditor(QWidget* parent, EditorOptions options) : QWidget(parent), options_(std::move(options))
{
    // buildControls must come first: the thumbnailer's signals lead to lvVideoFile_, and
    // FormCreate uses the combos, the list and pnlPlayer_'s layout.
    setObjectName("FrmVEditor");
    setWindowTitle(QStringLiteral("QM Video Editor"));
    buildControls();
    // The thumbnailer and the basket strip use the same media library as this window.
    thumbnailer_ = new Thumbnailer(library(), this);
    connect(thumbnailer_, &Thumbnailer::thumbnailReady, this, &FrmVEditor::thumbnailArrived);
    connect(thumbnailer_, &Thumbnailer::idle, this, &FrmVEditor::thumbnailsIdle);
    FormCreate();
}

FrmVEditor::~FrmVEditor()
{
    // The strip calls back into this window; it goes before the player.
    delete basketStrip_;
    basketStrip_ = nullptr;
    FreePlayer();
    // After this, pendingThumbnails reports 0, since the pointer is null.
    delete thumbnailer_;
    thumbnailer_ = nullptr;
}

// The library from the options when one was given, otherwise the default ffmpeg one.
av::Library& FrmVEditor::library() const { return options_.library ? *options_.library : av::ffmpegLibrary(); }

void FrmVEditor::FormCreate()
{
    // This run's temporary folder, private to the user.
    tempFolder_ = options_.tempFolder;
    // Without a folder in the options, a subfolder of the user's temporary directory is used; when
    // that directory is unknown the name stays empty.
    if (tempFolder_.isEmpty()) {
        const std::string base = userTempDir();
        if (!base.empty())
            tempFolder_ = QString::fromStdString(base + "/Kinemark");
    }
    // Content is exported only into a folder that makePrivateDir created or accepted; otherwise
    // tempFolder_ is emptied, so later code sees no temporary folder.
    if (!tempFolder_.isEmpty() && makePrivateDir(tempFolder_.toStdString()))
        ExportContent(tempFolder_.toStdString());
    else
        tempFolder_.clear();

    // Any hint change in the application rewrites lblHint_ through AppHint.
    connect(HintWatcher::instance(), &HintWatcher::hintChanged, this, &FrmVEditor::AppHint);

    // The keyboard starts on the file list, where Enter opens nothing, and
    // not on the first button, which Enter would press.
    lvVideoFile_->setFocus();

    // The size is shown but cannot be picked here; chosen = false makes CheckSettingsChosen send
    // the user to the setup dialog first.
    cbMovieSize_->setCurrentIndex(kDefaultSizeIndex);
    cbMovieSize_->setEnabled(false);
    model_.settings.chosen = false;

    // Last, because the player widget goes into pnlPlayer_'s layout, which buildControls made.
    CreatePlayer();
}

void FrmVEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The player's cut request makes a cut of the marked range.
    if (player_)
        player_->SetCutHandler([this] {
            if (basketStrip_)
                basketStrip_->AddCutFromPlayer();
        });
}

// --- layout -----------------------------------------------------------------

void FrmVEditor::buildControls()
{
    fillBackground(this, QColor(0xE4, 0xE6, 0xEA));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 4);
    root->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(buildFilePane());
    pnlPlayer_ = new QWidget(this);
    pnlPlayer_->setObjectName("pnlPlayer");
    // At least 240 rows high; as wide as the player's controls need.
    pnlPlayer_->setMinimumHeight(240);
    auto* playerLayout = new QVBoxLayout(pnlPlayer_);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the player all spare width, and the top row's stretch in root gives it all
    // spare height.
    top->addWidget(pnlPlayer_, 1);
    root->addLayout(top, 1);

    root->addWidget(buildToolStrip());
    root->addWidget(buildBottom());

    lblHint_ = new QLabel(qs(kHintText), this);
    lblHint_->setObjectName("lblHint");
    lblHint_->setWordWrap(true);
    lblHint_->setFont(koreanFont(12));
    lblHint_->setMinimumHeight(34);
    lblHint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblHint_->setStyleSheet(QStringLiteral("QLabel { color: #343434; background: #f7f8fa; border: 1px solid #c9ccd3;"
                                           " border-radius: 3px; padding: 2px 8px; }"));
    root->addWidget(lblHint_);

    // Made hidden and kept in btnBatchUpload_; nothing in this file shows it or connects it.
    auto* btnBatchUpload = new ImageButton(this);
    btnBatchUpload->setObjectName("btnBatchUpload");
    btnBatchUpload->hide();
    btnBatchUpload_ = btnBatchUpload;
}

QWidget* FrmVEditor::buildFilePane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName("pnlFileList");
    pane->setFixedWidth(kFilePaneWidth);
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* title = new QLabel(pane);
    title->setObjectName("imgFileTitle");
    title->setPixmap(QPixmap::fromImage(fileListTitle(kFilePaneWidth, 28)));
    v->addWidget(title);

    auto* bar = new QWidget(pane);
    bar->setObjectName("pnlFileButtons");
    fillBackground(bar, QColor(0xD5, 0xD8, 0xDE));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 5, 6, 5);
    h->setSpacing(5);
    // Open is a skin push button while delete, clear and the two view buttons are ImageButtons, so
    // their clicked signals are connected by different types below.
    btnOpen_ = makeSkinButton(bar, "btnOpen", QStringLiteral("열기"));
    btnOpen_->setFixedSize(64, 26);
    btnDelete_ = captionButton(bar, "btnDelete", QStringLiteral("삭제"), 52);
    btnClear_ = captionButton(bar, "btnClear", QStringLiteral("비우기"), 58);
    // ImageButton2 shows the icon-view picture and switches to icons; ImageButton3 shows the list
    // picture and switches to the report view.
    ImageButton2_ = viewButton(bar, "ImageButton2", false);
    ImageButton3_ = viewButton(bar, "ImageButton3", true);
    h->addWidget(btnOpen_);
    h->addWidget(btnDelete_);
    h->addWidget(btnClear_);
    h->addStretch(1);
    h->addWidget(ImageButton2_);
    h->addWidget(ImageButton3_);
    v->addWidget(bar);

    auto* listHost = new QWidget(pane);
    listHost->setObjectName("pnlListHost");
    listHost->setStyleSheet(QStringLiteral("#pnlListHost { background: white; border: 1px solid #b9bdc6; }"));
    listHost->setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(listHost);
    grid->setContentsMargins(1, 1, 1, 1);
    lvVideoFile_ = new VideoFileList(listHost);
    pnlTipOpen_ = new QWidget(listHost);
    pnlTipOpen_->setObjectName("pnlTipOpen");
    fillBackground(pnlTipOpen_, Qt::white);
    auto* tipLayout = new QVBoxLayout(pnlTipOpen_);
    tipLayout->setContentsMargins(0, 24, 0, 0);
    Image6_ = new QLabel(pnlTipOpen_);
    Image6_->setObjectName("Image6");
    Image6_->setPixmap(QPixmap::fromImage(fileListTip(kFilePaneWidth - 20, 200)));
    tipLayout->addWidget(Image6_, 0, Qt::AlignHCenter | Qt::AlignTop);
    tipLayout->addStretch(1);
    // The tip lies over the list in the same cell while the list is empty;
    // a click on it gives the list the keyboard focus, as one on the list.
    grid->addWidget(lvVideoFile_, 0, 0);
    grid->addWidget(pnlTipOpen_, 0, 0);
    // Raised so it is drawn above the list in the shared cell; AddVideoFiles and the open, delete
    // and clear commands hide or show it by the list's count.
    pnlTipOpen_->raise();
    pnlTipOpen_->setFocusPolicy(Qt::ClickFocus);
    pnlTipOpen_->setFocusProxy(lvVideoFile_);
    v->addWidget(listHost, 1);

    setHint(lvVideoFile_, qs(kListHint));
    setHint(pnlTipOpen_, qs(kListHint));
    setHint(btnOpen_, qs(kOpenHint));
    setHint(btnDelete_, qs(kDeleteHint));
    setHint(btnClear_, qs(kClearHint));
    setHint(ImageButton2_, qs(kIconViewHint));
    setHint(ImageButton3_, qs(kListViewHint));

    connect(btnOpen_, &QPushButton::clicked, this, &FrmVEditor::actOpenExecute);
    connect(btnDelete_, &ImageButton::clicked, this, &FrmVEditor::actDeleteExecute);
    connect(btnClear_, &ImageButton::clicked, this, &FrmVEditor::actClearExecute);
    connect(ImageButton2_, &ImageButton::clicked, this, &FrmVEditor::ImageButton2Click);
    connect(ImageButton3_, &ImageButton::clicked, this, &FrmVEditor::ImageButton3Click);
    // A selection change plays or closes; a click on the row already selected is handled by
    // lvVideoFileClick.
    connect(lvVideoFile_, &VideoFileList::selectItem, this, &FrmVEditor::lvVideoFileSelectItem);
    connect(lvVideoFile_, &VideoFileList::selectedItemClicked, this, &FrmVEditor::lvVideoFileClick);
    return pane;
}

QWidget* FrmVEditor::buildToolStrip()
{
    spSkinPanel1_ = new QWidget(this);
    spSkinPanel1_->setObjectName("spSkinPanel1");
    spSkinPanel1_->setAttribute(Qt::WA_StyledBackground);
    spSkinPanel1_->setStyleSheet(QStringLiteral(
        "#spSkinPanel1 { border: 1px solid #b9bdc6; border-radius: 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f5f7, stop:1 #dcdfe4); }"));
    auto* v = new QVBoxLayout(spSkinPanel1_);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(6);

    // First row: the output settings, then music, capture and recording.
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    cbMovieSize_ = makeSkinCombo(spSkinPanel1_, "cbMovieSize");
    // Item i is kFrameSizes[i], so ReadSettingCombos can index the table with the combo's index
    // directly.
    for (int i = 0; i < int(kFrameSizes.size()); ++i)
        cbMovieSize_->addItem(FrameSizeText(i));
    cbBitRate_ = makeSkinCombo(spSkinPanel1_, "cbBitRate");
    for (int i = 0; i < int(kBitRates.size()); ++i)
        cbBitRate_->addItem(BitRateComboText(i));
    cbBitRate_->setCurrentIndex(3);  // "1.0 M"
    cbCodecType_ = makeSkinCombo(spSkinPanel1_, "cbCodecType");
    // Index 0 is WMV and index 1 is FLV, as actSaveExecute and WriteSettingCombos read them.
    for (const char* t : kCodecComboTexts)
        cbCodecType_->addItem(QString::fromLatin1(t));
    cbCodecType_->setCurrentIndex(0);
    cbMovieSize_->setMinimumWidth(118);
    cbBitRate_->setMinimumWidth(76);
    cbCodecType_->setMinimumWidth(66);
    setHint(cbMovieSize_, qs(kSizeHint));
    setHint(cbBitRate_, qs(kBitRateHint));
    setHint(cbCodecType_, qs(kCodecHint));
    row1->addWidget(stripLabel(spSkinPanel1_, QStringLiteral("크기")));
    row1->addWidget(cbMovieSize_);
    row1->addSpacing(6);
    row1->addWidget(stripLabel(spSkinPanel1_, QStringLiteral("품질")));
    row1->addWidget(cbBitRate_);
    row1->addSpacing(6);
    row1->addWidget(stripLabel(spSkinPanel1_, QStringLiteral("형식")));
    row1->addWidget(cbCodecType_);
    row1->addSpacing(6);
    QPushButton* btnSetup = makeSkinButton(spSkinPanel1_, "btnSetup", QStringLiteral("설정"));
    row1->addWidget(btnSetup);
    row1->addStretch(1);
    QPushButton* btnBGM = makeSkinButton(spSkinPanel1_, "btnBGM", QStringLiteral("음악"));
    QPushButton* btnCapture = makeSkinButton(spSkinPanel1_, "btnCapture", QStringLiteral("캡쳐"));
    QPushButton* btnAudioRec = makeSkinButton(spSkinPanel1_, "btnAudioRec", QStringLiteral("녹음"));
    row1->addWidget(btnBGM);
    row1->addWidget(btnCapture);
    row1->addWidget(btnAudioRec);
    v->addLayout(row1);

    // Second row: the cover and the border, then the tools that decorate
    // the cuts.
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    struct Tool {
        const char* name;
        const char* caption;
    };
    // These names are what the findChild lookups below search for; a renamed button would drop out
    // of its connection.
    const Tool first[] = {{"btnCover", "표지"}, {"btnBoder", "스킨"}};
    const Tool tools[] = {{"btnFilterEffect", "효과"}, {"btnRotate", "회전"}, {"btnSubText", "자막"},
                          {"btnBalloon", "말풍선"},    {"btnIcon", "꾸미기"},  {"btnAddImage", "사진"},
                          {"btnEnding", "엔딩"},       {"btnLogo", "로고"}};
    for (const Tool& t : first)
        row2->addWidget(makeSkinButton(spSkinPanel1_, t.name, qs(t.caption)));
    row2->addSpacing(4);
    row2->addWidget(separator(spSkinPanel1_));
    row2->addSpacing(4);
    for (const Tool& t : tools)
        row2->addWidget(makeSkinButton(spSkinPanel1_, t.name, qs(t.caption)));
    row2->addStretch(1);
    v->addLayout(row2);

    // findChildren searches the whole panel, so every push button in it, the setup, music, capture
    // and record buttons included, gets this minimum width.
    for (QPushButton* b : spSkinPanel1_->findChildren<QPushButton*>())
        b->setMinimumWidth(58);

    connect(btnSetup, &QPushButton::clicked, this, &FrmVEditor::actSetupExecute);
    connect(btnBGM, &QPushButton::clicked, this, &FrmVEditor::actBGMExecute);
    connect(btnCapture, &QPushButton::clicked, this, &FrmVEditor::actCaptureExecute);
    connect(btnAudioRec, &QPushButton::clicked, this, &FrmVEditor::btnAudioRecClick);
    // Each tool is connected by its object name; a name that matches no button makes findChild
    // return null and leaves that tool unconnected.
    const std::pair<const char*, void (FrmVEditor::*)()> toolCommands[] = {
        {"btnRotate", &FrmVEditor::btnRotateClick},
        {"btnFilterEffect", &FrmVEditor::btnFilterEffectClick},
        {"btnSubText", &FrmVEditor::btnSubTextClick},
        {"btnBalloon", &FrmVEditor::btnBalloonClick},
        {"btnIcon", &FrmVEditor::btnIconClick},
        {"btnAddImage", &FrmVEditor::btnAddImageClick},
        {"btnEnding", &FrmVEditor::btnEndingClick},
        {"btnLogo", &FrmVEditor::btnLogoClick},
    };
    for (const auto& [name, command] : toolCommands)
        connect(spSkinPanel1_->findChild<QPushButton*>(name), &QPushButton::clicked, this, command);
    connect(spSkinPanel1_->findChild<QPushButton*>("btnBoder"), &QPushButton::clicked, this,
            &FrmVEditor::actBorderExecute);
    // The cover is made by the basket strip; before the strip exists the button does nothing.
    connect(spSkinPanel1_->findChild<QPushButton*>("btnCover"), &QPushButton::clicked, this, [this] {
        if (basketStrip_)
            basketStrip_->actMakeCoverExecute();
    });
    return spSkinPanel1_;
}

QWidget* FrmVEditor::buildBottom()
{
    auto* bottom = new QWidget(this);
    auto* h = new QHBoxLayout(bottom);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // The strip works on model_ by reference and is given this window too; the destructor deletes
    // it first.
    basketStrip_ = new BasketStrip(model_, *this, library(), bottom);
    left->addWidget(basketStrip_);
    auto* checks = new QHBoxLayout;
    checks->setSpacing(6);
    QPushButton* selAll = makeSkinButton(bottom, "btnSelAllBasket", QStringLiteral("전체선택"));
    QPushButton* deselAll = makeSkinButton(bottom, "btnDeSelAllBasket", QStringLiteral("전체해제"));
    checks->addWidget(selAll);
    checks->addWidget(deselAll);
    checks->addStretch(1);
    left->addLayout(checks);
    h->addLayout(left, 1);
    connect(selAll, &QPushButton::clicked, this, &FrmVEditor::btnSelAllBasketClick);
    connect(deselAll, &QPushButton::clicked, this, &FrmVEditor::btnDeSelAllBasketClick);

    spSkinPanel2_ = new QWidget(bottom);
    spSkinPanel2_->setObjectName("spSkinPanel2");
    spSkinPanel2_->setFixedWidth(176);
    spSkinPanel2_->setAttribute(Qt::WA_StyledBackground);
    spSkinPanel2_->setStyleSheet(QStringLiteral(
        "#spSkinPanel2 { border: 1px solid #b9bdc6; border-radius: 4px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f5f7, stop:1 #dcdfe4); }"));
    auto* g = new QGridLayout(spSkinPanel2_);
    g->setContentsMargins(8, 8, 8, 8);
    g->setSpacing(6);
    QPushButton* prjOpen = makeSkinButton(spSkinPanel2_, "btnPrjOpen", QStringLiteral("PRJ열기"));
    QPushButton* prjSave = makeSkinButton(spSkinPanel2_, "btnPrjSave", QStringLiteral("PRJ저장"));
    QPushButton* save = makeSkinButton(spSkinPanel2_, "btnSave", QStringLiteral("저장"));
    QPushButton* upload = makeSkinButton(spSkinPanel2_, "btnUpload", QStringLiteral("업로드"));
    // Save is the large button, spanning both columns of the second row.
    save->setMinimumHeight(54);
    save->setFont(koreanFont(15, true));
    setHint(prjOpen, qs(kPrjOpenHint));
    setHint(prjSave, qs(kPrjSaveHint));
    g->addWidget(prjOpen, 0, 0);
    g->addWidget(prjSave, 0, 1);
    g->addWidget(save, 1, 0, 1, 2);
    g->addWidget(upload, 2, 0, 1, 2);
    // The empty fourth row takes the spare height, so the buttons stay packed at the top.
    g->setRowStretch(3, 1);
    h->addWidget(spSkinPanel2_);

    // Wrapped in a lambda and the bool result dropped here; FormCloseQuery is where that result is
    // used.
    connect(prjSave, &QPushButton::clicked, this, [this] { actPrjSaveExecute(); });
    connect(prjOpen, &QPushButton::clicked, this, &FrmVEditor::actPrjOpenExecute);
    connect(upload, &QPushButton::clicked, this, &FrmVEditor::btnUploadClick);
    connect(save, &QPushButton::clicked, this, &FrmVEditor::actSaveExecute);
    return bottom;
}

// --- file list ----------------------------------------------------------------

int FrmVEditor::indexOfPath(const QString& path) const
{
    // Keys are the UTF-8 std::string form of the path, as stored in model_.videoPaths; −1 when the
    // path is not listed.
    const auto it = pathRows_.find(path.toStdString());
    return it == pathRows_.end() ? -1 : it->second;
}

void FrmVEditor::indexPaths()
{
    // Rebuilt from scratch because a deleted row shifts every later row down by one.
    pathRows_.clear();
    pathRows_.reserve(model_.videoPaths.size());
    for (size_t i = 0; i < model_.videoPaths.size(); ++i)
        pathRows_.emplace(model_.videoPaths[i], int(i));
}

void FrmVEditor::AddVideoFile(const QString& path)
{
    // A path already listed, compared as an exact string, is ignored, so the same file is never
    // listed twice.
    if (indexOfPath(path) >= 0)
        return;
    // Black until the grab comes back (and for good when it fails).
    const QImage black = MakeThumbnail(Bitmap32());
    ImageList_.push_back(black);
    const QFileInfo info(path);
    lvVideoFile_->appendItem(info.fileName(), info.suffix(), black);
    // The new row is the size before the push_back: with three paths listed, the new one gets row
    // 3.
    pathRows_.emplace(path.toStdString(), int(model_.videoPaths.size()));
    model_.videoPaths.push_back(path.toStdString());
    // Requested only after the path is indexed, so thumbnailArrived can find its row.
    thumbnailer_->request(path);
}

void FrmVEditor::AddVideoFiles(const QStringList& paths)
{
    // The tip is hidden before adding even if every path is a duplicate; the icons are refreshed
    // once at the end.
    pnlTipOpen_->hide();
    for (const QString& p : paths)
        AddVideoFile(p);
    RefreshFileIcons();
}

namespace {

// The extensions of the open dialog's patterns ("avi", "wmv", ...), in order.
QStringList openFilterExtensions()
{
    // Splitting on the bar gives description and patterns alternately; each odd part is split on
    // ";" and every "*.xxx" gives "xxx". For the current filter that is avi, wmv, mpg, mpeg, asf,
    // mp4 and mkv.
    QStringList extensions;
    const QStringList parts = qs(kOpenFilter).split(QLatin1Char('|'));
    for (qsizetype i = 1; i < parts.size(); i += 2)
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (pattern.startsWith(QLatin1String("*.")))
                extensions << pattern.mid(2).toLower();
    return extensions;
}

}  // namespace

bool FrmVEditor::OpenDialogAccepts(const QString& path)
{
    // Relative and empty paths are refused. The extension is compared in lower case, so "A.MP4"
    // passes; isFile also holds for a link to a regular file.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.isFile() && openFilterExtensions().contains(info.suffix().toLower());
}

namespace {

// Whether the open dialog would list the file but for its name: an absolute
// path of an existing regular file (or a link to one) whose extension is
// one of its filter's, told from the path's bytes.
bool offeredButForItsName(const QByteArray& path)
{
    struct stat st {};
    // stat follows links and works on the raw bytes, so a name that cannot be decoded can still be
    // checked.
    if (!path.startsWith('/') || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The extension is what follows the last dot of the last path part, so "a.tar.mp4" gives "mp4"
    // and a name without a dot is refused. Bytes outside ASCII in the extension, read as Latin-1,
    // match no entry.
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 && openFilterExtensions().contains(QString::fromLatin1(name.mid(dot + 1)).toLower());
}

}  // namespace

// Refused paths are shown once per file name, so "/a/x.txt" and "/b/x.txt" appear as one "x.txt";
// a path with no file name part is shown whole. Unreadable paths are removed only when the full
// path repeats. The list of openable types, in upper case, is added even when both lists are
// empty.
FrmVEditor::Notice FrmVEditor::RefusedFilesMessage(const QStringList& paths, const QStringList& unreadable)
{
    QStringList types;
    for (const QString& e : openFilterExtensions())
        types << e.toUpper();
    // Each name once, in the order given.
    QStringList names, unreadablePaths;
    QSet<QString> seen;
    for (const QString& p : paths) {
        QString name = QFileInfo(p).fileName();
        if (name.isEmpty())
            name = p;
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    seen.clear();
    for (const QString& p : unreadable)
        if (!seen.contains(p)) {
            seen.insert(p);
            unreadablePaths << p;
        }

    NameNotice notice;
    if (!names.isEmpty())
        notice.addList(qs(kRefusedFiles), names);
    if (!unreadablePaths.isEmpty())
        notice.addList(unreadableNamesHeading(), unreadablePaths);
    notice.addParagraph(qs(kOpenableTypes).arg(types.join(QStringLiteral(", "))));
    return {notice.text(), notice.details()};
}

void FrmVEditor::AddHandedOverFiles(const QList<QByteArray>& paths)
{
    QStringList accepted, refused, unreadable;
    for (const QByteArray& bytes : paths) {
        // Empty entries are skipped without a word.
        if (bytes.isEmpty())
            continue;
        if (const std::optional<QString> p = ReadablePath(bytes)) {
            (OpenDialogAccepts(*p) ? accepted : refused) << *p;
            continue;
        }
        // The file cannot be opened by a name whose characters cannot be
        // read; when that is all that keeps it out, say so.
        const QString shown = QFile::decodeName(bytes);
        (offeredButForItsName(bytes) ? unreadable : refused) << shown;
    }
    if (!accepted.isEmpty())
        AddVideoFiles(accepted);
    if (refused.isEmpty() && unreadable.isEmpty())
        return;
    // Not from here: the sender waits for its answer until this returns.
    QTimer::singleShot(0, this, [this, notice = RefusedFilesMessage(refused, unreadable)] {
        showInfo(this, notice.text, notice.details);
    });
}

void FrmVEditor::RefreshFileIcons()
{
    // Bounded by both counts, in case the list and ImageList_ ever differ in length.
    for (int i = 0; i < lvVideoFile_->count() && i < int(ImageList_.size()); ++i)
        lvVideoFile_->setThumbnail(i, ImageList_[size_t(i)]);
}

void FrmVEditor::DeleteVideoFile()
{
    // Nothing happens without a selected row; the callers close the player beforehand.
    const int index = lvVideoFile_->selectedRow();
    if (index < 0)
        return;
    lvVideoFile_->removeItem(index);
    if (index < int(model_.videoPaths.size())) {
        model_.videoPaths.erase(model_.videoPaths.begin() + index);
        // Later rows moved up by one, so pathRows_ is rebuilt. A thumbnail still coming for the
        // removed path finds no row in thumbnailArrived and is dropped.
        indexPaths();
    }
    if (index < int(ImageList_.size()))
        ImageList_.erase(ImageList_.begin() + index);
}

void FrmVEditor::ClearVideoFiles()
{
    // Queued requests are cancelled; any result that still arrives finds no row and is dropped.
    thumbnailer_->cancelQueued();
    lvVideoFile_->clearItems();
    model_.videoPaths.clear();
    pathRows_.clear();
    ImageList_.clear();
}

// Used after a project is opened: the rows are rebuilt from model_.videoPaths, each with a black
// thumbnail and a new request.
void FrmVEditor::RebuildFileList()
{
    thumbnailer_->cancelQueued();
    lvVideoFile_->clearItems();
    ImageList_.clear();
    indexPaths();
    const QImage black = MakeThumbnail(Bitmap32());
    for (const std::string& p : model_.videoPaths) {
        const QString path = QString::fromStdString(p);
        const QFileInfo info(path);
        ImageList_.push_back(black);
        lvVideoFile_->appendItem(info.fileName(), info.suffix(), black);
        thumbnailer_->request(path);
    }
    pnlTipOpen_->setVisible(lvVideoFile_->count() == 0);
    RefreshFileIcons();
}

int FrmVEditor::pendingThumbnails() const { return thumbnailer_ ? thumbnailer_->pending() : 0; }

QImage FrmVEditor::fileThumbnail(int index) const
{
    // An empty image for any index outside ImageList_.
    return index >= 0 && index < int(ImageList_.size()) ? ImageList_[size_t(index)] : QImage();
}

void FrmVEditor::thumbnailArrived(const QString& path, const QImage& thumbnail)
{
    // Looked up by path rather than by row, so rows shifted by deletions after the request still
    // get the right picture.
    const int index = indexOfPath(path);
    if (index < 0 || index >= int(ImageList_.size()))
        return;
    ImageList_[size_t(index)] = thumbnail;
    lvVideoFile_->setThumbnail(index, thumbnail);
}

void FrmVEditor::lvVideoFileSelectItem(int row, bool selected)
{
    if (!player_)
        return;
    // −1, −1 plays the whole file; losing the selection closes the player.
    if (selected && row >= 0 && row < int(model_.videoPaths.size()))
        player_->OpenAndPlay(QString::fromStdString(model_.videoPaths[size_t(row)]), -1, -1);
    else if (!selected)
        player_->Close();
}

void FrmVEditor::lvVideoFileClick(int row)
{
    // Only a click on the row that is currently selected counts.
    if (!player_ || row != lvVideoFile_->selectedRow() || row < 0 || row >= int(model_.videoPaths.size()))
        return;
    // The file the player has open keeps its marked range.
    const QString path = QString::fromStdString(model_.videoPaths[size_t(row)]);
    if (player_->FileName() != path)
        player_->OpenAndPlay(path, -1, -1);
}

void FrmVEditor::actOpenExecute()
{
    if (player_)
        player_->Close();
    FileDialogRequest r;
    r.parent = this;
    r.mode = FileDialogRequest::Mode::OpenFiles;
    r.title = qs(kOpenTitle);
    r.filter = qs(kOpenFilter);
    // Index 1 is the first, and only, filter.
    r.filterIndex = 1;
    const QStringList files = runFileDialog(r);
    if (!files.isEmpty()) {
        // Pending events run before the files are added.
        QApplication::processEvents();
        for (const QString& f : files)
            AddVideoFile(f);
    }
    // Unlike AddVideoFiles, the tip follows the count, so a cancelled dialog on an empty list
    // keeps the tip.
    pnlTipOpen_->setVisible(lvVideoFile_->count() == 0);
    RefreshFileIcons();
}

void FrmVEditor::actDeleteExecute()
{
    if (player_)
        player_->Close();
    DeleteVideoFile();
    RefreshFileIcons();
    pnlTipOpen_->setVisible(lvVideoFile_->count() == 0);
}

void FrmVEditor::actClearExecute()
{
    if (player_)
        player_->Close();
    ClearVideoFiles();
    pnlTipOpen_->show();
}

void FrmVEditor::ImageButton2Click()
{
    lvVideoFile_->setIconView();
    // Narrow and widen the list once so that the icons are laid out anew.
    lvVideoFile_->resize(lvVideoFile_->width() - 1, lvVideoFile_->height());
    // Going back to the old width triggers the layout; relayout then lays the icons out once more.
    lvVideoFile_->resize(lvVideoFile_->width() + 1, lvVideoFile_->height());
    lvVideoFile_->relayout();
}

void FrmVEditor::ImageButton3Click() { lvVideoFile_->setReportView(); }

// --- player -------------------------------------------------------------------

void FrmVEditor::CreatePlayer()
{
    if (player_)
        return;
    // The options' factory, when set, replaces the default; either may give nothing, which leaves
    // player_ empty, and every later use checks for that.
    player_ = options_.player ? options_.player(pnlPlayer_) : MakeDefaultPlayer(pnlPlayer_);
    if (!player_)
        return;
    pnlPlayer_->layout()->addWidget(player_->widget());
    player_->widget()->show();
}

void FrmVEditor::FreePlayer() { player_.reset(); }

// --- settings -----------------------------------------------------------------

void FrmVEditor::ReadSettingCombos()
{
    OutputSettings& s = model_.settings;
    // An index outside the tables, such as −1 with nothing selected, leaves that setting
    // unchanged.
    const int size = cbMovieSize_->currentIndex();
    if (size >= 0 && size < int(kFrameSizes.size())) {
        s.width = kFrameSizes[size_t(size)].width;
        s.height = kFrameSizes[size_t(size)].height;
    }
    const int rate = cbBitRate_->currentIndex();
    if (rate >= 0 && rate < int(kBitRates.size()))
        s.bitRate = kBitRates[size_t(rate)];
    const int codec = cbCodecType_->currentIndex();
    // Codes 0 to 3 are copied as they stand.
    if (codec >= 0 && codec <= 3)
        s.codec = codec;
}

void FrmVEditor::WriteSettingCombos()
{
    const OutputSettings& s = model_.settings;
    // Only the width picks the size entry; an unknown width shows the default entry, an unknown
    // bit rate shows entry 0, and any codec except kFormatFlv shows WMV.
    const int size = FrameSizeIndexOfWidth(s.width);
    cbMovieSize_->setCurrentIndex(size < 0 ? kDefaultSizeIndex : size);
    const int rate = BitRateIndexOf(s.bitRate);
    cbBitRate_->setCurrentIndex(rate < 0 ? 0 : rate);
    cbCodecType_->setCurrentIndex(s.codec == kFormatFlv ? 1 : 0);
}

bool FrmVEditor::CheckSettingsChosen()
{
    if (model_.settings.chosen)
        return true;
    showInfo(this, qs(kSettingsFirst));
    return false;
}

void FrmVEditor::actSetupExecute()
{
    // The question comes only when the basket has cuts, because accepting the dialog clears them;
    // "No" leaves everything as it was.
    if (!model_.basket.empty()) {
        MessageRequest r;
        r.parent = this;
        r.kind = MessageKind::Question;
        r.text = qs(kResizeQuestion);
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        if (showMessage(r) != QMessageBox::Yes)
            return;
    }
    DlgSetup dlg(this);
    // The combos are read first, so the dialog opens with what the combos show now.
    ReadSettingCombos();
    if (player_)
        player_->Pause();
    OutputSettings& s = model_.settings;
    dlg.SetValues(s.width, s.bitRate, s.codec);
    if (execModal(dlg) != QDialog::Accepted)
        return;  // the edit stays as it was
    // Cuts are laid out for one frame size: new settings start a new edit.
    basketStrip_->ClearCuts();
    model_.basket.selected = -1;
    model_.basket.firstShown = 0;
    basketStrip_->DrawCutPanels();
    // The cuts are cleared, the selection and scroll position reset and the panels redrawn before
    // the new values are taken.
    dlg.GetValues(s.width, s.height, s.bitRate, s.codec);
    WriteSettingCombos();
    // Set only after the dialog is accepted; from then on the tools that check settings can run.
    s.chosen = true;
}

// --- commands -----------------------------------------------------------------

void FrmVEditor::actBorderExecute()
{
    if (!CheckSettingsChosen())
        return;
    if (player_)
        player_->Pause();
    DlgWebContents dlg(this);
    dlg.setPicture(model_.border);
    // Cancelling leaves the border as it was.
    if (execModal(dlg) == DlgContents::ResultOk)
        model_.border = dlg.picture();
}

void FrmVEditor::btnAudioRecClick() { RunVoiceRecorder(); }

void FrmVEditor::actBGMExecute() { runMusicDialog(this, model_); }

QString FrmVEditor::captureProgramPath() const
{
    if (!options_.captureProgram.isEmpty())
        return options_.captureProgram;
    // The default program sits next to the application's executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/grabbet");
}

void FrmVEditor::actCaptureExecute()
{
    // Started by its absolute path, without a shell and without waiting;
    // when it is not there nothing happens.
    startProgram(captureProgramPath().toStdString(), {});
}

void FrmVEditor::actUploadExecute()
{
    if (player_)
        player_->Pause();
    showInfo(this, qs(kUploadNotice));
}

void FrmVEditor::actSaveExecute()
{
    if (player_)
        player_->Pause();
    // Only indexes 0 and 1 set a filter; any other index keeps the filter and extension from the
    // last save.
    switch (cbCodecType_->currentIndex()) {
    case 0:
        saveFilter_ = qs(kWmvFilter);
        saveDefaultExt_ = QStringLiteral(".wmv");
        break;
    case 1:
        saveFilter_ = qs(kFlvFilter);
        saveDefaultExt_ = QStringLiteral(".flv");
        break;
    default:
        break;
    }
    ReadSettingCombos();

    DlgSaveVideo dlg(this, library());
    dlg.setWindowTitle(qs(kSaveCaption));
    // Only checked cuts go in, in basket order.
    for (CutInfo* cut : model_.basket.list())
        if (cut->checked)
            dlg.AddCut(cut);
    if (dlg.cuts().empty()) {
        showError(this, qs(kNoCheckedCut));
        return;
    }

    // The dialog gets the extension without its leading dot.
    QString path = askSaveFileName(this, QString(), saveFilter_, saveDefaultExt_.mid(1));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the format's.
    if (QFileInfo(path).suffix().isEmpty() && !saveDefaultExt_.isEmpty())
        path += saveDefaultExt_;
    // An existing movie is replaced only when the user says so.
    if (QFileInfo::exists(path) && !askYesNo(this, qs(kReplaceQuestion).arg(path)))
        return;

    const OutputSettings& s = model_.settings;
    dlg.SetOutput(s.codec, s.bitRate, s.width, s.height);
    // The dialog is given pointers into model_, which outlives it.
    dlg.setBorder(&model_.border);
    dlg.setUploadMode(false);
    dlg.setOutputPath(path);
    QStringList music;
    for (const std::string& m : model_.musicFiles)
        music << QString::fromStdString(m);
    dlg.setMusicList(music);
    dlg.setVolumes(model_.musicVolume, model_.clipVolume);
    dlg.setLogo(&model_.logo);
    // A cancelled or failed save shows nothing more.
    if (execModal(dlg) != DlgSaveVideo::ResultOk)
        return;
    // A movie that lacks something the edit holds is a warning.
    if (dlg.result().complete())
        showInfo(this, dlg.completionMessage());
    else
        showWarning(this, dlg.completionMessage());
}

void FrmVEditor::btnSelAllBasketClick()
{
    basketStrip_->CheckAll(true);
}

void FrmVEditor::btnDeSelAllBasketClick()
{
    basketStrip_->CheckAll(false);
}

// --- tool commands --------------------------------------------------------------

void FrmVEditor::selectNewCut(int index)
{
    Basket& b = model_.basket;
    b.selected = index;
    // The view scrolls to the last cut while index becomes the selected one.
    b.ShowNewCut(b.count() - 1);  // the last cut in the last used panel
    if (basketStrip_)
        basketStrip_->DrawCutPanels();
}

// Shared steps of the object tools: an optional settings check, a non-empty basket and current
// combo values, so the dialog gets the chosen frame size.
template <class Dialog>
void FrmVEditor::runObjectTool(bool checkSettings)
{
    if (checkSettings && !CheckSettingsChosen())
        return;
    if (model_.basket.empty()) {
        showInfo(this, qs(kEmptyBasket));
        return;
    }
    ReadSettingCombos();
    Dialog dlg(this);
    dlg.SetVideoSize(model_.settings.width, model_.settings.height);
    dlg.SetCuts(model_.basket.list());
    // The dialog changes the cuts' objects in place.
    execModal(dlg);
}

void FrmVEditor::btnSubTextClick() { runObjectTool<DlgTextObj2>(true); }

void FrmVEditor::btnBalloonClick() { runObjectTool<DlgBalloonObj>(true); }

void FrmVEditor::btnIconClick() { runObjectTool<DlgDecoContents>(true); }

// The filter tool works before the settings were chosen.
void FrmVEditor::btnFilterEffectClick() { runObjectTool<DlgFrameFilter>(false); }

void FrmVEditor::btnRotateClick()
{
    if (!CheckSettingsChosen())
        return;
    DlgRotate dlg(this);
    // The dialog is made first; it is not given the frame size.
    ReadSettingCombos();
    // Shows the first cut; nothing when the basket is empty.
    dlg.setCuts(model_.basket.list());
    execModal(dlg);
}

void FrmVEditor::btnLogoClick()
{
    if (!CheckSettingsChosen())
        return;
    DlgLogoObj dlg(this);
    ReadSettingCombos();
    dlg.SetFrameSize(model_.settings.width, model_.settings.height);
    // On OK the dialog rebuilds the logo from its layers.
    dlg.setLogo(&model_.logo);
    dlg.setCuts(model_.basket.list());
    dlg.LoadLayers();
    dlg.ShowFrame();
    execModal(dlg);
}

void FrmVEditor::btnEndingClick()
{
    if (!CheckSettingsChosen())
        return;
    DlgMakeEnding dlg(this);
    if (player_)
        player_->Pause();
    ReadSettingCombos();
    dlg.SetFrameSize(model_.settings.width, model_.settings.height);
    Basket& b = model_.basket;
    CutInfo* ending = nullptr;
    int shownSeconds = 0;
    // When an ending cut exists it is selected and loaded into the dialog; otherwise a new cut is
    // made only if the dialog is accepted.
    if (const int index = b.FindEndingCut(); index >= 0) {
        ending = b.at(index);
        b.selected = index;
        if (basketStrip_)
            basketStrip_->DrawCutPanels();
        dlg.setBackground(ending->picture);
        dlg.LoadEntries(ending->endings);
        // Whole seconds, truncated: an ending of 7.5 s shows 7, and shownSeconds records that so
        // an unchanged field can be told from a changed one.
        dlg.edtDur()->setValue(int(ending->end / av::kTicksPerSecond));
        shownSeconds = dlg.edtDur()->value();
    }
    if (execModal(dlg) != DlgMakeEnding::ResultOk)
        return;
    CutInfoPtr created;
    CutInfo* target = ending;
    if (!target) {
        created = std::make_unique<CutInfo>();
        target = created.get();
    }
    dlg.StoreEntries(target->endings);
    target->kind = CutKind::Ending;
    // The field shows whole seconds from 1 to 100: a length it cannot show
    // (7.5 s, 0.5 s, 150 s) stays as it was unless the user changed it.
    const bool lengthKept = target == ending && dlg.edtDur()->value() == shownSeconds;
    // Example: an ending from 2 s to 9.5 s with the field left at 7 keeps 7.5 s as its end once
    // start becomes 0; setting the field to 10 gives an end of 10 s in ticks.
    target->end = lengthKept ? target->end - target->start : int64_t(dlg.edtDur()->value()) * av::kTicksPerSecond;
    target->start = 0;
    // The ending comes from the dialog's picture, not from a source file.
    target->sourceFile.clear();
    target->picture = dlg.background();
    // A new ending is checked, appended and selected; an existing one only needs redrawing.
    if (created) {
        created->checked = true;
        selectNewCut(b.Append(std::move(created)));
    } else if (basketStrip_) {
        basketStrip_->DrawCutPanels();
    }
}

void FrmVEditor::btnAddImageClick()
{
    if (!CheckSettingsChosen())
        return;
    DlgInsImage dlg(this);
    Bitmap32 picture;
    ReadSettingCombos();
    dlg.SetPictureSize(model_.settings.width, model_.settings.height);
    if (execModal(dlg) != DlgInsImage::ResultOk)
        return;
    // The delay is read before the picture is rendered; an empty render leaves the cut's default
    // picture.
    const int seconds = dlg.edtDelay()->value();
    dlg.RenderPicture(picture);
    auto cut = std::make_unique<CutInfo>();
    cut->kind = CutKind::Picture;
    cut->start = 0;
    cut->end = int64_t(seconds) * av::kTicksPerSecond;
    cut->checked = true;
    if (!picture.empty())
        cut->picture = picture;
    // Appended at the very end, behind an ending too.
    selectNewCut(model_.basket.Append(std::move(cut)));
}

void FrmVEditor::AppHint(const QString& hint)
{
    const QString longHint = GetLongHint(hint);
    // A blank or whitespace-only long hint falls back to kDefaultHint.
    lblHint_->setText(longHint.trimmed().isEmpty() ? qs(kDefaultHint) : longHint);
}

bool FrmVEditor::actPrjSaveExecute()
{
    // A save with paths the file cannot hold went ahead at the user's word.
    const ProjectCommandResult r = ::zib::actPrjSaveExecute(this, model_);
    return r == ProjectCommandResult::Done || r == ProjectCommandResult::SavedLossy;
}

void FrmVEditor::actPrjOpenExecute()
{
    // The command is given a way to close the player.
    const ProjectCommandResult r = ::zib::actPrjOpenExecute(this, model_, [this] {
        if (player_)
            player_->Close();
    });
    // Any result other than Done leaves the views as they were.
    if (r != ProjectCommandResult::Done)
        return;
    // With the model loaded, the file list, combos and cut panels are redrawn from it.
    RebuildFileList();
    WriteSettingCombos();
    if (basketStrip_)
        basketStrip_->DrawCutPanels();
}

void FrmVEditor::btnUploadClick()
{
    FrmAd dlg(this);
    execModal(dlg);
}

// These player helpers do nothing, or give 0, false or an empty name, when there is no player.
void FrmVEditor::playerOpen(const QString& path, int64_t start, int64_t end)
{
    if (player_)
        player_->OpenAndPlay(path, start, end);
}

void FrmVEditor::playerClose()
{
    if (player_)
        player_->Close();
}

void FrmVEditor::playerPause()
{
    if (player_)
        player_->Pause();
}

bool FrmVEditor::playerGrabFrame(Bitmap32& picture) { return player_ && player_->GrabFrame(picture); }

QString FrmVEditor::playerFileName() const { return player_ ? player_->FileName() : QString(); }

int64_t FrmVEditor::playerRangeStart() const { return player_ ? player_->RangeStart() : 0; }

int64_t FrmVEditor::playerRangeEnd() const { return player_ ? player_->RangeEnd() : 0; }

void FrmVEditor::FormCloseQuery(bool& canClose)
{
    // An empty basket closes without asking, leaving canClose as the caller set it.
    if (model_.basket.empty())
        return;
    MessageRequest r;
    r.parent = this;
    r.kind = MessageKind::Question;
    r.text = qs(kSaveQuestion);
    r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    r.defaultButton = QMessageBox::Yes;
    switch (showMessage(r)) {
    case QMessageBox::Yes:
        // The edit is lost on close unless it was saved: a cancelled or
        // failed save keeps the window open.
        canClose = actPrjSaveExecute();
        break;
    // "No" closes without saving; Cancel or a closed message box keeps the window open.
    case QMessageBox::No:
        break;
    default:
        canClose = false;
        break;
    }
}

}  // namespace zib
