// ControlForm: the capture program's main window.  A borderless tool bar that
// stays on top, shaped by its background picture, with the record, snapshot,
// edit, mail and settings buttons; it unfolds into the thumbnail strip of the
// files made in this run, and owns the preview window.
//
// The window drives a CaptureSession (the devices, preview and recording)
// and hands files to the user's programs through a Launcher; both are given
// to it, so that tests can put in fakes.
#pragma once

#include "capture/session/capture_session.h"
#include "capture/capture_settings.h"
#include "capture/file_copy.h"
#include "capture/launcher.h"
#include "capture/leftover_recordings.h"
#include "capture/recording.h"
#include "capture/save_run.h"
#include "capture/strip_list.h"
#include "capture/strip_record.h"
#include "controls/window_mover.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <time.h>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QThreadPool;
class QTimer;

namespace zib {
class ImageButton;
}

namespace zib::capture {

class ViewForm;
class ControlForm;

// One of the four thumbnail boxes.
class ThumbBox : public QWidget {
    Q_OBJECT
public:
    ThumbBox(ControlForm* form, int tag, QWidget* parent);
    int tag() const { return tag_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    ControlForm* form_;
    int tag_;
};

// A picture that acts on a click (the strip's paging arrows), once for a
// double click.
class ClickPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

struct ControlFormPaths {
    std::string programFolder;  // ends in "/"; default "Video" and "Image" lie here
    std::string settingsPath;   // QMINI.INI
    // The program's own folder and settings file of this user.
    static ControlFormPaths defaults();
};

class ControlForm : public QWidget {
    Q_OBJECT
public:
    // Heights of the folded tool bar and of the unfolded bar with its strip.
    static constexpr int kBarHeight = 64;

    ControlForm(std::unique_ptr<CaptureSession> session, std::unique_ptr<Launcher> launcher,
                ControlFormPaths paths = ControlFormPaths::defaults(), QWidget* parent = nullptr);
    ~ControlForm() override;

    // What tests and the pictures need to see.
    CaptureSession* session() const { return session_.get(); }
    ViewForm* view() const { return view_; }
    const CaptureSettings& settings() const { return settings_; }
    CaptureSettings& settings() { return settings_; }
    StripList& strip() { return strip_; }
    const QStringList& videoDeviceNames() const { return videoDeviceNames_; }
    const QStringList& audioDeviceNames() const { return audioDeviceNames_; }
    bool isRecording() const;
    bool isExpanded() const;
    const std::string& recordingFile() const { return recording_.file(); }
    bool mailAfterRecording() const { return mailAfterRecording_; }
    const ControlFormPaths& paths() const { return paths_; }
    QTimer* recordTimer() const { return Timer_; }
    QMenu* menu(const char* name) const;

    // Hooks for the modal parts, replaced by tests: running a dialog, and the
    // file and folder choosers of the save commands (empty: cancelled).  The
    // file chooser opens in the folder last saved to, else in the user's
    // videos or pictures folder, and runs through execDialog.
    std::function<int(QDialog&)> execDialog;
    std::function<QString(const QString& title, const QString& filter, const QString& suffix)> askSaveName;
    std::function<QString(const QString& title)> askFolder;
    // Copies one file for the save commands; runs on a worker thread and
    // tells its part to the notice, which names it in the strip's record.
    SaveRun::CopyFunction copyFile = copyFileNoReplace;

    // Waits until every snapshot being written has joined the strip.
    void waitForSnapshots();
    // Waits until the running save has ended and told its result.
    void waitForCopies();
    // The progress window of a running save (null when none runs).
    QProgressDialog* copyProgress() const { return saves_.progress(); }

    // Controls (named as the form names them).
    QLabel* imgBack;
    QWidget* shpNormal;
    ImageButton* btnCapture;
    ImageButton* btnSnapShot;
    ImageButton* btnEditImg;
    ImageButton* btnMail;
    ImageButton* btnConfig;
    ImageButton* btnMinimize;
    ImageButton* btnClose;
    ImageButton* btnExpand;
    ThumbBox* BmpView[kStripBoxes];
    QLabel* lblBmp[kStripBoxes];
    QImage imgAVI;
    ClickPicture* imgPrev;
    ClickPicture* imgNext;
    ImageButton* btnDelete;
    ImageButton* btnDeleteAll;
    ImageButton* btnSaveMenu;

