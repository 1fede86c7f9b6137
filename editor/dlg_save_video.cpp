/*
 * Runs the movie-production dialog: it lays out fixed-position controls, collects the cuts and
 * output settings, and starts one production on a worker thread once the dialog is first shown.
 * The worker's callbacks write into a shared Live record under liveMutex_, and the livePending_
 * flag collapses many writes into one queued applyLive call on the user-interface thread.
 * previewOn_ is atomic because the check box sets it on the user-interface thread while the worker
 * reads it. When the worker has finished, productionEnded joins it, maps the outcome to result 1,
 * 2 or 3, and either closes or, in upload mode, shows six thumbnails. Upload then builds a
 * multipart body and hands it to an Uploader whose signals drive the gauge and the final
 * uploadEnded.
 */
#include "editor/dlg_save_video.h"

#include "controls/image_button.h"
#include "editor/ui/click.h"
#include "editor/ui/form_helpers.h"
#include "editor/ui/message_box.h"
#include "engine/cut_info.h"
#include "engine/util_common.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <new>
#include <utility>

namespace zib {

namespace {

// Pixel sizes: the body of the form, the preview bitmap drawn in the view panel, and the gauge
// bitmap beside the status label.
constexpr int kBodyWidth = 458;
constexpr int kBodyHeight = 545;
constexpr int kViewWidth = 406;
constexpr int kViewHeight = 270;
constexpr int kGaugeWidth = 341;
constexpr int kGaugeHeight = 7;
const QColor kBackColour(243, 243, 243);
const QColor kViewPanelColour(218, 218, 218);

const char* const kFailedText = "동영상 제작에 실패하였습니다.";
const char* const kCompletedText = "동영상 제작이 완료 되었습니다.";
const char* const kLeftOutText = "다음 파일은 열 수 없거나 화면이 없어 동영상에서 빠졌습니다:";
const char* const kCutShortText = "다음 파일은 읽는 도중 오류가 나서 앞부분만 들어갔습니다:";
const char* const kMusicLeftOutText = "다음 배경음악 파일은 열거나 읽을 수 없어 빠졌습니다:";
const char* const kBalloonsLeftOutText = "다음 말풍선은 그림 파일을 찾을 수 없어 동영상에서 빠졌습니다:";
const char* const kUploadFailedText = "서버전송에 실패하였습니다.";
const char* const kUploadingText = "동영상을 서버로 전송중 입니다...";

// A box that shows a bitmap of ours at its top left: on black (the
// preview), or over whatever lies beneath, by the bitmap's alpha (the gauge,
// which is transparent until it is first painted).
class BitmapBox : public QWidget {
public:
    // Only a reference to the bitmap is kept, so each paint shows whatever the dialog's gauge_ or
    // preview_ holds at that moment; callers call update() after changing it, and the bitmap must
    // outlive the box.
    BitmapBox(QWidget* parent, const Bitmap32& bitmap, bool onBlack) : QWidget(parent), bitmap_(bitmap), onBlack_(onBlack)
    {
        // The paint fills the whole rectangle black before drawing, so Qt need not clear the
        // background first.
        if (onBlack)
            setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (onBlack_)
            p.fillRect(rect(), Qt::black);
        if (!bitmap_.empty())
            p.drawImage(QPoint(0, 0), bitmap_.constView());
    }

private:
    const Bitmap32& bitmap_;
    bool onBlack_;
};

// An empty bitmap gives a null image, which MakeThumbnails shows as a cleared label.
QImage imageOf(const Bitmap32& b) { return b.empty() ? QImage() : b.toImage(); }

// A heading and the files' names below it, each once; nothing without files.
QString fileList(const char* heading, const std::vector<ProductionResult::Omission>& files)
{
    // Names are deduplicated by file name rather than full path, so /a/x.mp4 and /b/x.mp4 are
    // listed once as x.mp4.
    QStringList names;
    for (const auto& f : files) {
        const QString path = QString::fromStdString(f.file);
        QString name = QFileInfo(path).fileName();
        // A path with no file name part, such as one ending in a separator, is listed whole.
        if (name.isEmpty())
            name = path;
        if (!names.contains(name))
            names << name;
    }
    // An empty result lets CompletionMessage and productionEnded skip the whole section, heading
    // included.
    if (names.isEmpty())
        return {};
    QString text = QString::fromUtf8(heading);
    for (const QString& n : names)
        text += QStringLiteral("\n    ") + n;
    return text;
}

// The balloons left out, each with its cut and its picture's file name.
QString balloonList(const std::vector<ProductionResult::MissingBalloon>& balloons)
{
    if (balloons.empty())
        return {};
    QString text = QString::fromUtf8(kBalloonsLeftOutText);
    for (const auto& b : balloons) {
        const QString path = QString::fromStdString(b.contentPath);
        // Both slash kinds count as separators; with none, lastIndexOf gives -1 and mid(0) keeps
        // the whole path, so "C:\pics\b.png" gives "b.png" and "b.png" stays "b.png".
        const QString name = path.mid(path.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
        text += QStringLiteral("\n    %1번째 컷의 말풍선 %2").arg(b.cut).arg(b.balloon);
        if (!name.isEmpty())
            text += QStringLiteral(" (%1)").arg(name);
    }
    return text;
}

}  // namespace

DlgSaveVideo::DlgSaveVideo(QWidget* parent, av::Library& library) : FrmBase(parent), library_(library)
{
    setObjectName("DlgSaveVideo");
    setWindowTitle(QStringLiteral("업로드"));
    setModal(true);
    btnMinimize()->hide();
    setBodySize(kBodyWidth, kBodyHeight);
    buildControls();

    // Clears the placeholder text that buildControls gave the label.
    lblInfo_->clear();
    preview_.setSize(kViewWidth, kViewHeight);
    preview_.clear(0);
    // Nothing shows in the gauge's place until the first progress paints it.
    gauge_.setSize(kGaugeWidth, kGaugeHeight);
    gauge_.clear(0);
    // Records 0 of 0 as the gauge's position and maximum.
    paintGauge(0, 0);
}

DlgSaveVideo::~DlgSaveVideo()
{
    // Cancel comes before the join; otherwise the destructor would block until the whole movie was
    // written.
    if (production_)
        production_->cancel();
    // After the join the worker can no longer touch this object's members.
    joinWorker();
    if (uploader_)
        uploader_->abort();
    // The cuts belong to the editor; only the list goes.
    cuts_.clear();
}

void DlgSaveVideo::buildControls()
{
    QWidget* b = body();
    fillBackground(b, kBackColour);

    Label2_ = makeLabel(b, "Label2", QStringLiteral("상           태 :"), QRect(20, 16, 72, 16));
    lblInfo_ = makeLabel(b, "lblInfo", QStringLiteral("동영상을 제작을 완료 하였습니다..."), QRect(96, 16, 250, 16));
    lblTime_ = makeLabel(b, "lblTime", QStringLiteral("00:00:00"), QRect(300, 16, 137, 16));
    lblTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pboxGauge_ = new BitmapBox(b, gauge_, false);
    pboxGauge_->setObjectName("pboxGauge");
    pboxGauge_->setGeometry(96, 40, kGaugeWidth, kGaugeHeight);

    cbPreview_ = new QCheckBox(QStringLiteral("미리보기"), b);
    cbPreview_->setObjectName("cbPreview");
    cbPreview_->setGeometry(20, 58, 120, 20);
    cbPreview_->setChecked(true);
    // The worker reads previewOn_ in onWritePosition, so the toggle is stored atomically.
    connect(cbPreview_, &QCheckBox::toggled, this, [this](bool on) { previewOn_.store(on); });

    const QRect viewPanel(16, 82, 426, 290);
    pnlView_ = makePanel(b, "pnlView", viewPanel, kViewPanelColour);
    ImgView_ = new BitmapBox(pnlView_, preview_, true);
    ImgView_->setObjectName("ImgView");
    ImgView_->setGeometry(10, 10, kViewWidth, kViewHeight);

    // The thumbnails lie over the preview, their title where the check box is.
    pnlThumb_ = makePanel(b, "pnlThumb", viewPanel, kViewPanelColour);
    pnlThumb_->hide();
    // The title takes the check box's rectangle, and MakeThumbnails hides the box when it shows
    // the title.
    lblThumbTitle_ = makeLabel(b, "lblThumbTitle", QStringLiteral("대표이미지 선택"), cbPreview_->geometry());
    lblThumbTitle_->hide();
    // A three-by-two grid, so for example i = 4 sits at x = 27 + 137 = 164, y = 16 + 138 = 154.
    for (int i = 0; i < 6; ++i) {
        const int x = 27 + (i % 3) * 137;
        const int y = 16 + (i / 3) * 138;
        auto* img = new QLabel(pnlThumb_);
        img->setObjectName(QStringLiteral("imgThumb%1").arg(i + 1));
        img->setGeometry(x, y, 97, 92);
        img->setScaledContents(true);
        img->setStyleSheet(QStringLiteral("background: black;"));
        img->setProperty("tag", i);
        img->setCursor(Qt::PointingHandCursor);
        // Clicking a picture checks the radio button beneath it.
        onClick(img, [this, i] { imgThumbClick(i); });
        imgThumb_[size_t(i)] = img;
        auto* rb = new QRadioButton(pnlThumb_);
        rb->setObjectName(QStringLiteral("rbThumb%1").arg(i + 1));
        // Centred under the 97-pixel-wide picture and just below its 92-pixel height.
        rb->setGeometry(x + 97 / 2 - 8, y + 96, 20, 20);
        rbThumb_[size_t(i)] = rb;
    }
    // The first thumbnail is chosen unless the user picks another.
    rbThumb_[0]->setChecked(true);

    pnlNotice_ = new QLabel(b);
    pnlNotice_->setObjectName("pnlNotice");
    pnlNotice_->setGeometry(16, 384, 426, 72);
    pnlNotice_->setStyleSheet(QStringLiteral("#pnlNotice { background: white; border: 1px solid rgb(200, 200, 200); }"));
    const QColor grey(96, 96, 96);
    Label3_ = makeLabel(pnlNotice_, "Label3",
                    QStringLiteral("동영상의 화면크기, 품질, 용량이 클 수록 편집시간이 많이 소요되고 고성능 PC가"),
                    QRect(10, 8, 410, 16));
    Label4_ = makeLabel(pnlNotice_, "Label4",
                    QStringLiteral(" 필요합니다.  저사양 PC에서는 편집되지 않거나 많은 시간이 소요될 수 있습니다."),
                    QRect(10, 26, 410, 16));
    Label6_ = makeLabel(pnlNotice_, "Label6",
                    QStringLiteral("동영상 촬영원본의 해상도가 높을 수록 편집한 후에도 영상화질이 덜 저하됩니다."),
                    QRect(10, 48, 410, 16));
    for (QLabel* l : {Label3_, Label4_, Label6_}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, grey);
        l->setPalette(p);
    }

