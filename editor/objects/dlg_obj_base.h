// DlgObjBase: the common base of the dialogs that decorate the basket's video
// cuts with timed overlay objects (subtitles, balloons, filters,
// decorations).
//
// It supplies what they share:
//   - the basket's video cuts, stepped through with btnPrev and btnNext;
//   - a preview of the current cut's clip: every frame shown is turned as
//     the cut says and fitted into a bitmap of the output frame size with
//     the writer's own functions (OrientCutPicture, VideoFrame::FitInto),
//     then handed to DrawPreview, where the subclass draws the cut's objects
//     of its kind, exactly as production composes them;
//   - a range gauge under the preview with three markers: the start and end
//     of the current object's span (green, above) and the play position
//     (yellow, below);
//   - zoom buttons, exact span entry (DlgTimeRange) and a span reset.
//
// Everything runs on the user-interface thread: the playback decodes on a
// thread of its own and hands each frame over here, so composing a frame and
// editing an object never overlap, and no lock is needed on the objects.
// Waits for the decoder are bounded.
//
// How a subclass builds on it:
//   1. In its constructor: set the body size (setBodySize), put the preview
//      where the form wants it with arrangePreview(viewRect), and add its own
//      controls to body().
//   2. Override the virtual operations: OpenCut (call the base first, then
//      load the cut's objects of its kind), DrawPreview (draw them onto the
//      bitmap at the time; it is called for every composed frame),
//      SelectObject (call the base, then show the object's settings), and
//      where needed btnPlayClick, btnStopClick, imgRangeMouseUp (call the
//      base) and prepareTimeRange.
//   3. After changing an object, call RenderPreview(true) to compose the
//      shown frame again.
// The editor shows a dialog after SetVideoSize and SetCuts; changes go to the
// cuts at once (there is no copy and no undo).
#pragma once

#include "av/playback.h"
#include "controls/frm_base.h"
#include "platform/bitmap32.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;

namespace zib {

class CutInfo;
class DlgTimeRange;
class FrameObj;
class ImageButton;
class ImageView;

class DlgObjBase : public FrmBase {
    Q_OBJECT
public:
    // Plays through `playback`, or through av::makePlayback() when none is
    // given.
    explicit DlgObjBase(QWidget* parent = nullptr, std::unique_ptr<av::Playback> playback = nullptr);
    ~DlgObjBase() override;

    // ---- set-up by the editor, before showing ----
    // The output frame size: the preview bitmap's size and the pixels of
    // every object rectangle.
    void SetVideoSize(int width, int height);
    // The basket's cuts; the video cuts among them are taken, in order.
    void SetCuts(const std::vector<CutInfo*>& basket);

    // ---- state ----
    const std::vector<CutInfo*>& cuts() const { return cuts_; }
    int cutIndex() const { return cutIndex_; }
    CutInfo* curCut() const { return curCut_; }
    FrameObj* curObject() const { return curObject_; }
    int64_t clipStart() const { return clipStart_; }
    int64_t clipEnd() const { return clipEnd_; }
    int64_t rangeStart() const { return rangeStart_; }
    int64_t rangeEnd() const { return rangeEnd_; }
    // The shortest span a marker drag leaves an object: one frame of the
    // output (1/30 s).
    static constexpr int64_t kShortestSpan = av::kTicksPerSecond / av::kFramesPerSecond;
    bool playing() const { return playing_; }
    bool clipOpen() const { return playback_->isOpen(); }
    double fitScale() const { return fitScale_; }
    int dragTag() const { return dragTag_; }
    int videoWidth() const { return videoWidth_; }
    int videoHeight() const { return videoHeight_; }
    av::Playback& playback() const { return *playback_; }
    // The composed frame (the view's picture, of the output frame size).
    const Bitmap32& previewBitmap() const;
    // Frames composed so far (each a DrawPreview call when objects are drawn).
    int composedFrames() const { return composedFrames_; }
    QTimer& positionTimer() { return timer_; }

    // ---- controls ----
    ImageView* imgView() const { return ImgView_; }
    QWidget* gauge() const { return pboxGauge_; }
    QLabel* imgLeftRange() const { return imgLeftRange_; }
    QLabel* imgProgress() const { return imgProgress_; }
    QLabel* imgRightRange() const { return imgRightRange_; }
    ImageButton* btnPlay() const { return btnPlay_; }
    ImageButton* btnStop() const { return btnStop_; }
    QLabel* lblClipSelect() const { return lblClipSelect_; }
    QLabel* lblresTitle() const { return lblresTitle_; }
    QLabel* lblRes() const { return lblRes_; }

