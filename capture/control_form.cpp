/*
 * The capture program's main tool-bar window: it builds its picture buttons, actions and menus,
 * reads the settings and folders, opens the preview window and the devices through the
 * CaptureSession, and lists the files that ended runs left. Recording, snapshots, saved copies and
 * mail all start from its actions. Each change to the strip or the recording is written through
 * keepRecord into record_, so a kill or log-out leaves the files named for the next start.
 * Snapshots are written on a one-thread pool and copies by saves_, and both report back by queued
 * calls. teardown runs once, from closeEvent, endSession or the destructor.
 */
#include "capture/control_form.h"

#include "capture/capture_message.h"
#include "capture/dlg_choose_format.h"
#include "capture/dlg_compress.h"
#include "capture/dlg_save_folder.h"
#include "capture/dlg_select_device.h"
#include "capture/dlg_video_controls.h"
#include "capture/file_copy.h"
#include "capture/image_rgn.h"
#include "capture/leftover_recordings.h"
#include "capture/pictures.h"
#include "capture/placement.h"
#include "capture/session/error_text.h"
#include "capture/snapshot_jpeg.h"
#include "capture/str_res.h"
#include "capture/view_form.h"
#include "controls/image_button.h"
#include "platform/ascii.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zib::capture {

namespace {

// Box k of the strip sits at x = 34 + 73·k, y = 74, and is 67 x 46 pixels; the third box (k = 2)
// starts at x = 180.
constexpr int kBoxWidth = 67;
constexpr int kBoxHeight = 46;
constexpr int kBoxLeft = 34;
constexpr int kBoxStep = 73;
constexpr int kBoxTop = 74;

const char16_t kNoFolderText[] = u"저장 폴더를 만들 수 없습니다. 녹화와 정지영상을 저장할 수 없습니다.";

// Only regular files count. An empty path, a folder or a missing file gives false, so the save and
// mail actions pass over them.
bool fileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns the text after the last "/": "/a/img000001.jpg" gives "img000001.jpg". A path without
// "/" is returned whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Returns the wall-clock time of this start, or zero when clock_gettime fails. The value is handed
// to takeBackEndedStrips and removeLeftoverMailCopies.
struct timespec realTimeNow()
{
    struct timespec t = {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// A grey box with a cross: stands for a picture that cannot be read.
QImage placeholder(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0xD8, 0xDA, 0xDE));
    QPainter p(&img);
    p.setPen(QPen(QColor(0x90, 0x94, 0x9C), 1));
    p.drawLine(0, 0, size.width() - 1, size.height() - 1);
    p.drawLine(size.width() - 1, 0, 0, size.height() - 1);
    return img;
}

// The ImageButton gets its up and highlighted pictures, a pointing-hand cursor and its place at
// (x, y) in the parent, which owns it.
ImageButton* pictureButton(QWidget* parent, const char* name, const char* up, const char* hot, int x, int y)
{
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setImageUp(picture(up));
    b->setImageActive(picture(hot));
    b->setCursor(Qt::PointingHandCursor);
    b->move(x, y);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------

ThumbBox::ThumbBox(ControlForm* form, int tag, QWidget* parent) : QWidget(parent), form_(form), tag_(tag)
{
    // The names BmpView1, BmpView2 and so on count from 1 while tag counts from 0. Painting and
    // clicks go to the form, which maps the tag to a strip item.
    setObjectName(QString("BmpView%1").arg(tag + 1));
    resize(kBoxWidth, kBoxHeight);
}

void ThumbBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    form_->BmpViewPaint(this, p);
}

void ThumbBox::mousePressEvent(QMouseEvent*) { form_->BmpViewMouseDown(this, false); }

void ThumbBox::mouseDoubleClickEvent(QMouseEvent*) { form_->BmpViewMouseDown(this, true); }

void ClickPicture::mousePressEvent(QMouseEvent* e)
{
    // Only the left button clicks. Accepting the press keeps it from going on to the form's own
    // press handler.
    if (e->button() == Qt::LeftButton)
        emit clicked();
    e->accept();
}

void ClickPicture::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is no second click.
    e->accept();
}

ControlFormPaths ControlFormPaths::defaults()
{
    return {defaultProgramFolder(), defaultSettingsPath()};
}

// ---------------------------------------------------------------------------

