#include "capture/session/avi_repair.h"

#include "capture/session/recording_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zib::capture {

namespace {

constexpr uint32_t kHasIndex = 0x10;    // AVIF_HASINDEX
constexpr uint32_t kKeyFrame = 0x10;    // AVIIF_KEYFRAME
constexpr int64_t kAvihTotalFrames = 16;
constexpr int64_t kAvihFlags = 12;
constexpr int64_t kStrhLength = 32;
constexpr int64_t kStrhSampleSize = 44;
constexpr size_t kMaxStreams = 100;

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void putLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct Chunk {
    char id[4];
    uint32_t size = 0;
    int64_t at = 0;  // position of the id
    int64_t data() const { return at + 8; }
    int64_t end() const { return at + 8 + size + (size & 1); }
    bool is(const char* fourcc) const { return std::memcmp(id, fourcc, 4) == 0; }
};

class Reader {
public:
    explicit Reader(const RecordingFile& f) : f_(f), size_(f.size()) {}
    int64_t size() const { return size_; }
    // The chunk header at pos, when all of the header lies in the file.
    std::optional<Chunk> chunk(int64_t pos) const
    {
        unsigned char b[8];
        if (pos < 0 || pos + 8 > size_ || f_.readAt(b, 8, pos) != 8)
            return std::nullopt;
        Chunk c;
        std::memcpy(c.id, b, 4);
        c.size = le32(b + 4);
        c.at = pos;
        return c;
    }
    bool fourcc(int64_t pos, const char* want) const
    {
        char b[4];
        return pos + 4 <= size_ && f_.readAt(b, 4, pos) == 4 && std::memcmp(b, want, 4) == 0;
    }
    // Up to size bytes at pos; the count read.
    size_t read(int64_t pos, unsigned char* data, size_t size) const
    {
        if (pos < 0 || pos >= size_)
            return 0;
        const ssize_t n = f_.readAt(data, size_t(std::min<int64_t>(int64_t(size), size_ - pos)), pos);
        return n > 0 ? size_t(n) : 0;
    }
    std::optional<uint32_t> u32(int64_t pos) const
    {
        unsigned char b[4];
        if (pos + 4 > size_ || f_.readAt(b, 4, pos) != 4)
            return std::nullopt;
        return le32(b);
    }

private:
    const RecordingFile& f_;
    int64_t size_;
};

struct StreamHeader {
    int64_t strh = 0;  // data of its strh chunk
    uint32_t sampleSize = 0;
    bool video = false;
    uint32_t compression = 0;  // the picture format's four letters (strf)
};

struct Layout {
    int64_t avih = -1;  // data of the avih chunk
    std::vector<StreamHeader> streams;
    int64_t movi = -1;  // position of the "movi" type of the movie list
};

bool fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// The stream number of a data chunk ("00dc", "01wb" ...), or -1.
int streamOf(const Chunk& c)
{
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (!digit(c.id[0]) || !digit(c.id[1]))
        return -1;
    const std::string kind(c.id + 2, 2);
    if (kind != "dc" && kind != "db" && kind != "wb" && kind != "pc")
        return -1;
    return (c.id[0] - '0') * 10 + (c.id[1] - '0');
}

void readHeaderList(const Reader& r, const Chunk& hdrl, Layout& out)
{
    for (int64_t p = hdrl.data() + 4; p < hdrl.data() + hdrl.size;) {
        const auto c = r.chunk(p);
        if (!c)
            return;
        if (c->is("avih")) {
            out.avih = c->data();
        } else if (c->is("LIST") && r.fourcc(c->data(), "strl") && out.streams.size() < kMaxStreams) {
            const auto strh = r.chunk(c->data() + 4);
            if (strh && strh->is("strh") && strh->size >= kStrhSampleSize + 4) {
                StreamHeader s;
                s.strh = strh->data();
                s.sampleSize = r.u32(s.strh + kStrhSampleSize).value_or(0);
                s.video = r.fourcc(s.strh, "vids");
                const auto strf = r.chunk(strh->end());
                if (s.video && strf && strf->is("strf") && strf->size >= 20)
                    s.compression = r.u32(strf->data() + 16).value_or(0);
                out.streams.push_back(s);
            }
        }
        p = c->end();
    }
}

// Whether a picture chunk holds a key frame, read from its first bytes for
// the compressed formats that have pictures made from others; pictures of
// the other formats all stand alone.  An empty chunk repeats the picture
// before it.
constexpr size_t kSniffBytes = 256;
constexpr size_t kMaxSniffBytes = size_t(8) << 20;

enum class Picture { Key, Other, Unknown };

// MPEG-4 Part 2: the first picture header (00 00 01 B6) names its kind in
// its next two bits, 0 for a key picture.
Picture mpeg4Picture(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i + 4 < n; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == 0xB6)
            return (p[i + 4] >> 6) == 0 ? Picture::Key : Picture::Other;
    return Picture::Unknown;
}