    // ---- operations ----
    // Opens the video cut at index (nothing for an index outside the list).
    void SelectCut(int index);
    void CloseClip();
    void ResetRange();
    void PlaceMarkers();
    void MovePlayMarker(int64_t t);
    // Seeks the clip to t (exact) and composes the frame there.
    void SeekAndGrab(int64_t t);
    // Composes the shown frame again (with the objects when drawObjects).
    void RenderPreview(bool drawObjects);
    void PlayPreview();
    void PausePreview();
    // Gauge mapping: media time -> gauge pixel, dialog pixel -> media time.
    int TimeToX(int64_t t) const;
    int64_t XToTime(int x) const;
    // The first show: opens the first video cut.
    void FormShow();

    // One preview frame as production makes it: source turned as the cut
    // says (in scratch) and fitted into out, which has the output frame
    // size.  The objects are drawn onto out afterwards.
    static void ComposeFrame(const Bitmap32& source, const CutInfo* cut, Bitmap32& scratch, Bitmap32& out);

    // ---- virtual operations, in this order ----
    // Makes obj the current object and shows its span on the gauge.
    virtual void SelectObject(FrameObj* obj);
    // Opens the cut's clip in the preview, paused at its start with its
    // first frame composed.
    virtual void OpenCut(CutInfo* cut);
    // Draws the cut's objects of the subclass's kind onto bitmap at time.
    // The base writes a test line.
    virtual void DrawPreview(int64_t time, Bitmap32& bitmap);

public slots:
    void btnPrevClick();
    void btnNextClick();
    virtual void btnPlayClick();
    virtual void btnStopClick();
    void btnActualClick();
    void btnFitClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnCutHandClick();
    void btnInitClick();
    void TimerTimer();

protected:
    // Puts the preview at view (body coordinates) and the gauge, the markers,
    // the cut stepper, the frame size labels and the buttons around it.
    void arrangePreview(const QRect& view);
    // The two help lines of a form, lblInfo1 and lblInfo2, in a smaller grey
    // face on the body.
    void addInfoLines(const QString& first, const QRect& firstPlace, const QString& second, const QRect& secondPlace);
    // The "확인" button (btnOk) in the lower right corner of the body.
    ImageButton* addOkButton();
    // Hook for the span entry dialog before it is shown (its texts).
    virtual void prepareTimeRange(DlgTimeRange& dlg);
    // Marker drags; subclasses add to the release (calling the base first).
    virtual void imgRangeMouseDown(QLabel* marker);
    virtual void imgRangeMouseMove(QLabel* marker, const QPoint& dialogPos);
    virtual void imgRangeMouseUp(QLabel* marker);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The gauge's left edge in the coordinates the markers use, and its width.
    int gaugeLeft() const;
    int gaugeWidth() const;

private:
    void buildControls();
    void composeFrame(int64_t time, bool drawObjects);
    void frameShown(qint64 time);
    void paintGauge(QPainter& p, const QRect& r);
    // The span markers on the current object's span, held to the clip.
    void showObjectSpan();

    std::unique_ptr<av::Playback> playback_;
    int64_t clipStart_ = 0, clipEnd_ = 0;
    int64_t rangeStart_ = 0, rangeEnd_ = 0;
    int dragTag_ = 0;
    bool spanDragged_ = false;  // the start or end marker moved in this drag
    int pressLeft_ = 0;         // the dragged marker's left at the press
    int64_t pressTime_ = 0;     // and the span's end it stood for
    bool playing_ = false;
    bool firstShow_ = true;
    std::vector<CutInfo*> cuts_;
    int cutIndex_ = -1;
    FrameObj* curObject_ = nullptr;
    CutInfo* curCut_ = nullptr;
    Bitmap32 turned_;        // the shown frame, turned as the cut says
    int videoWidth_ = 0, videoHeight_ = 0;
    double fitScale_ = 1.0;
    int composedFrames_ = 0;
    bool loopPending_ = false;
    QTimer timer_;

    ImageView* ImgView_;
    QWidget* pboxGauge_;
    QLabel* imgLeftRange_;
    QLabel* imgProgress_;
    QLabel* imgRightRange_;
    ImageButton* btnPlay_;
    ImageButton* btnStop_;
    ImageButton* btnPrev_;
    ImageButton* btnNext_;
    ImageButton* btnZoomOut_;
    ImageButton* btnZoomIn_;
    ImageButton* btnActual_;
    ImageButton* btnFit_;
    ImageButton* btnCutHand_;
    ImageButton* btnInit_;
    QLabel* lblClipSelect_;
    QLabel* lblresTitle_;
    QLabel* lblRes_;
};

}  // namespace zib
