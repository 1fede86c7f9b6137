#include "capture/session/avi_repair.h"

#include "capture/session/recording_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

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
                out.streams.push_back(s);
            }
        }
        p = c->end();
    }
}

}  // namespace

bool repairAvi(RecordingFile& file, const std::vector<std::vector<bool>>& keyframes, std::string* error)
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

    // The whole chunks of the movie list, and the index that lists them.
    std::vector<unsigned char> index;
    std::vector<uint32_t> chunks(layout.streams.size(), 0);
    std::vector<uint64_t> bytes(layout.streams.size(), 0);
    int64_t end = layout.movi + 4;
    for (;;) {
        const auto c = r.chunk(end);
        if (!c || c->end() > r.size() || c->is("idx1"))
            break;
        const int s = streamOf(*c);
        if (s >= 0 && size_t(s) < layout.streams.size()) {
            const size_t n = chunks[size_t(s)]++;
            bytes[size_t(s)] += c->size;
            const bool sound = c->id[2] == 'w';
            const std::vector<bool>* keys = size_t(s) < keyframes.size() ? &keyframes[size_t(s)] : nullptr;
            const bool key = keys && n < keys->size() ? bool((*keys)[n]) : sound;
            unsigned char e[16];
            std::memcpy(e, c->id, 4);
            putLe32(e + 4, key ? kKeyFrame : 0);
            putLe32(e + 8, uint32_t(c->at - layout.movi));
            putLe32(e + 12, c->size);
            index.insert(index.end(), e, e + 16);
        }
        end = c->end();
    }
    // Cut off the broken chunk, then append the index where it fits.
    if (!file.truncate(end))
        return fail(error, std::strerror(errno));
    unsigned char head[8];
    std::memcpy(head, "idx1", 4);
    putLe32(head + 4, uint32_t(index.size()));
    bool indexed = file.writeAllAt(head, 8, end) &&
                   (index.empty() || file.writeAllAt(index.data(), index.size(), end + 8));
    const int indexErrno = errno;
    int64_t fileEnd = end + 8 + int64_t(index.size());
    if (!indexed) {
        file.truncate(end);
        fileEnd = end;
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

}  // namespace zib::capture