    // Cancel lies on top of Upload at the same place.
    btnUpload_ = makePushButton(b, "btnUpload", QStringLiteral("업로드"));
    btnCancel_ = makePushButton(b, "btnCancel", QStringLiteral("취소"));
    // Centred horizontally: (458 minus the button's width) / 2.
    const QPoint at((kBodyWidth - btnCancel_->width()) / 2, 484);
    btnUpload_->move(at);
    btnCancel_->move(at);
    btnUpload_->hide();
    connect(btnCancel_, &ImageButton::clicked, this, &DlgSaveVideo::btnCancelClick);
    connect(btnUpload_, &ImageButton::clicked, this, &DlgSaveVideo::btnUploadClick);
}

// --- set-up -------------------------------------------------------------

void DlgSaveVideo::AddCut(CutInfo* cut)
{
    // Null and unchecked cuts are skipped; a cut passed twice is appended twice, and the length is
    // recomputed over the whole list on every call.
    if (!cut || !cut->checked)
        return;
    cuts_.push_back(cut);
    movieLength_ = Production::MovieLength(cuts_);
}

void DlgSaveVideo::SetOutput(int32_t format, int32_t bitRate, int32_t width, int32_t height)
{
    format_ = format;
    bitRate_ = bitRate;
    width_ = width;
    height_ = height;
}

void DlgSaveVideo::setVolumes(float music, float clip)
{
    musicVolume_ = music;
    clipVolume_ = clip;
}

// Example: a length of 63,456,789 ticks rounds down to T = 63,000,000 and step = 10,000,000,
// giving 100,000, 10M, 20M, 30M, 40M and 49,900,000, so the first and last grabs sit 100,000 ticks
// inside the even marks.
std::array<int64_t, 6> DlgSaveVideo::ThumbnailTimes(int64_t movieLength)
{
    constexpr int64_t kTenth = 1'000'000;  // ticks
    const int64_t T = movieLength / kTenth * kTenth;
    const int64_t step = (T / 6) / kTenth * kTenth;
    std::array<int64_t, 6> times{};
    for (int i = 0; i < 6; ++i)
        times[size_t(i)] = i * step;
    times[0] += 100'000;
    times[5] -= 100'000;
    return times;
}

// --- showing and closing -----------------------------------------------

void DlgSaveVideo::showEvent(QShowEvent* e)
{
    FrmBase::showEvent(e);
    // Only the first show starts the production; later shows do nothing here.
    if (!firstShow_)
        return;
    firstShow_ = false;
    // The production starts once the dialog is on the screen.
    QMetaObject::invokeMethod(this, &DlgSaveVideo::WMStartMake, Qt::QueuedConnection);
}

void DlgSaveVideo::WMStartMake()
{
    // Closed before the start came round: there is nothing to make.
    if (cancelled_ || !isVisible())
        return;
    RunMake();
}

// While the worker runs, Cancel only asks it to stop; productionEnded closes the dialog once the
// cancelled result arrives.
void DlgSaveVideo::btnCloseClick()
{
    if (running()) {
        btnCancelClick();  // the dialog closes with 2 when the run has stopped
        return;
    }
    btnCancelClick();
    done(ResultCancel);
}

void DlgSaveVideo::reject()
{
    // Escape and the window's close button: the same as Cancel.
    btnCloseClick();
}

void DlgSaveVideo::closeEvent(QCloseEvent* e)
{
    if (running()) {
        btnCancelClick();
        // Closing is refused while running, so the dialog cannot be closed while the worker still
        // uses it.
        e->ignore();
        return;
    }
    FrmBase::closeEvent(e);
}

void DlgSaveVideo::btnCancelClick()
{
    // WMStartMake, RunMake and UploadVideo also read this flag, so a cancel that comes before they
    // run stops them.
    cancelled_ = true;
    if (production_)
        production_->cancel();
    if (uploader_)
        uploader_->abort();
}

// --- the production -----------------------------------------------------

void DlgSaveVideo::RunMake()
{
    // production_ stays set once made, so the dialog makes at most one movie.
    if (running() || production_)
        return;
    // The same timer serves both the elapsed time and the upload speed in HTTPWork.
    started_.start();

    ProductionSettings settings;
    int32_t format = format_;
    QString path = outputPath_;
    if (uploadMode_) {
        // The upload receiver takes WMV; the movie goes to a private file.
        format = int32_t(av::Format::Wmv);
        const std::string dir = userTempDir();
        // With no temporary folder the file name, and so the output path, is empty.
        const std::string file =
            dir.empty() ? std::string() : makePrivateTempFile(dir, "__zibvideo__", av::formatExtension(format));
        // The guard holds the temporary movie; productionEnded clears it on cancel or failure,
        // which removes the file.
        uploadFile_.reset(file);
        path = QString::fromStdString(file);
        // Stored so that btnUploadClick later sends this file.
        outputPath_ = path;
    }
    settings.outputPath = path.toStdString();
    settings.format = format;
    settings.width = width_;
    settings.height = height_;
    settings.bitRate = bitRate_;
    for (const QString& m : musicList_)
        settings.musicFiles.push_back(m.toStdString());
    settings.musicVolume = musicVolume_;
    settings.clipVolume = clipVolume_;
    settings.border = border_;
    settings.logo = logo_;

    production_ = std::make_unique<Production>(library_);
    // Passes on a cancel recorded before the production existed.
    if (cancelled_)
        production_->cancel();
    Production& p = *production_;
    // Runs on the worker: the text is copied into a QString and SetStatus is queued onto the
    // user-interface thread.
    p.onStatus = [this](const std::string& text) {
        const QString t = QString::fromStdString(text);
        QMetaObject::invokeMethod(this, [this, t] { SetStatus(t); }, Qt::QueuedConnection);
    };
    auto post = [this] {
        // Only the first callback after applyLive clears the flag queues a call; later ones just
        // overwrite live_, so fifty progress reports before the screen catches up produce one
        // applyLive showing the last one.
        if (!livePending_.exchange(true))
            QMetaObject::invokeMethod(this, &DlgSaveVideo::applyLive, Qt::QueuedConnection);
    };
    p.onProgress = [this, post](int64_t position, int64_t total) {
        {
            std::lock_guard lock(liveMutex_);
            live_.position = position;
            live_.total = total;
            live_.haveProgress = true;
        }
        post();
    };
    p.onFrameRendered = [this, post](WriteManager&, Bitmap32&) {
        {
            std::lock_guard lock(liveMutex_);
            live_.frameRendered = true;
        }
        post();
    };
    // When the preview is off, or the screen has not taken the last frame, the frame is dropped
    // rather than queued.
    p.onWritePosition = [this, post](WriteManager&, Bitmap32& frame, int64_t) {
        if (!previewOn_.load())
            return;
        {
            std::lock_guard lock(liveMutex_);
            if (!live_.preview.isNull())
                return;  // the screen has not taken the last one yet
        }
        // The frame stretched over the view, made here so that the
        // user-interface thread only copies it.
        Bitmap32 view(kViewWidth, kViewHeight, 0);
        view.drawFiltered(view.boundsRect(), frame);
        QImage image = view.toImage();
        {
            std::lock_guard lock(liveMutex_);
            live_.preview = std::move(image);
        }
        post();
    };

    // Copied so the worker does not read these members while the user-interface thread may change
    // them.
    const bool upload = uploadMode_;
    const int64_t length = movieLength_;
    worker_ = std::thread([this, settings, upload, length] {
        ProductionResult result;
        try {
            // run uses cuts_ through this, so the list must not change while the worker runs.
            result = production_->run(cuts_, settings);
        } catch (const std::bad_alloc& e) {
            result.outcome = ProductionResult::Outcome::Failed;
            result.failure = ProductionResult::Failure::Memory;
            result.message = e.what();
        } catch (const std::exception& e) {
            result.outcome = ProductionResult::Outcome::Failed;
            result.failure = ProductionResult::Failure::Other;
            result.message = e.what();
        }
        std::vector<QImage> thumbs;
        // Thumbnails are grabbed on the worker only for a finished, uncancelled upload-mode movie;
        // a failed grab leaves a null image in its slot.
        if (result.ok() && upload && !production_->cancelRequested()) {
            for (int64_t t : ThumbnailTimes(length)) {
                Bitmap32 frame;
                thumbs.push_back(library_.grabFrameAt(result.path, t, frame) ? imageOf(frame) : QImage());
            }
        }
        // The result and the thumbnails travel by copy to the user-interface thread, and this is
        // the worker's last act.
        QMetaObject::invokeMethod(
            this, [this, result, thumbs] { productionEnded(result, thumbs); }, Qt::QueuedConnection);
    });
}

void DlgSaveVideo::joinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void DlgSaveVideo::applyLive()
{
    Live live;
    {
        std::lock_guard lock(liveMutex_);
        // The swap and the flag reset happen under one lock, so a callback arriving afterwards
        // writes into the fresh state and queues a new call.
        live = std::exchange(live_, Live{});
        livePending_.store(false);
    }
    if (live.frameRendered)
        ShowElapsed();
    if (live.haveProgress)
        paintGauge(live.position, live.total);
    // The check box is read again because it may have been cleared after the worker made this
    // frame.
    if (!live.preview.isNull() && previewOn_.load()) {
        preview_ = Bitmap32::fromImage(live.preview);
        ++previewFrames_;
        ImgView_->update();
    }
}

void DlgSaveVideo::productionEnded(const ProductionResult& result, const std::vector<QImage>& thumbs)
{
    // The worker posted this call as its last step, so the join returns at once and running()
    // becomes false.
    joinWorker();
    // Shows any progress or frame still waiting.
    applyLive();
    result_ = result;
    // Any outcome other than Ok or Cancelled counts as a failure.
    const int code = result.outcome == ProductionResult::Outcome::Ok          ? int(ResultOk)
                     : result.outcome == ProductionResult::Outcome::Cancelled ? int(ResultCancel)
                                                                              : ResultFailed;
    // On success the file is kept for the upload.
    if (code != ResultOk)
        uploadFile_.reset({});  // removes the upload movie's private file
    // Listeners hear the code before done() closes the dialog.
    emit productionFinished(code);

    switch (code) {
    case ResultCancel:
        done(ResultCancel);
        return;
    case ResultFailed:
        failure_ = QString::fromStdString(result.message);
        std::fprintf(stderr, "production failed: %s\n", result.message.c_str());
        SetStatus(QString::fromUtf8(kFailedText));
        {
            // Why, in the program's words (the English text is for the log).
            QString text = QString::fromUtf8(kFailedText) + "\n" +
                           QString::fromStdString(ProductionFailureText(result, outputPath_.toStdString()));
            // Only when no picture could be read is the left-out list added to the warning.
            if (result.noPicture) {
                // Nothing could be read: the list says which files to look at.
                const QString files = fileList(kLeftOutText, result.leftOut);
                if (!files.isEmpty())
                    text += "\n\n" + files;
            }
            showWarning(this, text);
        }
        done(ResultFailed);
        return;
    default:
        break;
    }
    // In upload mode the dialog stays open and moves on to thumbnails.
    if (uploadMode_) {
        paintGauge(100, 100);
        MakeThumbnails(thumbs);
        return;
    }
    done(ResultOk);
}

QString DlgSaveVideo::CompletionMessage(const ProductionResult& result)
{
    QString text = QString::fromUtf8(kCompletedText);
    // Sections appear in a fixed order, each only when it is non-empty, separated by a blank line.
    for (const QString& part : {fileList(kLeftOutText, result.leftOut), fileList(kCutShortText, result.cutShort),
                                fileList(kMusicLeftOutText, result.musicLeftOut), balloonList(result.balloonsLeftOut)})
        if (!part.isEmpty())
            text += QStringLiteral("\n\n") + part;
    return text;
}

void DlgSaveVideo::SetStatus(const QString& text)
{
    lblInfo_->setText(text);
    // Repaints at once rather than waiting for the next event loop pass.
    lblInfo_->repaint();
    emit statusChanged(text);
}

void DlgSaveVideo::ShowElapsed()
{
    // Elapsed milliseconds since RunMake, or 0 when the timer never started.
    lblTime_->setText(QString::fromStdString(FormatHMS(int32_t(started_.isValid() ? started_.elapsed() : 0))));
    lblTime_->update();
}

void DlgSaveVideo::paintGauge(int64_t position, int64_t maximum)
{
    gaugePos_ = position;
    gaugeMax_ = maximum;
    // At 0 of 0 (no maximum yet) nothing is painted: the gauge stays as it
    // was, transparent until the first progress.
    PaintGauge(gauge_, gauge_.boundsRect(), position, maximum);
    pboxGauge_->update();
}

// --- thumbnails and upload ---------------------------------------------

void DlgSaveVideo::MakeThumbnails(const std::vector<QImage>& thumbs)
{
    // A missing or null thumbnail leaves its label cleared.
    for (size_t i = 0; i < imgThumb_.size(); ++i) {
        thumbs_[i] = i < thumbs.size() ? thumbs[i] : QImage();
        if (thumbs_[i].isNull())
            imgThumb_[i]->clear();
        else
            imgThumb_[i]->setPixmap(QPixmap::fromImage(thumbs_[i]));
    }
    lblThumbTitle_->show();
    pnlThumb_->show();
    // The thumbnail panel has the same rectangle as the view panel, so it is raised to cover it.
    pnlThumb_->raise();
    btnUpload_->show();
    cbPreview_->hide();
    btnCancel_->hide();
}

void DlgSaveVideo::imgThumbClick(int tag)
{
    // Tags outside 0 to 5 are ignored.
    if (tag >= 0 && tag < 6)
        rbThumb_[size_t(tag)]->setChecked(true);
}

void DlgSaveVideo::btnUploadClick()
{
    // A second click during a transfer is ignored.
    if (uploader_ && uploader_->running())
        return;
    // Clears an earlier cancel, so a retry after a failed upload can go ahead.
    cancelled_ = false;
    btnUpload_->hide();
    btnCancel_->show();
    update();
    QImage thumbnail;
    // The first checked radio button picks the thumbnail; with none checked the thumbnail stays
    // null.
    for (size_t i = 0; i < rbThumb_.size(); ++i)
        if (rbThumb_[i]->isChecked()) {
            thumbnail = thumbs_[i];
            break;
        }
    UploadVideo(outputPath_, thumbnail);
}

void DlgSaveVideo::UploadVideo(const QString& path, const QImage& thumbnail)
{
    // Read once and cached for later retries.
    if (!uploadSettings_)
        uploadSettings_ = UploadSettings::load();
    const UploadSettings& s = *uploadSettings_;
    const QString name = FormatTimestamp();
    const QString suffix = QFileInfo(path).suffix();
    // The dotted suffix, such as ".wmv", or empty for a path without one.
    const QString ext = suffix.isEmpty() ? QString() : "." + suffix;

    auto body = std::make_unique<MultiPartFormData>();
    body->AddFormField("work_kind", s.workKind);
    body->AddFormField("id", s.id);
    body->AddFormField("nickname", s.nickname);
    body->AddFormField("category", s.category);
    body->AddFormField("title", s.title);
    body->AddFormField("size", s.size);
    body->AddFormField("time", s.time);
    body->AddFormField("ext", ext.toLatin1());
    body->AddFormField("private", s.privateFlag);
    const QByteArray jpeg = ThumbnailJpeg(thumbnail);
    body->AddFile("file_thumb", "uploaddirlistview.jpg", QByteArray(), jpeg);
    // The movie is attached only when a JPEG was made and AddFile succeeds; otherwise no upload
    // starts.
    const bool haveMovie = !jpeg.isEmpty() && body->AddFile("file_data", name + ext, QByteArray(), path);

    SetStatus(QString::fromUtf8(kUploadingText));
    // Drops the reply fields from an earlier attempt.
    reply_ = {};
    body->PrepareStreamForDispatch();
    // The body is kept as a member while the transfer runs and is released in uploadEnded.
    uploadBody_ = std::move(body);

    // The uploader and its connections are made only once, so a retry does not connect the signals
    // twice.
    if (!uploader_) {
        uploader_ = new Uploader(s, this);
        connect(uploader_, &Uploader::workBegin, this, &DlgSaveVideo::HTTPWorkBegin);
        connect(uploader_, &Uploader::work, this, &DlgSaveVideo::HTTPWork);
        connect(uploader_, &Uploader::workEnd, this, &DlgSaveVideo::HTTPWorkEnd);
        connect(uploader_, &Uploader::finished, this, [this](bool ok, const QByteArray& reply, const QString& error) {
            UploadReply r;
            if (ok)
                r = ParseUploadReply(reply);
            else
                std::fprintf(stderr, "upload failed: %s\n", qPrintable(error));
            // The reply fields are filled only when the reply parses as ok.
            if (r.ok)
                reply_ = {r.field1, r.field2, r.field3};
            // A short pause, so that the end of the transfer can be seen.
            QTimer::singleShot(uploadPauseMs_, this, [this, ok = r.ok] { uploadEnded(ok); });
        });
    }
    // Every path that fails to start still reaches uploadEnded(false) after the same pause.
    if (!haveMovie || cancelled_ || !uploader_->start(*uploadBody_))
        QTimer::singleShot(uploadPauseMs_, this, [this] { uploadEnded(false); });
}

void DlgSaveVideo::uploadEnded(bool ok)
{
    uploadBody_.reset();
    if (ok) {
        // Only a successful upload closes the dialog.
        done(ResultOk);
        return;
    }
    // On failure the gauge resets and Upload shows again for a retry.
    paintGauge(0, 100);
    btnUpload_->show();
    btnCancel_->hide();
    SetStatus(QString::fromUtf8(kUploadFailedText));
    update();
}

void DlgSaveVideo::HTTPWorkBegin(qint64 maximum)
{
    uploadMax_ = maximum;
    uploadPos_ = 0;
    // Speeds are measured from this point on the same timer that production used.
    uploadStartMs_ = started_.isValid() ? started_.elapsed() : 0;
    paintGauge(0, uploadMax_);
}

void DlgSaveVideo::HTTPWork(qint64 count)
{
    const qint64 now = started_.isValid() ? started_.elapsed() : 0;
    // The count also serves as the gauge position, over the maximum given at the start.
    lblTime_->setText(FormatUploadSpeed(count, now - uploadStartMs_));
    lblTime_->update();
    uploadPos_ = count;
    paintGauge(uploadPos_, uploadMax_);
}

void DlgSaveVideo::HTTPWorkEnd()
{
    uploadPos_ = uploadMax_;
    // Fills the gauge to its maximum when the transfer ends.
    paintGauge(uploadMax_, uploadMax_);
}

}  // namespace zib