    QAction* actUseAudio;
    QAction* actAudioFormat;
    QAction* actVideoFilter;
    QAction* actVideoPin;
    QAction* actAudioFilter;
    QAction* actCompress;
    QAction* actFolderConfig;
    QAction* actSelectDevice;
    QAction* actCapAndMail;
    QAction* actSendMail;
    QAction* actSaveSelect;
    QAction* actSaveAll;
    QAction* actMinimize;
    QAction* actClose;
    QAction* actSnapShot;
    QAction* actPrevBmp;
    QAction* actNextBmp;
    QAction* actCaptureStart;
    QAction* actCaptureStop;
    QAction* actBmpDelete;
    QAction* actBmpClear;
    QAction* actExpand;
    QAction* actBmpEdit;

public slots:
    void btnCaptureClick();
    void actCapAndMailExecute();
    void actSnapShotExecute();
    void actPrevBmpExecute();
    void actNextBmpExecute();
    void actBmpDeleteExecute();
    void actBmpClearExecute();
    void actBmpEditExecute();
    void actSaveSelectExecute();
    void actSaveAllExecute();
    void actSendMailExecute();
    void actExpandExecute();
    void actMinimizeExecute();
    void actCloseExecute();
    // The desktop asks the program to end (a log-out, SIGTERM): it closes
    // without asking anything.  A recording is stopped and finished, every
    // file of the strip stays on disk and is listed again at the next start,
    // the settings are written; then the application quits.
    void endSession();
    void actCompressExecute();
    void actSelectDeviceExecute();
    void actFolderConfigExecute();
    void actVideoFilterExecute();
    void actVideoPinExecute();
    void actAudioFilterExecute();
    void actAudioFormatExecute();
    void TimerTimer();

public:
    // The strip's part of the window (used by the boxes).
    void BmpViewPaint(ThumbBox* box, QPainter& p);
    void BmpViewMouseDown(ThumbBox* box, bool doubleClick);
    void RepaintStrip();
    // Adds a made file to the strip: shows it, selects it, unfolds the strip.
    void addToStrip(const std::string& path);
    void SetExpanded(bool expanded);
    void SendMail(const std::string& subject, const std::string& path);

    // Placement of the two windows (the screen size comes from screenSize()).
    void PlaceBottomRight();
    void PlaceWindowsCentred();
    bool SizeViewForVideo(int w, int h);
    void SetViewStatus(bool recording);

    // The settings file as it stands now (written at the end too).
    bool WriteSettings();

protected:
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void createControls();
    void createActions();
    void SetCaptions();
    void UpdateRegion();
    void NonCaptureUpdate();
    bool EnumerateDevices(const QString& name);
    int SelectVideoDevice(int index, const QString& formatText);
    int SelectAudioDevice(int index);
    void SetPreview(bool on);
    QSize GetVideoSize();
    QString GetFormatText();
    bool startRecording();
    void stopRecording(const QString& abortError);
    void popupUnder(QMenu* menu, QWidget* button);
    void teardown();
    void restoreStrip();
    void showStartNotes();
    // Writes the strip and the recording under way into the strip's record.
    void keepRecord();
    int runDialog(QDialog& d);
    void onFrameReady();
    bool foldersReady(const std::string& folder);
    QString saveStartFolder(bool picture) const;
    void copiesDone(const std::vector<SaveRun::Copy>& copies);

    std::unique_ptr<CaptureSession> session_;
    std::unique_ptr<Launcher> launcher_;
    ControlFormPaths paths_;
    Recording recording_;
    StripRecord record_;
    RestoreNote startNote_;
    struct timespec started_;  // when this run began
    SaveRun saves_;
    CaptureSettings settings_;
    ViewForm* view_ = nullptr;
    QMenu* menuConfig_;
    QMenu* menuMail_;
    QMenu* mnuSaveAs_;
    QTimer* Timer_;
    QThreadPool* jobs_;
    StripList strip_;
    QStringList videoDeviceNames_;
    QStringList audioDeviceNames_;
    QString keptFormat_;
    bool reselecting_ = false;
    bool mailAfterRecording_ = false;
    bool tornDown_ = false;
    bool endingSession_ = false;
    // Folders as stored in the settings when this run had to use the default
    // in their place (a drive not plugged in): written back unchanged.
    std::string storedVideoFolder_, storedSnapFolder_;
    QString lastSaveFolder_;
    WindowMover mover_{this};
};

}  // namespace zib::capture