// H.264 with start codes: the first slice tells, 5 for a key picture.
Picture h264Picture(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i + 3 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        const int type = p[i + 3] & 0x1F;
        if (type == 5)
            return Picture::Key;
        if (type >= 1 && type <= 4)
            return Picture::Other;
    }
    return Picture::Unknown;
}

bool pictureIsKeyFrame(const Reader& r, uint32_t compression, const Chunk& c)
{
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    const AVCodecID id = av_codec_get_id(tags, compression);
    const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
    if (c.size == 0)
        return false;
    if (!desc || (desc->props & AV_CODEC_PROP_INTRA_ONLY))
        return true;
    std::vector<unsigned char> data(std::min<size_t>(c.size, kSniffBytes));
    size_t n = r.read(c.data(), data.data(), data.size());
    // Headers before the first picture header can be long (the encoder's
    // settings in the first picture): then the whole chunk is looked at.
    const auto kind = [&](Picture (*of)(const unsigned char*, size_t)) {
        Picture k = of(data.data(), n);
        if (k == Picture::Unknown && c.size > n) {
            data.resize(std::min<size_t>(c.size, kMaxSniffBytes));
            n = r.read(c.data(), data.data(), data.size());
            k = of(data.data(), n);
        }
        return k;
    };
    switch (id) {
    case AV_CODEC_ID_MPEG4:
        return kind(mpeg4Picture) != Picture::Other;
    case AV_CODEC_ID_H264:
        return kind(h264Picture) != Picture::Other;
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
        // The picture kind is the first two bits, 0 for a key picture.
        return n > 0 && (data[0] >> 6) == 0;
    default:
        return true;
    }
}

// Whether the n-th chunk of stream s (at c) holds a key frame.
using KeyTest = std::function<bool(const Reader& r, const Layout& layout, size_t s, size_t n, const Chunk& c)>;

