// Feeds arbitrary bytes to the readers of the editor's stream fields and of
// bitmap files: the stream string, the stream font, the bitmap stream and a
// whole bitmap file.  Damaged input must end in StreamError (or another
// std::exception), never in a crash, a leak or undefined behaviour; a stream
// string that reads writes back the same bytes, and so does a bitmap stream.
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

void put(std::vector<uint8_t>& v, uint32_t x, int n)
{
    for (int i = 0; i < n; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// A plausible bitmap file around the input: header fields picked from its
// first bytes, the rest as masks, colour table and pixel rows.  This takes
// the fuzzer past the magic and the size checks into the pixel decoders.
std::vector<uint8_t> synthBitmap(const uint8_t* data, size_t size)
{
    static const uint16_t kBits[] = {1, 4, 8, 16, 24, 32, 0, 7};
    static const uint32_t kCompression[] = {0, 3, 6, 1};
    static const uint32_t kInfoSize[] = {40, 40, 56, 108, 124, 12, 52, 41};
    if (size < 6)
        return {};
    const uint32_t infoSize = kInfoSize[data[0] & 7];
    const int32_t width = int32_t(data[1] & 0x3F);
    const int32_t height = int32_t(int8_t(data[2] & 0xBF));
    const uint16_t bits = kBits[data[3] & 7];
    const uint32_t compression = kCompression[(data[3] >> 3) & 3];
    const uint32_t clrUsed = data[4];
    const uint32_t offDelta = data[5] & 0x0F;
    std::vector<uint8_t> v = {'B', 'M'};
    put(v, 0, 4);
    put(v, 0, 4);
    put(v, 14 + infoSize + offDelta, 4);
    put(v, infoSize, 4);
    if (infoSize == 12) {
        put(v, uint32_t(width), 2);
        put(v, uint32_t(height), 2);
        put(v, 1, 2);
        put(v, bits, 2);
    } else {
        put(v, uint32_t(width), 4);
        put(v, uint32_t(height), 4);
        put(v, 1, 2);
        put(v, bits, 2);
        put(v, compression, 4);
        put(v, 0, 4);
        put(v, 0, 4);
        put(v, 0, 4);
        put(v, clrUsed, 4);
        put(v, 0, 4);
        v.resize(14 + infoSize, 0);
    }
    v.insert(v.end(), data + 6, data + size);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zib;
    const std::vector<uint8_t> synth = synthBitmap(data, size);
    try {
        // A picture that reads writes back, unchanged, the image it was read
        // from.
        MemoryStream s(synth);
        StoredBitmapImage asRead;
        const Bitmap32 b = readBitmapStream(s, nullptr, &asRead);
        if (!b.empty()) {
            MemoryStream back;
            writeBitmapStream(back, b, 32, &asRead);
            if (back.data() != std::vector<uint8_t>(synth.begin(), synth.begin() + s.position()))
                __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    try {
        (void)decodeBmp(synth);
    } catch (const std::exception&) {
    }
    try {
        MemoryStream s(data, size);
        while (s.remaining() > 0) {
            const int64_t from = s.position();
            const std::string text = ReadStreamString(s);
            // A text writes back the bytes it was read from.
            MemoryStream back;
            WriteStreamString(back, text);
            if (back.data() != std::vector<uint8_t>(data + from, data + s.position()))
                __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    try {
        MemoryStream s(data, size);
        Font f;
        while (s.remaining() > 0)
            ReadStreamFont(s, f);
    } catch (const std::exception&) {
    }
    try {
        MemoryStream s(data, size);
        const int64_t before = s.position();
        const Bitmap32 b = readBitmapStream(s);
        if (s.position() <= before)
            __builtin_trap();  // a successful read always consumes its headers
        (void)b;
    } catch (const std::exception&) {
    }
    try {
        const Bitmap32 b = decodeBmp(data, size);
        (void)b;
    } catch (const std::exception&) {
    }
    return 0;
}
