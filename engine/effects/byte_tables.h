// Whole runs of 32-bit pixels mapped through 256-entry byte tables.
//
// These are the inner loops of the point filters (tone tables, grey,
// two levels).  On processors with AVX-512 VBMI a table look-up runs on 64
// bytes at a time (two byte permutes over the table's four 64-byte quarters);
// elsewhere a plain loop does the same.  Both give exactly the same pixels:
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

// Whether the wide path runs (the processor has it and it is allowed).
bool ByteTablesVectorised();
// Turns the wide path off or back on (where the processor has it), so that
// tests can compare both paths on one machine.  Not for use while another
// thread maps pixels.
void SetByteTablesVectorAllowed(bool allowed);

}  // namespace zib