ControlForm::ControlForm(std::unique_ptr<CaptureSession> session, std::unique_ptr<Launcher> launcher,
                         ControlFormPaths paths, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      session_(std::move(session)), launcher_(std::move(launcher)), paths_(std::move(paths)), recording_(*session_),
      started_(realTimeNow()), saves_(this, copyFile)
{
    setObjectName("ControlForm");
    setWindowTitle(QString::fromUtf8(kAppTitle));
    // Dialogs run, and save names and folders are asked, through these replaceable function
    // members. runDialog and the save actions call them rather than Qt directly.
    execDialog = [](QDialog& d) { return d.exec(); };
    // The start folder follows the kind of file: Pictures for "jpg", Movies otherwise (see
    // saveStartFolder). An empty string means the dialog was cancelled or nothing was chosen.
    askSaveName = [this](const QString& title, const QString& filter, const QString& suffix) {
        QFileDialog dlg(this, title, saveStartFolder(suffix == "jpg"), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(suffix);
        // An existing file is never replaced; the copy says so instead.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (runDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    };
    askFolder = [this](const QString& title) { return QFileDialog::getExistingDirectory(this, title); };

    // During a recording, TimerTimer shows the recorded time every 100 ms. startRecording starts
    // the timer; stopRecording and teardown stop it.
    Timer_ = new QTimer(this);
    Timer_->setObjectName("Timer");
    Timer_->setInterval(100);
    connect(Timer_, &QTimer::timeout, this, &ControlForm::TimerTimer);
    // With one thread, snapshots are encoded and written one at a time in the order they were
    // taken, and their queued results join the strip in that order.
    jobs_ = new QThreadPool(this);
    jobs_->setMaxThreadCount(1);
    // The results of a copy run come back here, where saved items are marked and problems are
    // reported.
    saves_.onDone = [this](const std::vector<SaveRun::Copy>& copies) { copiesDone(copies); };
    // A copy cut off by a kill leaves its part: named in the record while it
    // stands, it is removed at the next start.
    saves_.onPart = [this](const std::string& part, bool made) { record_.notePart(part, made); };

    // 1. The program's folder.
    ensureFolder(paths_.programFolder);
    // 2.-4. Controls, texts, shape; folded.
    createControls();
    createActions();
    SetCaptions();
    UpdateRegion();
    // The window is first sized from the background width and the folded bar height; SetExpanded
    // then fixes that size.
    resize(imgBack->width(), shpNormal->height());
    SetExpanded(false);
    // 5.-6. Settings and folders.
    settings_ = readSettings(paths_.settingsPath, paths_.programFolder);
    {
        // checkFolders may replace an unusable stored folder for this run. The stored text is kept
        // so that WriteSettings writes it back in place of the replacement. For example, a stored
        // "/media/cam" that is gone is used as programFolder/Video but stays "/media/cam" in the
        // file.
        const CaptureSettings stored = settings_;
        checkFolders(settings_, paths_.programFolder);
        if (settings_.videoFolder != stored.videoFolder)
            storedVideoFolder_ = stored.videoFolder;
        if (settings_.snapFolder != stored.snapFolder)
            storedSnapFolder_ = stored.snapFolder;
    }
    // The check mark follows the setting read from the file.
    actUseAudio->setChecked(settings_.useAudio);

    // 7. The preview window, placed with the tool bar.
    view_ = new ViewForm(this);
    connect(view_, &ViewForm::imgMinimizedClick, this, &ControlForm::actMinimizeExecute);
    connect(view_, &ViewForm::imgCloseClick, this, &ControlForm::actCloseExecute);
    SetViewStatus(false);
    // The preview window is first sized for 320 x 240. When sizeForVideo succeeds, the windows go
    // to the bottom right; otherwise both are centred together.
    if (SizeViewForVideo(320, 240))
        PlaceBottomRight();
    else
        PlaceWindowsCentred();

    // Each new frame goes to the video window. onFrameReady asks the session for its latest frame
    // rather than taking one from the signal.
    connect(session_.get(), &CaptureSession::frameReady, this, &ControlForm::onFrameReady);
    connect(session_.get(), &CaptureSession::previewFailed, this, [this] {
        if (view_)
            view_->videoWindow()->clearFrame();
    });
    // An aborted recording is stopped as if the button had been pressed, with the session's error,
    // or a general text, as the failure.
    connect(session_.get(), &CaptureSession::recordingAborted, this, [this](const QString& error) {
        stopRecording(error.isEmpty() ? caption(u"알 수 없는 이유로 녹화가 끝났습니다.") : error);
    });

    // 8.-10. Devices.
    EnumerateDevices(QString::fromUtf8(kProgramFolderName));
    // No format is carried over from before, so SelectVideoDevice applies only the stored format
    // text.
    keptFormat_.clear();
    // A stored index that is negative or past the end of the list falls back to the first device.
    // With an empty list the index is left for the selection to refuse.
    if (!videoDeviceNames_.isEmpty() &&
        (settings_.videoDevice >= videoDeviceNames_.size() || settings_.videoDevice < 0))
        settings_.videoDevice = 0;
    if (!audioDeviceNames_.isEmpty() &&
        (settings_.audioDevice >= audioDeviceNames_.size() || settings_.audioDevice < 0))
        settings_.audioDevice = 0;
    // Keeps the indices actually in use, which are -1 when a device could not be selected.
    settings_.videoDevice = SelectVideoDevice(settings_.videoDevice, qs(settings_.videoFormat));
    settings_.audioDevice = SelectAudioDevice(settings_.audioDevice);
    // 11. The format text of the device when none was stored.
    if (QString::fromStdString(settings_.videoFormat).trimmed().isEmpty())
        settings_.videoFormat = GetFormatText().toStdString();
    // 12. Preview.
    SetPreview(true);
    view_->show();
    NonCaptureUpdate();
    // Runs after the settings and folders are final, because the own-folder pairs are built from
    // them.
    restoreStrip();
    // What the start has to say waits until the windows run, so that a
    // log-out meanwhile ends the program properly.
    QMetaObject::invokeMethod(this, &ControlForm::showStartNotes, Qt::QueuedConnection);
}

// teardown does nothing when a close or endSession has already run it.
ControlForm::~ControlForm() { teardown(); }

void ControlForm::restoreStrip()
{
    // The files that ended runs left in their strips (kept at a log-out, or
    // left by a kill) are listed again; recordings a kill left unfinished
    // are finished first.  Only the program's own files that a record names
    // are touched: in the folders it records and snaps into, now or by
    // default.
    if (!paths_.programFolder.empty()) {
        // Holds, for each kind of file, the folder in use and the default under the program
        // folder; ended strips are taken back only from these.
        const OwnFolders own = {{settings_.videoFolder, joinPath(paths_.programFolder, "Video")},
                                {settings_.snapFolder, joinPath(paths_.programFolder, "Image")}};
        // The note it returns is shown later by showStartNotes, once the event loop runs.
        startNote_ = takeBackEndedStrips(joinPath(paths_.programFolder, "Strip"), own, started_, record_, strip_);
    }
    // The form is opened out when anything came back, as addToStrip does.
    if (!strip_.empty()) {
        RepaintStrip();
        SetExpanded(true);
    }
    // The mail copies that have served their time (the parts of saved copies
    // that a kill cut off went with the records that named them).
    if (!paths_.programFolder.empty())
        removeLeftoverMailCopies(joinPath(paths_.programFolder, "Mail"), started_);
}

void ControlForm::showStartNotes()
{
    // The queued call can arrive after teardown, for instance after an endSession, and then shows
    // nothing.
    if (tornDown_)
        return;
    if (startNote_.show) {
        // The note is taken out with exchange, so it is shown at most once.
        const RestoreNote note = std::exchange(startNote_, {});
        if (note.failure)
            showError(this, note.text, note.details);
        else
            showNote(this, note.text, note.details);
    }
    // tornDown_ is checked again because the modal box above runs events, and an endSession can
    // tear the form down meanwhile. The details name both folders on two lines, or the program
    // folder when both are empty. Trimming drops the line break when one is empty: "" and
    // "/p/Image" give "/p/Image".
    if (!tornDown_ && (!folderUsable(settings_.videoFolder) || !folderUsable(settings_.snapFolder)))
        showError(this, caption(kNoFolderText),
                  qs(settings_.videoFolder.empty() && settings_.snapFolder.empty()
                         ? paths_.programFolder
                         : settings_.videoFolder + "\n" + settings_.snapFolder)
                      .trimmed());
}

// Writes the strip's files and, while recording, the recording's file. Every change to either is
// followed by a call here, so the record follows the strip.
void ControlForm::keepRecord() { record_.write(recordedFiles(strip_), recording_.file()); }

void ControlForm::createControls()
{
    // The background picture decides the window's width, its expanded height and its shape (see
    // UpdateRegion).
    const QImage back = picture("back");
    imgBack = new QLabel(this);
    imgBack->setObjectName("imgBack");
    imgBack->setPixmap(QPixmap::fromImage(back));
    imgBack->setGeometry(0, 0, back.width(), back.height());
    // Never shown; only its height, the bar height, sets the folded window size.
    shpNormal = new QWidget(this);
    shpNormal->setObjectName("shpNormal");
    shpNormal->setGeometry(0, 0, back.width(), kBarHeight);
    shpNormal->hide();

    // Positions are fixed pixel offsets on the background picture.
    btnCapture = pictureButton(this, "btnCapture", "capture_up", "capture_hot", 14, 10);
    btnSnapShot = pictureButton(this, "btnSnapShot", "snapshot_up", "snapshot_hot", 68, 15);
    btnEditImg = pictureButton(this, "btnEditImg", "edit_up", "edit_hot", 106, 15);
    btnMail = pictureButton(this, "btnMail", "mail_up", "mail_hot", 144, 15);
    btnConfig = pictureButton(this, "btnConfig", "config_up", "config_hot", 182, 15);
    btnExpand = pictureButton(this, "btnExpand", "expand_up", "expand_hot", 226, 21);
    // Minimize and close use their up picture as the highlight and have a picture of their own for
    // the pressed state.
    btnMinimize = pictureButton(this, "btnMinimize", "minimize_up", "minimize_up", 302, 8);
    btnMinimize->setImageDown(picture("minimize_down"));
    btnClose = pictureButton(this, "btnClose", "close_up", "close_up", 322, 8);
    btnClose->setImageDown(picture("close_down"));

    // This icon is drawn in boxes that hold a recording, in place of a thumbnail.
    imgAVI = picture("avi");
    for (int k = 0; k < kStripBoxes; ++k) {
        BmpView[k] = new ThumbBox(this, k, this);
        BmpView[k]->move(kBoxLeft + kBoxStep * k, kBoxTop);
        lblBmp[k] = new QLabel(this);
        lblBmp[k]->setObjectName(QString("lblBmp%1").arg(k + 1));
        lblBmp[k]->setAlignment(Qt::AlignCenter);
        // The label is two pixels wider than the box on each side and sits two pixels below it.
        lblBmp[k]->setGeometry(kBoxLeft + kBoxStep * k - 2, kBoxTop + kBoxHeight + 2, kBoxWidth + 4, 14);
        lblBmp[k]->setStyleSheet("color: #E8EAEF; background: transparent;");
        QFont f = lblBmp[k]->font();
        f.setPixelSize(8);
        lblBmp[k]->setFont(f);
        lblBmp[k]->hide();
    }
    // The previous and next arrows sit at the two ends of the strip and are as tall as the boxes.
    imgPrev = new ClickPicture(this);
    imgPrev->setObjectName("imgPrev");
    imgPrev->setPixmap(QPixmap::fromImage(picture("prev")));
    imgPrev->setGeometry(14, kBoxTop, 16, kBoxHeight);
    imgPrev->setCursor(Qt::PointingHandCursor);
    imgNext = new ClickPicture(this);
    imgNext->setObjectName("imgNext");
    imgNext->setPixmap(QPixmap::fromImage(picture("next")));
    imgNext->setGeometry(324, kBoxTop, 16, kBoxHeight);
    imgNext->setCursor(Qt::PointingHandCursor);

    // The three flat buttons below the strip share one picture and show their text as a caption,
    // drawn one pixel down and right.
    auto flat = [this](const char* name, int x) {
        ImageButton* b = pictureButton(this, name, "flat_up", "flat_hot", x, 142);
        b->setCaptionColor(QColor(0xE8, 0xEA, 0xEF));
        b->setOffsetX(1);
        b->setOffsetY(1);
        return b;
    };
    btnDelete = flat("btnDelete", 34);
    btnDeleteAll = flat("btnDeleteAll", 120);
    btnSaveMenu = flat("btnSaveMenu", 240);
}

void ControlForm::createActions()
{
    // Actions are added to the window and named, so they can be found by object name; most get
    // their text in SetCaptions.
    auto act = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        addAction(a);
        return a;
    };
    actUseAudio = act("actUseAudio", {});
    actUseAudio->setCheckable(true);
    actAudioFormat = act("actAudioFormat", {});
    actVideoFilter = act("actVideoFilter", {});
    actVideoPin = act("actVideoPin", {});
    actAudioFilter = act("actAudioFilter", {});
    actCompress = act("actCompress", {});
    actFolderConfig = act("actFolderConfig", {});
    actSelectDevice = act("actSelectDevice", {});
    actCapAndMail = act("actCapAndMail", {});
    actSendMail = act("actSendMail", {});
    actSaveSelect = act("actSaveSelect", "Save Select");
    actSaveAll = act("actSaveAll", "Save All");
    actMinimize = act("actMinimize", "Minimize");
    actClose = act("actClose", "Quit");
    actSnapShot = act("actSnapShot", "Still cut");
    actPrevBmp = act("actPrevBmp", "Prev");
    actNextBmp = act("actNextBmp", "Next");
    actCaptureStart = act("actCaptureStart", "Capture Start");
    actCaptureStop = act("actCaptureStop", "Capture Stop");
    actBmpDelete = act("actBmpDelete", caption(u"삭제"));
    actBmpClear = act("actBmpClear", caption(u"전부삭제"));
    actExpand = act("actExpand", caption(u"확장"));
    actBmpEdit = act("actBmpEdit", caption(u"편집"));

    // Flips the setting and then sets the check from it, so the check mark matches
    // settings_.useAudio whatever the action's own toggle did.
    connect(actUseAudio, &QAction::triggered, this, [this] {
        settings_.useAudio = !settings_.useAudio;
        actUseAudio->setChecked(settings_.useAudio);
    });
    connect(actAudioFormat, &QAction::triggered, this, &ControlForm::actAudioFormatExecute);
    connect(actVideoFilter, &QAction::triggered, this, &ControlForm::actVideoFilterExecute);
    connect(actVideoPin, &QAction::triggered, this, &ControlForm::actVideoPinExecute);
    connect(actAudioFilter, &QAction::triggered, this, &ControlForm::actAudioFilterExecute);
    connect(actCompress, &QAction::triggered, this, &ControlForm::actCompressExecute);
    connect(actFolderConfig, &QAction::triggered, this, &ControlForm::actFolderConfigExecute);
    connect(actSelectDevice, &QAction::triggered, this, &ControlForm::actSelectDeviceExecute);
    connect(actCapAndMail, &QAction::triggered, this, &ControlForm::actCapAndMailExecute);
    connect(actSendMail, &QAction::triggered, this, &ControlForm::actSendMailExecute);
    connect(actSaveSelect, &QAction::triggered, this, &ControlForm::actSaveSelectExecute);
    connect(actSaveAll, &QAction::triggered, this, &ControlForm::actSaveAllExecute);
    connect(actMinimize, &QAction::triggered, this, &ControlForm::actMinimizeExecute);
    connect(actClose, &QAction::triggered, this, &ControlForm::actCloseExecute);
    connect(actSnapShot, &QAction::triggered, this, &ControlForm::actSnapShotExecute);
    connect(actPrevBmp, &QAction::triggered, this, &ControlForm::actPrevBmpExecute);
    connect(actNextBmp, &QAction::triggered, this, &ControlForm::actNextBmpExecute);
    connect(actBmpDelete, &QAction::triggered, this, &ControlForm::actBmpDeleteExecute);
    connect(actBmpClear, &QAction::triggered, this, &ControlForm::actBmpClearExecute);
    connect(actExpand, &QAction::triggered, this, &ControlForm::actExpandExecute);
    connect(actBmpEdit, &QAction::triggered, this, &ControlForm::actBmpEditExecute);

    menuConfig_ = new QMenu(this);
    menuConfig_->setObjectName("menuConfig");
    menuConfig_->addAction(actUseAudio);
    menuConfig_->addAction(actAudioFormat);
    menuConfig_->addSeparator();
    menuConfig_->addAction(actVideoFilter);
    menuConfig_->addAction(actVideoPin);
    menuConfig_->addAction(actAudioFilter);
    menuConfig_->addSeparator();
    menuConfig_->addAction(actCompress);
    menuConfig_->addAction(actFolderConfig);
    // Kept out of sight in the menu, but it can still be triggered.
    actFolderConfig->setVisible(false);
    menuConfig_->addSeparator();
    menuConfig_->addAction(actSelectDevice);
    menuMail_ = new QMenu(this);
    menuMail_->setObjectName("menuMail");
    menuMail_->addAction(actCapAndMail);
    menuMail_->addAction(actSendMail);
    mnuSaveAs_ = new QMenu(this);
    mnuSaveAs_->setObjectName("mnuSaveAs");
    mnuSaveAs_->addAction(actSaveSelect);
    mnuSaveAs_->addAction(actSaveAll);
    mnuSaveAs_->setToolTipsVisible(true);

    // Capture has its own handler. The three menu buttons pop their menu below themselves. The
    // other buttons trigger the matching action, so a button and its action share one path.
    connect(btnCapture, &ImageButton::clicked, this, &ControlForm::btnCaptureClick);
    connect(btnSnapShot, &ImageButton::clicked, actSnapShot, &QAction::trigger);
    connect(btnEditImg, &ImageButton::clicked, actBmpEdit, &QAction::trigger);
    connect(btnMail, &ImageButton::clicked, this, [this] { popupUnder(menuMail_, btnMail); });
    connect(btnConfig, &ImageButton::clicked, this, [this] { popupUnder(menuConfig_, btnConfig); });
    connect(btnSaveMenu, &ImageButton::clicked, this, [this] { popupUnder(mnuSaveAs_, btnSaveMenu); });
    connect(btnMinimize, &ImageButton::clicked, actMinimize, &QAction::trigger);
    connect(btnClose, &ImageButton::clicked, actClose, &QAction::trigger);
    connect(btnExpand, &ImageButton::clicked, actExpand, &QAction::trigger);
    connect(imgPrev, &ClickPicture::clicked, actPrevBmp, &QAction::trigger);
    connect(imgNext, &ClickPicture::clicked, actNextBmp, &QAction::trigger);
    connect(btnDelete, &ImageButton::clicked, actBmpDelete, &QAction::trigger);
    connect(btnDeleteAll, &ImageButton::clicked, actBmpClear, &QAction::trigger);
}

void ControlForm::SetCaptions()
{
    // Sets the texts of the menu actions, the tool tips and the flat buttons' captions, each
    // passed through caption.
    actUseAudio->setText(caption(u"캡쳐시 음성녹음"));
    actAudioFormat->setText(caption(u"오디오 형식"));
    actVideoFilter->setText(caption(u"비디오 색상"));
    actVideoPin->setText(caption(u"비디오 해상도"));
    actAudioFilter->setText(caption(u"오디오 설정"));
    actCompress->setText(caption(u"압축설정"));
    actFolderConfig->setText(caption(u"저장폴더 설정"));
    actSelectDevice->setText(caption(u"장치선택"));
    actCapAndMail->setText(caption(u"캡쳐후 메일보내기"));
    actSendMail->setText(caption(u"선택된 정지영상 메일 보내기"));
    actSaveSelect->setText(caption(u"선택파일 저장"));
    actSaveSelect->setToolTip(caption(u"선택한 파일을 저장 합니다."));
    actSaveAll->setText(caption(u"전체저장"));
    actSaveAll->setToolTip(caption(u"모든 파일을 일괄저장 합니다."));

    btnCapture->setToolTip(caption(u"녹화"));
    btnSnapShot->setToolTip(caption(u"정지영상"));
    btnEditImg->setToolTip(caption(u"사진편집"));
    btnMail->setToolTip(caption(u"메일 보내기"));
    btnConfig->setToolTip(caption(u"환경설정"));
    btnMinimize->setToolTip(caption(u"최소화"));
    btnClose->setToolTip(caption(u"종료"));
    btnExpand->setToolTip(caption(u"확장"));
    imgPrev->setToolTip(caption(u"뒤로"));
    imgNext->setToolTip(caption(u"앞으로"));
    btnDelete->setToolTip(caption(u"삭제"));
    btnDeleteAll->setToolTip(caption(u"전부삭제"));
    btnSaveMenu->setToolTip(caption(u"저장"));
    btnDelete->setCaption(caption(u"삭제"));
    btnDeleteAll->setCaption(caption(u"전부삭제"));
    btnSaveMenu->setCaption(caption(u"저장"));
}

QMenu* ControlForm::menu(const char* name) const
{
    // Finds one of the three menus by object name, and gives null for any other name.
    for (QMenu* m : {menuConfig_, menuMail_, mnuSaveAs_})
        if (m->objectName() == QLatin1String(name))
            return m;
    return nullptr;
}

void ControlForm::UpdateRegion()
{
    // The window takes the shape of the background pixels that are not kShapeTransparent; an empty
    // region leaves it rectangular.
    const QRegion r = createRegionFromBitmap(imgBack->pixmap().toImage(), kShapeTransparent);
    if (r.isEmpty())
        clearMask();
    else
        setMask(r);
}

void ControlForm::SetExpanded(bool expanded)
{
    // The state lives in btnExpand's "Tag" property (1 open, 0 folded), which isExpanded reads
    // back. The fixed size keeps the user from resizing the window.
    btnExpand->setProperty("Tag", expanded ? 1 : 0);
    btnExpand->setToolTip(caption(expanded ? u"최소화" : u"확장"));
    const int h = expanded ? imgBack->height() : shpNormal->height();
    setFixedSize(imgBack->width(), h);
}

bool ControlForm::isExpanded() const { return btnExpand->property("Tag").toInt() == 1; }

void ControlForm::actExpandExecute() { SetExpanded(!isExpanded()); }

// btnCapture's "Tag" is the recording flag. It is set to 1 before a start is tried, and goes back
// to 0 on a failed start, a stop or teardown.
bool ControlForm::isRecording() const { return btnCapture->property("Tag").toInt() == 1; }

void ControlForm::NonCaptureUpdate()
{
    // The device, format and mail actions and the snapshot button are off while recording.
    const bool idle = !isRecording();
    for (QAction* a : {actSnapShot, actVideoFilter, actVideoPin, actAudioFilter, actCompress, actCapAndMail,
                       actSendMail, actSelectDevice, actAudioFormat, actUseAudio})
        a->setEnabled(idle);
    actUseAudio->setChecked(settings_.useAudio);
    btnSnapShot->setEnabled(idle);
}

void ControlForm::PlaceBottomRight() { move(placeBottomRight(screenSize(), size())); }

void ControlForm::PlaceWindowsCentred()
{
    // Does nothing before the preview window exists; once it does, the two windows are placed
    // together.
    if (!view_)
        return;
    const CentredPlacement p = placeWindowsCentred(screenSize(), view_->size(), size());
    view_->move(p.view);
    move(p.main);
}

bool ControlForm::SizeViewForVideo(int w, int h) { return view_ ? view_->sizeForVideo(w, h) : false; }

void ControlForm::SetViewStatus(bool recording)
{
    if (view_)
        view_->setRecordStatus(recording);
}

void ControlForm::popupUnder(QMenu* m, QWidget* button)
{
    m->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ControlForm::actMinimizeExecute()
{
    // Both windows are minimized together.
    showMinimized();
    if (view_)
        view_->showMinimized();
}

void ControlForm::actCloseExecute() { close(); }

void ControlForm::endSession()
{
    // Nobody is there to answer a question: the recording is finished and
    // every file stays, to be listed again at the next start.  Any box or
    // dialog that is open ends with the program.
    endingSession_ = true;
    // endingSession_ has to be set before teardown, because only then does teardown keep every
    // file. The close that follows finds teardown done and asks nothing.
    teardown();
    close();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Devices and preview

bool ControlForm::EnumerateDevices(const QString& name)
{
    // Names are kept trimmed and in lower case. When the key is not empty, the first video device
    // whose name contains it becomes the chosen video device.
    const QString key = name.trimmed().toLower();
    int preferred = -1;
    videoDeviceNames_.clear();
    audioDeviceNames_.clear();
    const QStringList video = session_->videoDeviceNames();
    // With no video device, both lists stay empty and the settings are left as they were.
    if (video.isEmpty())
        return false;
    for (int i = 0; i < video.size(); ++i) {
        const QString n = video[i].trimmed().toLower();
        videoDeviceNames_ << n;
        if (preferred < 0 && !key.isEmpty() && n.contains(key))
            preferred = i;
    }
    audioDeviceNames_ = session_->audioDeviceNames();
    if (preferred >= 0)
        settings_.videoDevice = preferred;
    return true;
}

QSize ControlForm::GetVideoSize()
{
    // -1 means no video device, which gives a size of 0 x 0 and no format text.
    if (settings_.videoDevice == -1)
        return QSize(0, 0);
    return session_->videoSize();
}

QString ControlForm::GetFormatText()
{
    if (settings_.videoDevice == -1)
        return {};
    return session_->formatText();
}

int ControlForm::SelectVideoDevice(int index, const QString& formatText)
{
    // The preview stops before any change, and the caller restarts it with SetPreview.
    session_->setPreview(false);
    if (index == -1) {
        session_->selectVideoDevice(-1);
        return -1;
    }
    const int used = session_->selectVideoDevice(index);
    if (used < 0)
        return -1;
    // A given format text wins over the one kept by actVideoPinExecute; the kept one is used once
    // and then cleared.
    if (!formatText.isEmpty()) {
        session_->setFormatByText(formatText);
    } else if (!keptFormat_.isEmpty()) {
        session_->setFormatByText(keptFormat_);
        keptFormat_.clear();
    }
    // While actVideoPinExecute reselects, the windows keep their size and place.
    if (!reselecting_) {
        const QSize s = GetVideoSize();
        // A size without width or height leaves the windows as they are.
        if (s.width() > 0 && s.height() > 0) {
            if (SizeViewForVideo(s.width(), s.height()))
                PlaceBottomRight();
            else
                PlaceWindowsCentred();
        }
    }
    return used;
}

int ControlForm::SelectAudioDevice(int index)
{
    // Any negative index deselects the microphone.
    if (index < 0)
        return session_->selectAudioDevice(-1);
    return session_->selectAudioDevice(index);
}

void ControlForm::SetPreview(bool on)
{
    // A format kept across a reselection is applied before the preview restarts.
    if (on && !keptFormat_.isEmpty()) {
        session_->setFormatByText(keptFormat_);
        keptFormat_.clear();
    }
    // A preview that cannot run leaves the video window black.
    session_->setPreview(on);
    if (!on && view_)
        view_->videoWindow()->clearFrame();
}

void ControlForm::onFrameReady()
{
    if (view_)
        view_->videoWindow()->setFrame(session_->latestFrame());
}

// ---------------------------------------------------------------------------
// Recording

void ControlForm::btnCaptureClick()
{
    if (!isRecording()) {
        // The flag is raised before the start, so NonCaptureUpdate disables the device actions
        // while the start runs. A failed start lowers it again and drops any pending mail.
        btnCapture->setProperty("Tag", 1);
        NonCaptureUpdate();
        if (!startRecording()) {
            btnCapture->setProperty("Tag", 0);
            mailAfterRecording_ = false;
            NonCaptureUpdate();
            return;
        }
        SetViewStatus(true);
        btnCapture->setToolTip(caption(u"정지"));
    } else {
        stopRecording({});
    }
}

void ControlForm::actCapAndMailExecute()
{
    // While already recording, the flag makes the running recording be mailed when it stops.
    mailAfterRecording_ = true;
    if (!isRecording())
        btnCaptureClick();
}

bool ControlForm::foldersReady(const std::string& folder)
{
    // Only an empty folder text stops here; a missing folder is made later, when a file is created
    // in it.
    if (!trimBlanks(folder).empty())
        return true;
    showError(this, caption(kNoFolderText));
    return false;
}

bool ControlForm::startRecording()
{
    if (!foldersReady(settings_.videoFolder))
        return false;
    Recording::Message failure;
    if (!recording_.start(settings_, &failure)) {
        showError(this, failure.text, failure.details);
        return false;
    }
    // Named in the record from the start, so that a kill leaves it to be
    // finished at the next start.
    keepRecord();
    Timer_->start();
    return true;
}

void ControlForm::stopRecording(const QString& abortError)
{
    // A second stop, such as the button and an abort both arriving, does nothing.
    if (!isRecording())
        return;
    btnCapture->setProperty("Tag", 0);
    SetViewStatus(false);
    Timer_->stop();
    bool failed = false;
    Recording::Message failure;
    // end returns the finished file, or "" when nothing was kept; failed and failure report a
    // problem.
    const std::string file = recording_.end(abortError, &failed, &failure);
    btnCapture->setToolTip(caption(u"녹화"));
    NonCaptureUpdate();
    // A kept file joins the strip, which writes the record. With no file, the record is written
    // anyway so it stops naming the recording.
    if (!file.empty())
        addToStrip(file);
    else
        keepRecord();
    // A kept file is still listed after a failure, but no mail is sent; mail goes out only after a
    // recording that ended without failure.
    if (failed) {
        mailAfterRecording_ = false;
        showError(this, failure.text, failure.details);
        return;
    }
    if (mailAfterRecording_) {
        mailAfterRecording_ = false;
        SendMail("Video Mail", file);
    }
}

void ControlForm::TimerTimer()
{
    if (!session_->recording() || !view_)
        return;
    // The time is shown as h:m:s:ms without padding, with hours wrapping at 24: 3,723,045 ms gives
    // "(Record : 1:2:3:45)".
    const qint64 ms = std::max<qint64>(0, session_->recordPosition());
    const qint64 h = (ms / 3600000) % 24, m = (ms / 60000) % 60, s = (ms / 1000) % 60, z = ms % 1000;
    view_->setStatusText(QString::asprintf("(Record : %d:%d:%d:%d)", int(h), int(m), int(s), int(z)));
}

// ---------------------------------------------------------------------------
// Snapshots

void ControlForm::actSnapShotExecute()
{
    // Both the chosen device and the session's own device have to be set.
    if (settings_.videoDevice < 0 || session_->videoDevice() < 0) {
        showError(this, caption(u"비디오 장치가 없어 정지영상을 찍을 수 없습니다."));
        return;
    }
    const QImage frame = session_->grabFrame();
    if (frame.isNull()) {
        showError(this, caption(u"카메라에서 받은 영상이 없어 정지영상을 찍을 수 없습니다."));
        return;
    }
    if (!foldersReady(settings_.snapFolder))
        return;
    std::string path;
    // The file is created and locked now, on this thread, so its number is taken before the worker
    // writes to it.
    const int fd = createNextFreeFile(settings_.snapFolder, "img", "jpg", &path);
    if (fd < 0) {
        // errno is saved at once, before building the message can change it.
        const int err = errno;
        showError(this, caption(u"정지영상을 저장하지 못했습니다."),
                  qs(settings_.snapFolder + ": " +
                     systemFailure(err, "cannot create a snapshot in " + settings_.snapFolder)));
        return;
    }
    // Encoding and writing happen on a worker; the file joins the strip when
    // it is complete.
    jobs_->start([this, frame, fd, path] {
        // The worker uses this form, and teardown waits for the pool, so the form outlives the
        // job.
        std::string error;
        const bool ok = writeSnapshot(frame, fd, &error);
        // The result comes back as a queued call on the form's thread. A failed write removes the
        // partial file rather than listing it.
        QMetaObject::invokeMethod(
            this,
            [this, ok, path, error] {
                if (ok) {
                    addToStrip(path);
                } else {
                    ::unlink(path.c_str());
                    // Once the program ends nobody reads a message.
                    if (!tornDown_)
                        showError(this, caption(u"정지영상을 저장하지 못했습니다."), qs(path + ": " + error));
                }
            },
            Qt::QueuedConnection);
    });
}

void ControlForm::waitForSnapshots()
{
    // Once the worker ends, its queued results are delivered, so a finished snapshot is in the
    // strip when this returns.
    jobs_->waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

// ---------------------------------------------------------------------------
// The strip

void ControlForm::addToStrip(const std::string& path)
{
    // The record is written before the repaint, and the strip is opened so the new file can be
    // seen.
    strip_.add(path);
    keepRecord();
    RepaintStrip();
    SetExpanded(true);
}

void ControlForm::RepaintStrip()
{
    for (ThumbBox* b : BmpView)
        b->update();
}

void ControlForm::BmpViewPaint(ThumbBox* box, QPainter& p)
{
    // The index is -1 for a box beyond the strip's items; such a box is painted white with no
    // label.
    const int i = strip_.indexOfBox(box->tag());
    QLabel* label = lblBmp[box->tag()];
    const QRect r = box->rect();
    if (i >= 0) {
        StripItem& it = strip_.item(i);
        // The label is set while painting, so it follows whichever item the box shows.
        label->setText(qs(fileNameOf(it.path)));
        label->show();
        const QString ext = QFileInfo(qs(it.path)).suffix().trimmed().toUpper();
        // Anything but .avi, in any case, is treated as a picture.
        if (ext != "AVI") {
            // The picture is loaded and scaled to the box once per item, ignoring its aspect
            // ratio; thumbnailTried keeps a failed load from being retried.
            if (!it.thumbnailTried) {
                it.thumbnailTried = true;
                const QImage img(qs(it.path));
                // A picture that cannot be read gets a stand-in once, not an
                // error on every paint.
                it.thumbnail = img.isNull() ? placeholder(r.size())
                                            : img.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            p.drawImage(r, it.thumbnail);
        } else {
            // The AVI icon becomes fully transparent wherever it has the shape colour, and is
            // centred in the box; this conversion is redone on each paint.
            QImage icon = imgAVI.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < icon.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(icon.scanLine(y));
                for (int x = 0; x < icon.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == kShapeTransparent)
                        row[x] = 0;
            }
            p.drawImage(QPoint((r.width() - icon.width()) / 2, (r.height() - icon.height()) / 2), icon);
        }
    } else {
        label->hide();
        p.fillRect(r, Qt::white);
    }
    p.setBrush(Qt::NoBrush);
    // The selected item gets a 3-pixel blue frame inset by one pixel; every other box gets a
    // 1-pixel grey border.
    if (i >= 0 && i == strip_.selected()) {
        p.setPen(QPen(QColor(0, 0, 255), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    } else {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void ControlForm::BmpViewMouseDown(ThumbBox* box, bool doubleClick)
{
    // A click on an empty box changes nothing. A double click also opens the selected file with
    // the launcher.
    if (!strip_.selectBox(box->tag()))
        return;
    RepaintStrip();
    if (doubleClick)
        launcher_->open(strip_.item(strip_.selected()).path);
}

void ControlForm::actPrevBmpExecute()
{
    // previous reports nothing back, so the strip is repainted every time; next repaints only when
    // the selection moved.
    if (strip_.empty())
        return;
    strip_.previous();
    RepaintStrip();
}

void ControlForm::actNextBmpExecute()
{
    if (strip_.next())
        RepaintStrip();
}

void ControlForm::actBmpDeleteExecute()
{
    // With nothing deleted, nothing is written.
    if (!strip_.deleteSelected())
        return;
    keepRecord();
    RepaintStrip();
}

void ControlForm::actBmpClearExecute()
{
    // The record is written even when the strip was already empty.
    strip_.deleteAll();
    keepRecord();
    RepaintStrip();
}

void ControlForm::actBmpEditExecute()
{
    if (strip_.hasSelection())
        launcher_->edit(strip_.item(strip_.selected()).path);
}

QString ControlForm::saveStartFolder(bool picture) const
{
    // Uses the last folder saved into while it is still usable, else the user's Pictures or Movies
    // folder, else the home folder.
    if (!lastSaveFolder_.isEmpty() && folderUsable(lastSaveFolder_.toStdString()))
        return lastSaveFolder_;
    const QString own = QStandardPaths::writableLocation(picture ? QStandardPaths::PicturesLocation
                                                                 : QStandardPaths::MoviesLocation);
    if (!own.isEmpty() && folderUsable(own.toStdString()))
        return own;
    return QDir::homePath();
}

void ControlForm::actSaveSelectExecute()
{
    // Only one copy run at a time.
    if (strip_.empty() || saves_.running())
        return;
    // Without a selection the AVI filter is offered, but nothing is saved afterwards.
    const bool jpg = strip_.hasSelection() &&
                     QFileInfo(qs(strip_.item(strip_.selected()).path)).suffix().toLower() == "jpg";
    const QString filter = jpg ? "Jpg Files (*.jpg)" : "Avi Files (*.avi)";
    const QString name = askSaveName(caption(u"다른이름으로 저장"), filter, jpg ? "jpg" : "avi");
    // The selection is checked again after the dialog, because the strip may have changed while
    // the dialog ran events.
    if (name.isEmpty() || !strip_.hasSelection())
        return;
    const StripItem& it = strip_.item(strip_.selected());
    // A listed file that is gone from disk is not saved, and nothing is said.
    if (!fileExists(it.path))
        return;
    lastSaveFolder_ = QFileInfo(name).absolutePath();
    // Copies from the item to the chosen name, labelled with that name in any message.
    saves_.start({{it.path, name.toStdString(), name}});
}

void ControlForm::actSaveAllExecute()
{
    if (strip_.empty() || saves_.running())
        return;
    const QString folder = askFolder(caption(u"저장위치 선택"));
    if (folder.isEmpty())
        return;
    lastSaveFolder_ = folder;
    // folder + "/" with doubled slashes collapsed: "/home/u/Pics" gives "/home/u/Pics/", to which
    // each file name is added.
    const std::string target = joinPath(folder.toStdString(), "/");
    std::vector<SaveRun::Copy> tasks;
    for (int i = 0; i < strip_.count(); ++i) {
        const StripItem& it = strip_.item(i);
        // Files gone from disk are left out without a message.
        if (!fileExists(it.path))
            continue;
        const std::string name = fileNameOf(it.path);
        tasks.push_back({it.path, target + name, qs(name)});
    }
    saves_.start(std::move(tasks));
}

void ControlForm::copiesDone(const std::vector<SaveRun::Copy>& tasks)
{
    QStringList skipped, failed;
    for (const SaveRun::Copy& t : tasks) {
        switch (t.result) {
        // A copy marks every strip item with that source as saved, which lowers the unsaved count
        // asked about at close.
        case CopyResult::Copied:
            for (int i = 0; i < strip_.count(); ++i)
                if (strip_.item(i).path == t.src)
                    strip_.item(i).saved = true;
            break;
        case CopyResult::TargetExists:
            skipped << t.label;
            break;
        case CopyResult::Failed:
            failed << t.label + ": " + qs(t.error);
            break;
        case CopyResult::Cancelled:
            break;
        }
    }
    // What was saved, and no folder being copied into any more.
    keepRecord();
    // The record is written even after teardown, but no box is shown then.
    if (tornDown_)
        return;
    // On any failure, failed and skipped files are listed together; skipped files alone get their
    // own message; cancelled copies are passed over in silence.
    if (!failed.isEmpty())
        showError(this, caption(u"파일을 저장하지 못했습니다."), (failed + skipped).join('\n'));
    else if (!skipped.isEmpty())
        showError(this, caption(u"같은 이름의 파일이 이미 있어 저장하지 않았습니다."), skipped.join('\n'));
}

void ControlForm::waitForCopies() { saves_.wait(); }

void ControlForm::actSendMailExecute()
{
    if (strip_.hasSelection())
        SendMail("Photo Mail", strip_.item(strip_.selected()).path);
}

void ControlForm::SendMail(const std::string& subject, const std::string& path)
{
    std::string attachment;
    // An empty or missing path sends the mail without an attachment.
    if (fileExists(path)) {
        // The mail program reads the file after this program may have ended
        // and removed its own: it gets a copy of its own.
        attachment = makeMailCopy(path, joinPath(paths_.programFolder, "Mail"));
        // When no copy could be made, no mail is sent.
        if (attachment.empty()) {
            showError(this, caption(u"메일보내기가 실패하였습니다."));
            return;
        }
    }
    // The callback may come after the form is gone. The QPointer makes the error box depend on the
    // form still existing, while the copy is removed either way.
    QPointer<ControlForm> self(this);
    launcher_->mail(subject, attachment, [self, attachment](bool ok) {
        if (ok)
            return;
        // Nobody reads a copy of a mail that was not sent; the others stay
        // for the mail program a while (removed at a later start).
        if (!attachment.empty())
            removeMailCopy(attachment);
        if (self)
            showError(self, caption(u"메일보내기가 실패하였습니다."));
    });
}

// ---------------------------------------------------------------------------
// Dialogs

int ControlForm::runDialog(QDialog& d) { return execDialog ? execDialog(d) : d.exec(); }

void ControlForm::actCompressExecute()
{
    DlgCompress dlg(this);
    dlg.setCompressors(session_->videoCompressorNames(), settings_.videoCompressor,
                       session_->audioCompressorNames(), settings_.audioCompressor);
    // The chosen compressors are taken only on OK.
    if (runDialog(dlg) == QDialog::Accepted) {
        settings_.videoCompressor = dlg.videoResult();
        settings_.audioCompressor = dlg.audioResult();
    }
}

void ControlForm::actSelectDeviceExecute()
{
    DlgSelectDevice dlg(this);
    dlg.setDevices(session_->videoDeviceNames(), settings_.videoDevice, session_->audioDeviceNames(),
                   settings_.audioDevice);
    if (runDialog(dlg) != QDialog::Accepted)
        return;
    const int v = dlg.videoIndex();
    const int a = dlg.audioIndex();
    // A device counts as the same only when its index is unchanged and valid.
    const bool sameVideo = v == settings_.videoDevice && v >= 0;
    const bool sameAudio = a == settings_.audioDevice && a >= 0;
    // The sound format is read before reselecting, so it can be given back to the same microphone.
    const int soundFormat = session_->audioFormat();
    // When either device changes, both indices go to -1 while the new devices are selected.
    if (!sameAudio || !sameVideo) {
        settings_.videoDevice = -1;
        settings_.audioDevice = -1;
    }
    // The same camera keeps its picture format, the same microphone its
    // sound format.
    settings_.videoDevice = SelectVideoDevice(v, sameVideo ? qs(settings_.videoFormat) : QString());
    settings_.audioDevice = SelectAudioDevice(a);
    if (sameAudio && settings_.audioDevice >= 0 && soundFormat >= 0)
        session_->setAudioFormat(soundFormat);
    SetPreview(true);
}

void ControlForm::actFolderConfigExecute()
{
    DlgSaveFolder dlg(this);
    dlg.setFolders(qs(settings_.videoFolder), qs(settings_.snapFolder));
    if (runDialog(dlg) != QDialog::Accepted)
        return;
    // A folder the user sets replaces the stored one.
    const auto take = [](const QString& chosen, std::string& folder, std::string& stored) {
        if (chosen.toStdString() == folder)
            return;
        folder = chosen.toStdString();
        stored.clear();
    };
    take(dlg.videoFolder(), settings_.videoFolder, storedVideoFolder_);
    take(dlg.snapshotFolder(), settings_.snapFolder, storedSnapFolder_);
}

void ControlForm::actVideoFilterExecute()
{
    if (settings_.videoDevice < 0)
        return;
    // A device without controls gets a note instead of an empty dialog.
    if (session_->videoControls().empty()) {
        showNote(this, caption(u"이 장치에는 설정할 항목이 없습니다."));
        return;
    }
    DlgVideoControls dlg(session_.get(), this);
    runDialog(dlg);
}

void ControlForm::actVideoPinExecute()
{
    // The device is selected again, with its current format carried through keptFormat_;
    // reselecting_ keeps the windows where they are meanwhile.
    reselecting_ = true;
    keptFormat_ = GetFormatText();
    SelectVideoDevice(settings_.videoDevice, {});
    reselecting_ = false;
    if (settings_.videoDevice < 0 || session_->videoDevice() < 0)
        return;
    // The preview stays off while the list is open. The current format is preselected, or -1 when
    // it is not in the list.
    SetPreview(false);
    const QStringList formats = session_->formatTexts();
    DlgChooseFormat dlg(caption(u"비디오 해상도"), formats, int(formats.indexOf(session_->formatText())), this);
    // Only a format that is accepted and applied is stored and resizes the windows; the preview
    // restarts in every case.
    if (runDialog(dlg) == QDialog::Accepted && dlg.chosen() >= 0 &&
        session_->setFormatByText(formats[dlg.chosen()])) {
        const QSize s = GetVideoSize();
        const bool full = SizeViewForVideo(s.width(), s.height());
        settings_.videoFormat = GetFormatText().toStdString();
        if (full)
            PlaceBottomRight();
        else
            PlaceWindowsCentred();
    }
    SetPreview(true);
}

void ControlForm::actAudioFilterExecute()
{
    // Sound inputs offer no settings of their own here; their levels belong
    // to the desktop's mixer.
    showNote(this, caption(u"이 장치에는 설정할 항목이 없습니다."));
}

void ControlForm::actAudioFormatExecute()
{
    if (settings_.audioDevice < 0)
        return;
    // The list index is the format number given to setAudioFormat.
    DlgChooseFormat dlg(caption(u"오디오 형식"), session_->audioFormatTexts(), session_->audioFormat(), this);
    if (runDialog(dlg) == QDialog::Accepted && dlg.chosen() >= 0)
        session_->setAudioFormat(dlg.chosen());
}

// ---------------------------------------------------------------------------
// Window

void ControlForm::mousePressEvent(QMouseEvent* e)
{
    // The bare background drags the window; buttons, boxes and labels do not.
    if (e->button() != Qt::LeftButton || childAt(e->position().toPoint()) != imgBack) {
        QWidget::mousePressEvent(e);
        return;
    }
    mover_.begin(e);
}

void ControlForm::mouseMoveEvent(QMouseEvent* e)
{
    // Moves the window only during a drag begun on the background; other moves go to the base
    // class.
    if (!mover_.follow(e))
        QWidget::mouseMoveEvent(e);
}

void ControlForm::mouseReleaseEvent(QMouseEvent* e)
{
    mover_.end();
    QWidget::mouseReleaseEvent(e);
}

void ControlForm::closeEvent(QCloseEvent* e)
{
    // Everything in the strip is removed at the end; say so when some of it
    // was never saved.
    const int unsaved = strip_.unsavedCount() + (isRecording() ? 1 : 0);
    // A recording under way counts as one more file: two unsaved snapshots while recording give 3.
    // At a session end no one is asked.
    if (unsaved > 0 && !endingSession_ &&
        !askYesNo(this, caption(u"저장하지 않은 파일이 ") + QString::number(unsaved) +
                            caption(u"개 있습니다. 종료하면 이 파일들은 삭제됩니다. 종료하시겠습니까?"))) {
        e->ignore();
        return;
    }
    // Once accepted, teardown removes the run's files.
    e->accept();
    teardown();
}

bool ControlForm::WriteSettings()
{
    // Folders that were replaced only for this run are written as they were stored.
    CaptureSettings out = settings_;
    if (!storedVideoFolder_.empty())
        out.videoFolder = storedVideoFolder_;
    if (!storedSnapFolder_.empty())
        out.snapFolder = storedSnapFolder_;
    return writeSettings(paths_.settingsPath, out);
}

void ControlForm::teardown()
{
    // Runs once; later calls from a close or the destructor return here.
    if (tornDown_)
        return;
    tornDown_ = true;
    Timer_->stop();
    // A recording under way is finished first.
    bool failed = false;
    Recording::Message ignored;
    // The recording is ended without an error text, and its file is handled below together with
    // the strip.
    const std::string recorded = recording_.end({}, &failed, &ignored);
    // The recording flag is lowered, so a close afterwards does not count a recording.
    btnCapture->setProperty("Tag", 0);
    // Snapshot jobs and copies finish, and their queued results are delivered, before any file is
    // kept or removed, so a snapshot that completes now is treated like the rest.
    jobs_->waitForDone();
    saves_.stop();
    saves_.wait();
    QCoreApplication::sendPostedEvents(this);
    // The devices are released, and the preview window is emptied and hidden.
    session_->setPreview(false);
    session_->selectVideoDevice(-1);
    session_->selectAudioDevice(-1);
    if (view_) {
        view_->videoWindow()->clearFrame();
        view_->hide();
    }
    if (endingSession_) {
        // Nobody could be asked: every file stays, named in the record for
        // the next start.
        if (!recorded.empty())
            strip_.add(recorded);
        // The record is closed, not removed, so the next start lists these files again.
        keepRecord();
        record_.close();
    } else {
        // The files of this run go; only saved copies stay.
        if (!recorded.empty())
            ::unlink(recorded.c_str());
        // With the files deleted and the record removed, the next start has nothing of this run to
        // list.
        strip_.deleteAll();
        record_.remove();
    }
    // The settings are saved on every teardown.
    WriteSettings();
    clearMask();
}

}  // namespace zib::capture
