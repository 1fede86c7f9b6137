// Square convolution kernels (3 x 3, 5 x 5, 7 x 7), the named preset kernels
// and the Kuwahara oil-paint filter.
//
// Every function works in place.  A kernel of size N leaves the pixels
// within N div 2 of an edge as they were; every other pixel becomes opaque
// with, per colour channel, sum(coefficient x channel) div divisor
// (truncating toward zero) limited to 0..255.  All sums read the picture as
// it was before the call.
#pragma once

#include "platform/bitmap32.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zib {

// Values 0..48: the coefficients of a 7 x 7 kernel, row-major from the top
// left.  Value 49: the divisor.  A 3 x 3 kernel uses values 0..8, a 5 x 5
// kernel values 0..24, the divisor staying at value 49.
using KernelRecord = std::array<int32_t, 50>;
constexpr int kKernelDivisorIndex = 49;

struct ConvolutionPreset {
    const char* name;  // display name
    const char* key;   // key word of Convolution, or nullptr
    KernelRecord kernel;
};

constexpr int kConvolutionPresetCount = 28;
const std::array<ConvolutionPreset, kConvolutionPresetCount>& convolutionPresets();

// Applies the first size x size values of the record with the record's
// divisor; size 3, 5 or 7, any other size does nothing.  A divisor of 0
// cannot be applied: the bitmap stays as it is.
void ApplyConvolution(Bitmap32& bmp, const KernelRecord& kernel, int size);
// The kernel holds at least N x N values, row-major; a shorter span, a
// divisor of 0 or a bitmap narrower or lower than N does nothing.
void ApplyConvolution3x3(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor);
void ApplyConvolution5x5(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor);
void ApplyConvolution7x7(Bitmap32& bmp, std::span<const int32_t> kernel, int divisor);

// Applies the preset with that key (exact, case-sensitive) as a 7 x 7
// kernel; any other key does nothing.
void Convolution(Bitmap32& bmp, std::string_view key);

// 255 above 254, 0 below 1, else the value.
constexpr int Set255(int v) { return v > 254 ? 255 : (v < 1 ? 0 : v); }

// Oil-paint smoothing: per channel, the mean of the most uniform of four
// six-pixel regions around each pixel (upper left, upper right, lower left,
// lower right; on a tie the earlier one), rounded to nearest, ties to even.
// The two-pixel border stays as it was; inner pixels become opaque.
void Kuwahara5x5(Bitmap32& bmp);
// The filter of src written into dst (the same size, else nothing happens);
// only dst's inner pixels are written, its two-pixel border is left alone.
void Kuwahara5x5(Bitmap32& dst, const Bitmap32& src);

}  // namespace zib
