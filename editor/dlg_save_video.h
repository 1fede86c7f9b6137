// DlgSaveVideo: the modal dialog in which a movie is produced.
//
// The editor hands it the cuts and the output settings and shows it; once
// shown it starts the production by itself on a worker thread, shows the
// status texts, a progress gauge, a live preview of the written frames and
// the elapsed time, and closes with 1 when the movie is finished, with 2 after
// Cancel (or a close while it runs), and with 3 after a failure that it has
// reported in a message box.
//
// In upload mode (never switched on by the editor) it produces a WMV file in
// the user's private temporary folder, then offers six thumbnails of it and
// sends it to the upload receiver.
#pragma once

#include "controls/frm_base.h"
#include "editor/upload.h"
#include "engine/writer/production.h"
#include "platform/bitmap32.h"
#include "platform/folders.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace zib {

class CutInfo;
class LogoObj;
class ImageButton;

class DlgSaveVideo : public FrmBase {
    Q_OBJECT
public:
    // Besides the base form's ResultOk (1) and ResultCancel (2): a failure
    // that the dialog has reported in a message box.
    static constexpr int ResultFailed = 3;

    explicit DlgSaveVideo(QWidget* parent = nullptr, av::Library& library = av::ffmpegLibrary());
    ~DlgSaveVideo() override;

    // --- set-up, before the dialog is shown ---
    // Appends the cut when it is checked and counts its length.
    void AddCut(CutInfo* cut);
    void SetOutput(int32_t format, int32_t bitRate, int32_t width, int32_t height);
    void setOutputPath(const QString& path) { outputPath_ = path; }
    void setMusicList(const QStringList& files) { musicList_ = files; }
    void setVolumes(float music, float clip);
    void setBorder(const Bitmap32* border) { border_ = border; }
    void setLogo(const LogoObj* logo) { logo_ = logo; }
    void setUploadMode(bool on) { uploadMode_ = on; }
    void setUploadSettings(const UploadSettings& s) { uploadSettings_ = s; }
    // The wait after an upload before the dialog goes on (3 s).
    void setUploadPauseMs(int ms) { uploadPauseMs_ = ms; }

    // --- state and results ---
    const std::vector<CutInfo*>& cuts() const { return cuts_; }
    int64_t movieLength() const { return movieLength_; }
    const QString& outputPath() const { return outputPath_; }
    int32_t format() const { return format_; }
    int32_t bitRate() const { return bitRate_; }
    int32_t frameWidth() const { return width_; }
    int32_t frameHeight() const { return height_; }
    const QStringList& musicList() const { return musicList_; }
    float musicVolume() const { return musicVolume_; }
    float clipVolume() const { return clipVolume_; }
    const Bitmap32* border() const { return border_; }
    const LogoObj* logo() const { return logo_; }
    bool uploadMode() const { return uploadMode_; }
    bool cancelled() const { return cancelled_; }
    bool running() const { return worker_.joinable(); }
    // Why the production failed (for logs; empty otherwise).
    const QString& failure() const { return failure_; }
    // The production's result, once it has ended.
    const ProductionResult& result() const { return result_; }
    // The message to show when the movie is finished: "동영상 제작이 완료
    // 되었습니다.", followed by the names of the files that were left out or
    // cut short and of the balloons left out, when there are any.
    static QString CompletionMessage(const ProductionResult& result);
    QString completionMessage() const { return CompletionMessage(result_); }
    const QString& reply1() const { return reply_[0]; }
    const QString& reply2() const { return reply_[1]; }
    const QString& reply3() const { return reply_[2]; }
    // What the gauge shows.
    const Bitmap32& gauge() const { return gauge_; }
    int64_t gaugePosition() const { return gaugePos_; }
    int64_t gaugeMaximum() const { return gaugeMax_; }
    const Bitmap32& previewBitmap() const { return preview_; }
    // Frames drawn into the preview so far.
    int previewFrames() const { return previewFrames_; }

    // The six times at which upload-mode thumbnails are grabbed.
    static std::array<int64_t, 6> ThumbnailTimes(int64_t movieLength);

    void SetStatus(const QString& text);
    void ShowElapsed();

signals:
    // Every status text, in order (after the label shows it).
    void statusChanged(const QString& text);
    // The production has ended (before the dialog closes).
    void productionFinished(int result);

public slots:
    void btnCancelClick();
    void btnUploadClick();
    void btnCloseClick() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void WMStartMake();
    void RunMake();
    void productionEnded(const ProductionResult& result, const std::vector<QImage>& thumbs);
    void MakeThumbnails(const std::vector<QImage>& thumbs);
    void imgThumbClick(int tag);
    void paintGauge(int64_t position, int64_t maximum);
    void applyLive();
    void UploadVideo(const QString& path, const QImage& thumbnail);
    void uploadEnded(bool ok);
    void HTTPWorkBegin(qint64 maximum);
    void HTTPWork(qint64 count);
    void HTTPWorkEnd();
    void joinWorker();

    av::Library& library_;

    // Set-up.
    std::vector<CutInfo*> cuts_;  // not owned
    QString outputPath_;
    int32_t format_ = 0, bitRate_ = 0, width_ = 0, height_ = 0;
    float musicVolume_ = 1.0f, clipVolume_ = 1.0f;
    QStringList musicList_;
    const Bitmap32* border_ = nullptr;
    const LogoObj* logo_ = nullptr;
    bool uploadMode_ = true;
    std::optional<UploadSettings> uploadSettings_;  // read from the settings file when unset
    int uploadPauseMs_ = 3000;

    // Run.
    bool firstShow_ = true;
    bool cancelled_ = false;
    bool closeWhenDone_ = false;
    QElapsedTimer started_;
    int64_t movieLength_ = 0;
    QString failure_;
    ProductionResult result_;
    std::array<QString, 3> reply_;
    TempFileGuard uploadFile_;  // the movie made for the upload

    std::unique_ptr<Production> production_;
    std::thread worker_;
    std::atomic<bool> previewOn_{true};

    // What the worker hands to the user-interface thread; the latest state
    // wins, so a slow screen never holds up the production.
    struct Live {
        int64_t position = 0, total = 0;
        bool haveProgress = false;
        bool frameRendered = false;
        QImage preview;
    };
    std::mutex liveMutex_;
    Live live_;
    std::atomic<bool> livePending_{false};

    // Gauge and preview pictures.
    Bitmap32 gauge_;
    int64_t gaugePos_ = 0, gaugeMax_ = 0;
    Bitmap32 preview_;
    int previewFrames_ = 0;

    // Upload.
    std::unique_ptr<MultiPartFormData> uploadBody_;
    Uploader* uploader_ = nullptr;
    qint64 uploadMax_ = 0, uploadPos_ = 0, uploadStartMs_ = 0;

    // Controls.
    QLabel* Label2_;
    QLabel* lblInfo_;
    QLabel* lblTime_;
    QWidget* pboxGauge_;
    QCheckBox* cbPreview_;
    QWidget* pnlView_;
    QWidget* ImgView_;
    QWidget* pnlThumb_;
    QLabel* lblThumbTitle_;
    std::array<QLabel*, 6> imgThumb_{};
    std::array<QRadioButton*, 6> rbThumb_{};
    std::array<QImage, 6> thumbs_;
    QWidget* pnlNotice_;
    QLabel* Label3_;
    QLabel* Label4_;
    QLabel* Label6_;
    ImageButton* btnCancel_;
    ImageButton* btnUpload_;
};

}  // namespace zib
