// Filter object: a timed overlay object that changes the pixels of the frame
// instead of drawing on it.  While the frame time lies inside its span it
// runs its enabled filters, in one fixed order, over the whole frame or over
// a rectangle or an ellipse of it.
//
// Order: brightness, contrast, gamma, automatic contrast, mosaic, spray,
// grey, blue tone, sepia tone, oil paint (Kuwahara), two-level image, noise,
// tiling.  The appear and disappear effects of a filter look exactly like
// its steady state.
//
// Speed: Apply runs on every frame of a production and of the filter
// dialog's preview.  Steps that map each pixel by its own value are gathered
// and run as one pass (composed byte tables on wide vector loops, fused with
// the grey, two-level, mosaic, spray and noise passes where those come
// next); the tone tables are made once per setting; the work, mask and
// scratch pictures live on between frames; the heavier passes run in row
// bands on the effects' worker threads.  None of this changes a result.
//
// One Apply of an object must not overlap another Apply or an edit of the
// same object; the object holds no lock.
#pragma once

#include "engine/effects/im_basic.h"
#include "engine/effects/random.h"
#include "engine/objects/frame_obj.h"
#include "engine/util_common.h"
#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zib {

class FrameFilterObj : public FrameObj {
public:
    // Size of the whole record: the 40-byte common part and 60 bytes here.
    static constexpr int kRecordSize = 100;

    // Ranges the filter dialog offers; a record read from a file is held to
    // them, so that a damaged or foreign project cannot ask for settings the
    // editor would never make (a tile count of 0, a gamma of 10^9).
    static constexpr int kContrastMin = -100, kContrastMax = 100;
    static constexpr int kBrightnessMin = -100, kBrightnessMax = 100;
    static constexpr int kGammaMin = 0, kGammaMax = 500;
    static constexpr int kMosaicSizeMin = 2, kMosaicSizeMax = 10;
    static constexpr int kBinThresholdMin = 0, kBinThresholdMax = 255;
    static constexpr int kNoiseSizeMin = 0, kNoiseSizeMax = 1000;
    static constexpr int kTileSizeMin = 1, kTileSizeMax = 5;

    enum RegionKind : int32_t { RegionRect = 0, RegionEllipse = 1 };

    FrameFilterObj();
    ~FrameFilterObj() override;

    // Frees the work and mask pictures.
    void Release() override;
    // Kind and length are ignored: filters the frame as Draw does.
    bool DrawEffect(Bitmap32& target, uint32_t kind, int64_t elapsed, int64_t length,
                    bool leaving) override;
    // Apply; always true.
    bool Draw(Bitmap32& target, int64_t elapsed) override;
    // The timing and every filter setting (not the work pictures).
    void Assign(const FrameObj& other) override;
    // The 100-byte record.  The whole record is read before anything
    // changes; a short record throws StreamError and leaves the object as it
    // was.  Values outside the dialog's ranges are held to them.
    void LoadFromStream(Stream& s, int32_t version) override;
    void SaveToStream(Stream& s) const override;
    int64_t MinRecordSize() const override { return kRecordSize; }

    // Every setting back to its default; the region stays.
    void ResetSettings();
    // Stores the region type and brings the mask up to date.
    void SetRegionType(int32_t type);
    // Runs the enabled filters on the target (the elapsed time is not used).
    bool Apply(Bitmap32& target, int64_t elapsed = 0);

    // Generator of the spray and the noise; nullptr: the shared one.
    void setRandom(Random* rng) { rng_ = rng; }

    // The pictures Apply keeps between frames (for tests and diagnostics).
    const Bitmap32& workBitmap() const { return work_; }
    const Bitmap32& maskBitmap() const { return mask_; }

    // Settings, in record order.
    int32_t contrast = 0;     // -100..100, factor contrast x 0.01; 0 off
    int32_t brightness = 0;   // -100..100, offset brightness x 0.01; 0 off
    int32_t gamma = 100;      // 0..500, exponent gamma x 0.01; 0 off
    bool autoContrast = false;
    uint8_t reserved = 0;     // kept, stored and loaded; nothing reads it
    bool mosaic = false;
    int32_t mosaicSize = 5;   // block edge in pixels
    bool gray = false;
    bool blueTone = false;
    bool sepiaTone = false;
    bool spray = false;
    bool kuwahara = false;
    bool bin = false;
    int32_t binThreshold = 100;
    bool noise = false;
    int32_t noiseSize = 128;
    bool tile = false;
    int32_t tileSize = 2;     // tiles per row and per column
    bool rgnLocal = false;    // false: whole frame; true: only the region
    int32_t regionType = RegionRect;
    IntRect region{0, 0, 10, 10};  // frame pixels, right and bottom exclusive

private:
    void runFilters(Bitmap32& work);
    void updateMask(int regionW, int regionH, const QRect& visible);

    Bitmap32 work_;     // the region's pixels while they are filtered
    Bitmap32 mask_;     // white inside the ellipse, 0 elsewhere; work_'s size
    Bitmap32 scratch_;  // source picture of the spray and of the oil paint
    std::vector<Color32> tileBuf_;  // the shrunken picture of the tiling
    // Brightness, contrast and gamma composed into one table, and the
    // settings it was made for.
    Lut toneLut_{};
    std::array<int32_t, 3> toneKey_{};
    bool toneValid_ = false;
    // What mask_ was made for.
    int maskRegionW_ = -1, maskRegionH_ = -1, maskType_ = -1;
    QRect maskVisible_;
    Random* rng_ = nullptr;
};

// Spray: every pixel takes the pixel at (x + d, y + d), d in 1-r..r with
// r := random(10) and d := r - random(2r), coordinates held to the picture.
void SprayBitmap(Bitmap32& bmp, Random& rng = sharedRandom());
// Adds the offsets to red, green and blue (each limited to 0..255); alpha stays.
void OffsetRGB(Bitmap32& bmp, int dRed, int dGreen, int dBlue);
// The picture shrunk to (width div columns) x (height div rows), nearest
// neighbour, and drawn opaquely at every multiple of that size; one more
// column and row fill the strips that the division leaves.  Columns or rows
// below 1 leave the picture as it is.
void TileBitmap(Bitmap32& bmp, int columns, int rows);
constexpr int ClampInt(int value, int lo, int hi) { return value > hi ? hi : (value < lo ? lo : value); }

}  // namespace zib
