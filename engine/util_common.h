// Shared helpers of the editor: the stream string and stream font field
// encodings, the rectangle fitter, the time text, the "/nn" token splitter
// and the progress gauge painter.
#pragma once

#include "platform/bitmap32.h"
#include "platform/font.h"
#include "platform/stream.h"

#include <QRect>

#include <cstdint>
#include <string>

namespace zib {

// Largest stream string a reader accepts (a longer count is a damaged record).
constexpr int32_t kMaxStreamString = 16 * 1024 * 1024;

// int32 byte count n, then n bytes of the text in the ANSI code page.
void WriteStreamString(Stream& s, const std::string& utf8);
// Reads n and the bytes; a negative n, an n above kMaxStreamString or an n
// larger than the bytes left throws StreamError and changes nothing.  Bytes
// that are no character of the code page are kept (fromAnsiKeepingBytes),
// so the text writes back the bytes it was read from.
std::string ReadStreamString(Stream& s);
inline void ReadStreamString(Stream& s, std::string& out) { out = ReadStreamString(s); }

// 60-byte LOGFONTA, int32 colour (0x00BBGGRR), uint16 style word
// (bit 0 bold, bit 1 italic, bit 2 underline).
void WriteStreamFont(Stream& s, const Font& font);
// Reads all 66 bytes first (StreamError when short; the font is unchanged),
// then sets the colour and everything the LOGFONTA holds; the style word is
// read and not applied.
void ReadStreamFont(Stream& s, Font& font);

struct IntRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static IntRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const IntRect&) const = default;
};

// Coordinates further out than this cannot come from the editor (frames are
// at most 1024 pixels wide); they only come from damaged records, and drawing
// with them would overflow the pixel arithmetic.
constexpr int64_t kMaxCoordinate = int64_t(1) << 24;
// True when every coordinate of r lies within +-kMaxCoordinate.
bool RectCoordinatesSane(const IntRect& r);

// A rectangle as four int32 fields: left, top, right, bottom.
IntRect ReadStreamRect(Stream& s);  // StreamError when fewer than 16 bytes are left
void WriteStreamRect(Stream& s, const IntRect& r);

// Places a width x height picture into (left, top, right, bottom), fitting
// inside or covering, optionally centred.  A zero or negative picture size
// gives an empty rectangle at (left, top).
IntRect FitRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                int32_t height, bool centre, bool cover);

// "HH:MM:SS" of a millisecond count; hours may have more than two digits.
std::string FormatHMS(int32_t milliseconds);

// Cuts the first field off a delimiter-separated text; "null" in any case is
// an empty field.
std::string NextToken(std::string& text, const std::string& delimiter);

// Paints the progress gauge into canvas at rect (see the gauge colours in the
// implementation).  total <= 0 leaves the canvas unchanged.
void PaintGauge(Bitmap32& canvas, const QRect& rect, int64_t position, int64_t total);

}  // namespace zib