bool repair(RecordingFile& file, const KeyTest& isKey, std::string* error)
{
    const Reader r(file);
    const auto riff = r.chunk(0);
    if (!riff || !riff->is("RIFF") || !r.fourcc(8, "AVI "))
        return fail(error, "no AVI header");
    // A first part that is already closed means the file went on in further
    // parts, which this does not mend.
    if (riff->size != 0 && riff->end() < r.size())
        return fail(error, "AVI file in several parts");

    Layout layout;
    for (int64_t p = 12; layout.movi < 0;) {
        const auto c = r.chunk(p);
        if (!c)
            return fail(error, "no movie list");
        if (c->is("LIST") && r.fourcc(c->data(), "hdrl"))
            readHeaderList(r, *c, layout);
        else if (c->is("LIST") && r.fourcc(c->data(), "movi"))
            layout.movi = c->data();
        p = c->end();
    }
    if (layout.avih < 0 || layout.streams.empty())
        return fail(error, "no stream headers");

    // The whole chunks of the movie list, and the index entry of each.
    struct Entry {
        size_t stream;
        uint32_t size;
        int64_t end;  // where the chunk ends, with its padding
        unsigned char bytes[16];
    };
    std::vector<Entry> entries;
    std::vector<uint32_t> counted(layout.streams.size(), 0);
    const int64_t first = layout.movi + 4;
    int64_t whole = first;  // the end of the last whole chunk
    for (;;) {
        const auto c = r.chunk(whole);
        if (!c || c->end() > r.size() || c->is("idx1"))
            break;
        const int s = streamOf(*c);
        if (s >= 0 && size_t(s) < layout.streams.size()) {
            Entry e{size_t(s), c->size, c->end(), {}};
            const bool key = isKey(r, layout, e.stream, counted[e.stream]++, *c);
            std::memcpy(e.bytes, c->id, 4);
            putLe32(e.bytes + 4, key ? kKeyFrame : 0);
            putLe32(e.bytes + 8, uint32_t(c->at - layout.movi));
            putLe32(e.bytes + 12, c->size);
            entries.push_back(e);
        }
        whole = c->end();
    }

    // Cut off the broken chunk, then append the index.  When the disk has
    // no room for it, the last chunks go as well, until the index fits in
    // the room the file took up.
    const auto writeIndex = [&](size_t count, int64_t end) {
        std::vector<unsigned char> index(8 + 16 * count);
        std::memcpy(index.data(), "idx1", 4);
        putLe32(index.data() + 4, uint32_t(16 * count));
        for (size_t i = 0; i < count; ++i)
            std::memcpy(index.data() + 8 + 16 * i, entries[i].bytes, 16);
        return file.truncate(end) && file.writeAllAt(index.data(), index.size(), end);
    };
    size_t count = entries.size();
    int64_t end = whole;
    bool indexed = writeIndex(count, end);
    int indexErrno = errno;
    if (!indexed && (indexErrno == ENOSPC || indexErrno == EFBIG || indexErrno == EDQUOT)) {
        const auto fits = [&](size_t n) {
            const int64_t e = n ? entries[n - 1].end : first;
            return e + 8 + 16 * int64_t(n) <= r.size();
        };
        while (count > 0 && !fits(count))
            --count;
        end = count ? entries[count - 1].end : first;
        indexed = writeIndex(count, end);
        indexErrno = errno;
    }
    int64_t fileEnd = end + 8 + 16 * int64_t(count);
    if (!indexed) {
        if (!file.truncate(end))
            return fail(error, std::strerror(errno));
        fileEnd = end;
    }
    std::vector<uint32_t> chunks(layout.streams.size(), 0);
    std::vector<uint64_t> bytes(layout.streams.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        ++chunks[entries[i].stream];
        bytes[entries[i].stream] += entries[i].size;
    }

    // The header: sizes of the file and of the movie list, the counts of
    // frames and samples, and whether an index is there.
    const auto patch = [&](int64_t at, uint32_t v) {
        unsigned char b[4];
        putLe32(b, v);
        return file.writeAllAt(b, 4, at);
    };
    const uint32_t flags = r.u32(layout.avih + kAvihFlags).value_or(0);
    bool ok = patch(4, uint32_t(fileEnd - 8)) && patch(layout.movi - 4, uint32_t(end - layout.movi)) &&
              patch(layout.avih + kAvihFlags, indexed ? flags | kHasIndex : flags & ~kHasIndex);
    uint32_t videoFrames = 0;
    for (size_t s = 0; s < layout.streams.size() && ok; ++s) {
        const StreamHeader& h = layout.streams[s];
        const uint32_t length = h.sampleSize ? uint32_t(bytes[s] / h.sampleSize) : chunks[s];
        if (h.video && chunks[s] > videoFrames)
            videoFrames = chunks[s];
        ok = patch(h.strh + kStrhLength, length);
    }
    ok = ok && patch(layout.avih + kAvihTotalFrames, videoFrames);
    if (!ok)
        return fail(error, std::strerror(errno));
    if (!indexed)
        return fail(error, std::strerror(indexErrno));
    return true;
}

}  // namespace

bool repairAvi(RecordingFile& file, const std::vector<std::vector<bool>>& keyframes, std::string* error)
{
    return repair(
        file,
        [&](const Reader&, const Layout&, size_t s, size_t n, const Chunk& c) {
            const std::vector<bool>* keys = s < keyframes.size() ? &keyframes[s] : nullptr;
            return keys && n < keys->size() ? bool((*keys)[n]) : c.id[2] == 'w';
        },
        error);
}

bool repairAvi(RecordingFile& file, std::string* error)
{
    return repair(
        file,
        [](const Reader& r, const Layout& layout, size_t s, size_t, const Chunk& c) {
            const StreamHeader& h = layout.streams[s];
            return !h.video || c.id[2] != 'd' || pictureIsKeyFrame(r, h.compression, c);
        },
        error);
}

bool aviUnfinished(const RecordingFile& file)
{
    const Reader r(file);
    const auto riff = r.chunk(0);
    if (!riff || !riff->is("RIFF") || !r.fourcc(8, "AVI "))
        return false;
    // Every part of a finished file has its size, and the last one ends
    // where the file does.
    int64_t p = 0;
    for (;;) {
        const auto c = r.chunk(p);
        if (!c || !c->is("RIFF") || c->size == 0 || c->size == 0xFFFFFFFFu || c->end() > r.size())
            return true;
        p = c->end();
        if (p == r.size())
            return false;
    }
}

}  // namespace zib::capture
