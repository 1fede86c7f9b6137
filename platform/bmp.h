// BMP codecs.
//
// - The bitmap stream: the 32-bit bitmap as a BMP file image (file header,
//   BITMAPINFOHEADER, 32 or 24 bits per pixel, bottom-up rows).  A bitmap
//   written with writeBitmapStream reads back exactly (alpha included at 32
//   bits), and the reader consumes exactly the bytes the writer wrote.
// - Classic bitmaps of any depth (1, 4, 8, 16, 24, 32 bits; palettes;
//   BI_RGB and BI_BITFIELDS; bottom-up and top-down rows).
//
// Every header field is checked against the bytes left before anything is
// allocated; a bad one throws StreamError and the stream position is then
// unspecified.
#pragma once

#include "platform/bitmap32.h"

#include <cstdint>
#include <vector>

namespace zib {

class Stream;

// What a BMP file image of a record holds besides its picture, kept when it
// is read so that the picture, while it stays as read, is written back byte
// for byte (resolution, reserved fields, colour table and all): its headers
// (everything before the pixel rows), the bytes its image size counts past
// the rows, its depth, and the rows themselves where writing the picture
// would not give them again (a depth other than 24 and 32 bits, colour
// masks, rows top-down, padding that is not zero).  An empty one holds
// nothing.
struct StoredBitmapImage {
    std::vector<uint8_t> header;
    std::vector<uint8_t> rows;  // empty: the rows are written from the picture
    std::vector<uint8_t> tail;
    int bits = 0;
    int width = 0;
    int height = 0;
    size_t fingerprint = 0;  // of the picture as read
    bool empty() const { return header.empty(); }
};

// Writes a BMP file image ("BM" header included) of the bitmap, 32 bits per
// pixel, or 24 (alpha dropped) when bits is 24.  An empty bitmap is written
// as a 0 x 0 image (header only).  When stored holds the image that bmp was
// read from and bmp is still the picture read, that image is written again,
// byte for byte, whatever bits says.
void writeBitmapStream(Stream& s, const Bitmap32& bmp, int bits = 32, const StoredBitmapImage* stored = nullptr);
// Reads a BMP file image starting at the stream position (any depth).  The
// extent comes from the headers alone: file header, info header, colour
// masks, colour table, then the pixel rows (biSizeImage, or row size x
// |height| when that is 0); the stream is left just after the pixel rows, so
// the next field of a record follows.  32-bit pixels keep their alpha byte
// exactly; lower depths are opaque.  Throws StreamError when the data does
// not start with "BM" or a field is damaged.  *bits, when given, receives the
// image's bits per pixel, and *stored what it holds besides the picture (an
// empty one for an empty picture).
Bitmap32 readBitmapStream(Stream& s, int* bits = nullptr, StoredBitmapImage* stored = nullptr);

// A whole BMP file in memory (a picture file on disk).  Images with fewer than
// 32 bits are opaque; 32-bit images keep their alpha unless every alpha byte
// is 0, which is how ordinary programs write 32-bit files (then opaque).
Bitmap32 decodeBmp(const uint8_t* data, size_t size);
inline Bitmap32 decodeBmp(const std::vector<uint8_t>& d) { return decodeBmp(d.data(), d.size()); }
std::vector<uint8_t> encodeBmp32(const Bitmap32& bmp);
std::vector<uint8_t> encodeBmp24(const Bitmap32& bmp);  // alpha dropped

}  // namespace zib
