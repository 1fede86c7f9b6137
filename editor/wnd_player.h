// WndPlayer: the preview player that the editor window docks.
//
// It plays one video file, shows the play position and a marked range on a
// gauge with three draggable markers, steps back and forward by 10 seconds
// inside the range, loops the playback inside the range, lets the user type
// the range exactly (DlgTimeRange), and on the cut command asks its owner,
// through the cutRequested signal, to turn the range into a cut of the
// basket.  The owner handles the signal at once (a direct connection) and
// may read the file name and the range and call GrabFrame meanwhile.
//
// Times are media times (100 ns) of the open file, as zibav counts them, so
// the range read here is the range that production cuts.
//
// The player is a plain borderless widget that its owner places and sizes.
#pragma once

#include "av/playback.h"
#include "platform/bitmap32.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;

namespace zib {

class ImageButton;

class WndPlayer : public QWidget {
    Q_OBJECT
public:
    // Plays through `playback`, or through av::makePlayback() when none is
    // given.
    explicit WndPlayer(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr);
    ~WndPlayer() override;

    // ---- what the editor window calls ----
    // Opens a file and plays it; start and end -1 mean the whole file.  A
    // file that cannot be played shows the codec message and leaves the
    // player empty; returns whether it opened.
    bool OpenFile(const QString& fileName, int64_t start = -1, int64_t end = -1);
    // Stops, closes the file and hides the picture.
    void StopFile();
    void Pause();
    void Play();
    QString GetFileName() const { return fileName_; }
    int64_t GetRangeStart() const { return rangeStart_; }
    int64_t GetRangeEnd() const { return rangeEnd_; }
    // Copies the current frame; false when there is none.
    bool GrabFrame(Bitmap32& out) const;

    // ---- state, for the editor and for tests ----
    av::Playback& playback() const { return *core_; }
    bool active() const { return core_->isOpen(); }
    bool playing() const { return playing_; }
    int dragTag() const { return dragTag_; }
    int blinkPhase() const { return blinkPhase_; }
    QTimer& positionTimer() { return timer_; }
    QTimer& blinkTimer() { return btnTimer_; }
    int64_t duration() const { return duration_; }

    // Gauge mapping: time -> gauge pixel, player pixel -> time.
    int PosToX(int64_t t) const;
    int64_t XToPos(int x) const;

    // The controls by their names (tests and the editor find them by
    // objectName too).
    QWidget* gauge() const { return pboxGauge_; }
    QLabel* imgProgress() const { return imgProgress_; }
    QLabel* imgLeftRange() const { return imgLeftRange_; }
    QLabel* imgRightRange() const { return imgRightRange_; }
    ImageButton* btnCut() const { return btnCut_; }

signals:
    // The user cut the marked range; sent only while a file is open, after
    // the player was paused and put at the range start.
    void cutRequested(zib::WndPlayer* player);

public slots:
    void actPlayExecute();
    void actPauseExecute();
    void actBackExecute();
    void actFFExecute();
    void actSetRangeStartExecute();
    void actSetRangeEndExecute();
    void actCutExecute();
    void btnInitClick();
    void ImageButton6Click();
    void TimerTimer();
    void btnTimerTimer();

    // As narrow as the player goes with no control over another.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void layoutControls();
    void CloseFile();
    void SetPosition(int64_t t);
    void playingNow();
    void ReadDuration();
    void LayoutMarkers();
    void MoveProgress(int64_t t);
    void ShowRangeTime();
    void setCutPicture(bool blink);
    int gaugeLeft() const;
    int gaugeTop() const;
    int gaugeWidth() const;
    int64_t currentPosition() const;
    void markerDown(QLabel* marker);
    void markerMove(QLabel* marker, const QPoint& playerPos);
    void markerUp(QLabel* marker);

    std::unique_ptr<av::Playback> core_;
    QString fileName_;
    int64_t rangeStart_ = -1, rangeEnd_ = -1;
    int64_t duration_ = 0;
    bool playing_ = false;
    bool wasPlaying_ = false;
    int dragTag_ = 0;
    int blinkPhase_ = 0;
    QImage imgCut1_, imgCut2_;

    QWidget* shpBack_;
    QWidget* pnlBack_;
    QLabel* imgLogo_;
    QWidget* VideoWindow_;
    QWidget* pboxGauge_;
    QLabel* imgProgress_;
    QLabel* imgLeftRange_;
    QLabel* imgRightRange_;
    ImageButton* ImageButton9_;
    ImageButton* ImageButton1_;
    ImageButton* ImageButton2_;
    ImageButton* ImageButton3_;
    ImageButton* ImageButton4_;
    ImageButton* ImageButton5_;
    ImageButton* btnInit_;
    ImageButton* ImageButton6_;
    ImageButton* btnCut_;
    QLabel* lblRangeTimeTitle_;
    QLabel* lblRangeTime_;
    QLabel* lblPlayTime_;
    QTimer timer_;
    QTimer btnTimer_;
};

}  // namespace zib
