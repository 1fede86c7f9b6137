// Whole runs of 32-bit pixels mapped through 256-entry byte tables.
//
// These are the inner loops of the point filters (tone tables, grey,
// two levels).  On processors with AVX-512 VBMI a table look-up runs on 64
// bytes at a time (two byte permutes over the table's four 64-byte quarters),
// on processors with AVX2 eight pixels at a time (one gather per channel),
// elsewhere a plain loop does the same.  All give exactly the same pixels:
// every result is a table entry or an integer sum, never a rounding of its
// own.
#pragma once

#include "platform/bitmap32.h"

#include <cstddef>
#include <cstdint>

namespace zib {

// dst[i] := (red[R], green[G], blue[B]) of src[i]; alpha 255 when opaque,
// else src[i]'s alpha.  dst may be src; otherwise the runs must not overlap.
void MapChannels(Color32* dst, const Color32* src, size_t n, const uint8_t* red, const uint8_t* green,
                 const uint8_t* blue, bool opaque);

// Grey through tables: v := (61 pre_r[R] + 174 pre_g[G] + 21 pre_b[B]) shr 8
// (pre tables nullptr: the channels as they are), then the pixel
// (post_r[v], post_g[v], post_b[v]) with alpha 255.
void MapGrey(Color32* p, size_t n, const uint8_t* preRed, const uint8_t* preGreen, const uint8_t* preBlue,
             const uint8_t* postRed, const uint8_t* postGreen, const uint8_t* postBlue);

// Two levels: white (0xFFFFFFFF) where red[R] + green[G] + blue[B] > limit,
// opaque black elsewhere.
void MapChannelSum(Color32* p, size_t n, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                   int32_t limit);

// The loops in use: AVX-512 VBMI byte permutes, AVX2 gathers or plain
// (what the processor has, within the limit).
VectorLoops ByteTablesLoops();
// The widest loops allowed (at first: all), so that tests can compare every
// path on one machine.  Not for use while another thread maps pixels.
void SetByteTablesLoopsLimit(VectorLoops limit);

}  // namespace zib
