// The output settings of a movie: frame size, bit rate and format, with the
// tables that the settings dialog, the editor window's combo boxes and the
// project file share.
#pragma once

#include <array>
#include <cstdint>

namespace zib {

struct FrameSize {
    int32_t width;
    int32_t height;
};

// The nine frame sizes, in the order of the size combo box and the dialog.
inline constexpr std::array<FrameSize, 9> kFrameSizes{{{240, 160}, {320, 240}, {400, 300},
                                                       {434, 324}, {460, 300}, {640, 480},
                                                       {720, 480}, {800, 600}, {1024, 768}}};
// Size shown when the width is none of the table's.
inline constexpr int kDefaultSizeIndex = 2;

// The nine bit rates in kbit/s, in the order of the bit-rate combo box.
inline constexpr std::array<int32_t, 9> kBitRates{300, 500, 700, 1000, 1200, 1400, 1600, 1800, 2000};

// Output format indexes; the editor offers WMV and FLV, production knows all five.
enum OutputFormat : int32_t { kFormatWmv = 0, kFormatFlv = 1, kFormatAvi = 2, kFormatMpg = 3, kFormatMp4 = 4 };

// File name extension of a format index (".wmv" for any index outside the table).
const char* OutputFormatExtension(int32_t codec);

// Settings held by the editor window.  All zero and not chosen at start;
// chosen once the settings dialog was confirmed or a project was read.
struct OutputSettings {
    int32_t codec = 0;
    int32_t bitRate = 0;  // kbit/s
    int32_t width = 0;
    int32_t height = 0;
    bool chosen = false;
};

// Index of a width in kFrameSizes, or -1.
int FrameSizeIndexOfWidth(int32_t width);
// Index of a bit rate in kBitRates, or -1.
int BitRateIndexOf(int32_t kbits);

}  // namespace zib
