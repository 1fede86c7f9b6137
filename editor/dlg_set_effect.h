// DlgSetEffect: chooses the transition with which a cut begins and its
// length in whole seconds.
//
// Fifteen picture cells (imgSelectEffectOver_0 .. _14 over
// imgSelectEffectDown_0 .. _14, each carrying its effect number as the
// property "tag") show the effects; the chosen cell shows its selected look.
// Choosing a cell plays a one-second preview of the effect between the two
// sample pictures in ImgView, rendered by the transition engine every 30 ms.
// The random cell (777) previews and, on OK, stores a concrete effect drawn
// from the twelve cells 2 to 13 (every offered effect but 16).  edtEfxDelay
// with its UpDown holds the seconds, 0 to 100; a text that is no number
// counts as 1.
#pragma once

#include "controls/frm_base.h"
#include "platform/bitmap32.h"

#include <QElapsedTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace zib {

class ImageButton;
class ImageView;

class DlgSetEffect : public FrmBase {
    Q_OBJECT
public:
    // The four operations of the transition engine that the preview uses.
    class Engine {
    public:
        virtual ~Engine() = default;
        virtual void EffectInit(int32_t width, int32_t height) = 0;
        virtual void EffectSetPicture(const Bitmap32& picture, int32_t effect) = 0;
        virtual void EffectRender(Bitmap32& target, int32_t progress) = 0;
        virtual void EffectRelease() = 0;
    };

    static constexpr int32_t kRandomEffect = 777;
    static constexpr int kCellCount = 15;
    static constexpr int kPreviewWidth = 200;
    static constexpr int kPreviewHeight = 150;
    static constexpr int kMinSeconds = 0;
    static constexpr int kMaxSeconds = 100;
    // The effect number of each cell, cell 0 first.
    static constexpr std::array<int32_t, kCellCount> kCellEffects = {0,  kRandomEffect, 1, 3, 5, 7, 9, 29,
                                                                     17, 21, 25, 13, 14, 15, 16};

    // engine: the transition engine to preview with (not owned); null makes
    // the dialog use an engine of its own.
    explicit DlgSetEffect(QWidget* parent = nullptr, Engine* engine = nullptr);
    ~DlgSetEffect() override;

    // Public values: set before showing, read after OK.
    int32_t effect() const { return effect_; }
    void setEffect(int32_t effect) { effect_ = effect; }
    int32_t seconds() const { return seconds_; }
    void setSeconds(int32_t seconds) { seconds_ = seconds; }

    // Replaces the random source (a number from 0 to n - 1) and the
    // millisecond clock of the preview, for tests.
    void setRandom(std::function<int(int n)> random) { random_ = std::move(random); }
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

    // The two sample pictures of the preview (200 x 150).
    static const Bitmap32& samplePicture(int index);

    // Handlers.
    void imgSelectEffectOver_0Click(int cell);
    void btnOkClick();
    void btnCancelClick();
    void TimerTimer();

    void ShowSelection();
    void StartPreview();
    // The effect of one of the cells 2 to 13, never 0, random or 16.
    int32_t RandomEffect();

    // State for tests.
    bool previewRunning() const;
    int picturePhase() const { return phase_; }
    const Bitmap32& previewBitmap() const;
    QLineEdit* secondsEdit() const { return edtEfxDelay_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    void stepSeconds(int delta);

    std::unique_ptr<Engine> ownEngine_;
    Engine* engine_ = nullptr;
    int32_t effect_ = 0;
    int32_t seconds_ = 1;
    int phase_ = 0;
    int64_t startTick_ = 0;
    std::function<int(int)> random_;
    std::function<int64_t()> clock_;
    QElapsedTimer elapsed_;

    std::array<QLabel*, kCellCount> over_{};
    std::array<QLabel*, kCellCount> down_{};
    QLineEdit* edtEfxDelay_ = nullptr;
    QToolButton* upDownUp_ = nullptr;
    QToolButton* upDownDown_ = nullptr;
    QWidget* pnlPreview_ = nullptr;
    ImageView* ImgView_ = nullptr;
    QTimer* Timer_ = nullptr;
    ImageButton* btnOk_ = nullptr;
    ImageButton* btnCancel_ = nullptr;
};

}  // namespace zib
