// Our own GIF reader: the first image of a GIF87a or GIF89a file, with the
// transparent colour of the graphic control extension that comes before it.
//
// The picture is the logical screen; the image lies on it at its offset
// (clipped to the screen) and everything it does not cover is transparent.
// A file whose screen is 0 wide or high takes the image's extent instead.
// The image data must yield every pixel of the image: data that ends early
// is damage, not a half picture.
#include "platform/picture_codecs.h"

#include <array>
#include <cstring>
#include <vector>

namespace zib {

namespace {

class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    size_t left() const { return n_ - pos_; }
    uint8_t u8()
    {
        if (left() < 1)
            throw PictureError("GIF data cut short");
        return d_[pos_++];
    }
    uint16_t u16()
    {
        const int lo = u8();
        return uint16_t(lo | u8() << 8);
    }
    const uint8_t* take(size_t k)
    {
        if (k > left())
            throw PictureError("GIF data cut short");
        const uint8_t* p = d_ + pos_;
        pos_ += k;
        return p;
    }
    // Passes over a chain of data sub-blocks up to its terminator.
    void skipSubBlocks()
    {
        for (;;) {
            const uint8_t n = u8();
            if (n == 0)
                return;
            take(n);
        }
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

using Palette = std::array<Color32, 256>;

void readPalette(Reader& r, int flags, Palette& palette, int& count)
{
    count = 2 << (flags & 7);
    const uint8_t* p = r.take(size_t(count) * 3);
    for (int i = 0; i < count; ++i)
        palette[size_t(i)] = color32(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
}

// The variable-length LZW decoder of GIF image data.  Codes are read least
// significant bit first from the sub-blocks; the table holds at most 4096
// entries and, once full, is only reset by a clear code.
class Lzw {
public:
    Lzw(Reader& r, int minCodeSize) : r_(r), min_(minCodeSize)
    {
        clear_ = 1 << min_;
        end_ = clear_ + 1;
        for (int i = 0; i < clear_; ++i) {
            prefix_[size_t(i)] = -1;
            suffix_[size_t(i)] = uint8_t(i);
            length_[size_t(i)] = 1;
        }
        reset();
    }

    // Writes up to out.size() indexes; returns how many the data held.
    size_t decode(std::vector<uint8_t>& out)
    {
        size_t n = 0;
        std::vector<uint8_t> string;
        for (;;) {
            const int code = nextCode();
            if (code < 0 || code == end_)
                break;
            if (code == clear_) {
                reset();
                continue;
            }
            int first;
            if (previous_ < 0) {
                if (code >= next_)
                    throw PictureError("GIF code before its table entry");
                if (!putString(code, out, n))
                    break;
                previous_ = code;
                continue;
            }
            if (code < next_) {
                first = firstOf(code);
            } else if (code == next_) {
                first = firstOf(previous_);
            } else {
                throw PictureError("GIF code beyond the table");
            }
            if (next_ < kTableSize) {
                prefix_[size_t(next_)] = int16_t(previous_);
                suffix_[size_t(next_)] = uint8_t(first);
                length_[size_t(next_)] = uint16_t(length_[size_t(previous_)] + 1);
                ++next_;
                if (next_ == (1 << size_) && size_ < 12)
                    ++size_;
            }
            previous_ = code;
            if (!putString(code, out, n))
                break;
        }
        // Whatever follows the end code in this image's data is passed over.
        finishBlocks();
        return n;
    }

private:
    static constexpr int kTableSize = 4096;

    void reset()
    {
        size_ = min_ + 1;
        next_ = end_ + 1;
        previous_ = -1;
    }

    int firstOf(int code) const
    {
        while (prefix_[size_t(code)] >= 0)
            code = prefix_[size_t(code)];
        return suffix_[size_t(code)];
    }

    // Appends the string of code; false once the picture is full.
    bool putString(int code, std::vector<uint8_t>& out, size_t& n)
    {
        const size_t len = length_[size_t(code)];
        const size_t room = out.size() - n;
        // The string is written back to front; what does not fit is dropped.
        size_t k = len;
        while (code >= 0) {
            --k;
            if (k < room)
                out[n + k] = suffix_[size_t(code)];
            code = prefix_[size_t(code)];
        }
        n += len < room ? len : room;
        return n < out.size();
    }

    // The next code, or -1 when the sub-blocks end.
    int nextCode()
    {
        while (bits_ < size_) {
            if (blockLeft_ == 0) {
                if (ended_)
                    return -1;
                blockLeft_ = r_.u8();
                if (blockLeft_ == 0) {
                    ended_ = true;
                    return -1;
                }
            }
            buffer_ |= uint32_t(r_.u8()) << bits_;
            bits_ += 8;
            --blockLeft_;
        }
        const int code = int(buffer_ & ((1u << size_) - 1));
        buffer_ >>= size_;
        bits_ -= size_;
        return code;
    }

    void finishBlocks()
    {
        if (ended_)
            return;
        r_.take(blockLeft_);
        blockLeft_ = 0;
        r_.skipSubBlocks();
        ended_ = true;
    }

    Reader& r_;
    int min_;
    int clear_ = 0, end_ = 0;
    int size_ = 0, next_ = 0, previous_ = -1;
    uint32_t buffer_ = 0;
    int bits_ = 0;
    int blockLeft_ = 0;
    bool ended_ = false;
    std::array<int16_t, kTableSize> prefix_{};
    std::array<uint8_t, kTableSize> suffix_{};
    std::array<uint16_t, kTableSize> length_{};
};

}  // namespace

Bitmap32 decodeGifPicture(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    if (detectPictureFormat(data, size) != PictureFormat::Gif)
        throw PictureError("not a GIF picture");
    Reader r(data, size);
    r.take(6);
    int screenW = r.u16();
    int screenH = r.u16();
    const int screenFlags = r.u8();
    r.u8();  // background colour index: the uncovered screen stays transparent
    r.u8();  // pixel aspect ratio
    Palette global{};
    int globalCount = 0;
    if (screenFlags & 0x80)
        readPalette(r, screenFlags, global, globalCount);

    int transparent = -1;
    for (;;) {
        const uint8_t block = r.u8();
        if (block == 0x3B)
            throw PictureError("GIF file without an image");
        if (block == 0x21) {
            const uint8_t label = r.u8();
            if (label == 0xF9) {
                // Graphic control: its transparency applies to the next image.
                const uint8_t n = r.u8();
                const uint8_t* p = r.take(n);
                transparent = (n >= 4 && (p[0] & 1)) ? p[3] : -1;
                r.skipSubBlocks();
            } else {
                r.skipSubBlocks();
            }
            continue;
        }
        if (block != 0x2C)
            throw PictureError("GIF block unknown");

        const int left = r.u16();
        const int top = r.u16();
        const int w = r.u16();
        const int h = r.u16();
        const int flags = r.u8();
        checkPictureSize(w, h, limits);
        if (screenW == 0 || screenH == 0) {
            screenW = left + w;
            screenH = top + h;
        }
        checkPictureSize(screenW, screenH, limits);
        Palette local{};
        int localCount = 0;
        if (flags & 0x80)
            readPalette(r, flags, local, localCount);
        const Palette& palette = localCount ? local : global;
        const int colours = localCount ? localCount : globalCount;
        if (colours == 0)
            throw PictureError("GIF image without a colour table");
        const int minCodeSize = r.u8();
        if (minCodeSize < 2 || minCodeSize > 8)
            throw PictureError("GIF code size unknown");
        // Each code takes at least minCodeSize + 1 bits, and its string is at
        // most one longer than the one before (and at most 4096 long), so the
        // bytes left bound the pixels the data can hold; data that cannot
        // fill the image is refused before the image is allocated.
        const int64_t count = int64_t(w) * h;
        const int64_t codes = int64_t(r.left()) * 8 / (minCodeSize + 1);
        const int64_t most = codes <= 4096 ? codes * (codes + 1) / 2
                                           : int64_t(4096) * 4097 / 2 + (codes - 4096) * 4096;
        if (count > most)
            throw PictureError("GIF data too short for its size");

        std::vector<uint8_t> indexes(size_t(count), 0);
        Lzw lzw(r, minCodeSize);
        if (lzw.decode(indexes) < indexes.size())
            throw PictureError("GIF image data cut short");

        // Interlaced images store rows in four passes.
        std::vector<int> rowOf(static_cast<size_t>(h));
        if (flags & 0x40) {
            static const int start[4] = {0, 4, 2, 1};
            static const int step[4] = {8, 8, 4, 2};
            int i = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < h; y += step[pass])
                    rowOf[size_t(i++)] = y;
        } else {
            for (int y = 0; y < h; ++y)
                rowOf[size_t(y)] = y;
        }

        Bitmap32 out(screenW, screenH);
        for (int i = 0; i < h; ++i) {
            const int y = top + rowOf[size_t(i)];
            if (y >= screenH)
                continue;
            const uint8_t* src = indexes.data() + size_t(i) * size_t(w);
            Color32* dst = out.scanLine(y);
            for (int x = 0; x < w && left + x < screenW; ++x) {
                const int index = src[x];
                // Indexes beyond the table show as transparent.
                if (index != transparent && index < colours)
                    dst[left + x] = palette[size_t(index)];
            }
        }
        return out;
    }
}

}  // namespace zib
