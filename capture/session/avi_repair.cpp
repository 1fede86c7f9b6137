#include "capture/session/avi_repair.h"

#include "capture/session/recording_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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
constexpr uint32_t kNotKeyFrame = 0x80000000u;  // in a standard index's entry
constexpr int64_t kAvihTotalFrames = 16;
constexpr int64_t kAvihFlags = 12;
constexpr int64_t kStrhScale = 20;
constexpr int64_t kStrhRate = 24;
constexpr int64_t kStrhLength = 32;
constexpr int64_t kStrhSampleSize = 44;
constexpr size_t kMaxStreams = 100;
constexpr uint32_t kBitmapHeaderSize = 40;
constexpr uint32_t kMaxExtradata = 1u << 20;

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
    uint32_t scale = 0, rate = 0;  // its time unit: scale / rate seconds
    bool video = false;
    // The picture format (the BITMAPINFOHEADER of the strf chunk): its four
    // letters, size and depth, and where the codec's own settings that
    // follow it lie.
    uint32_t compression = 0;
    int width = 0, height = 0, bitCount = 0;
    int64_t extradata = 0;
    uint32_t extradataSize = 0;
    // Its super index: the chunk ("JUNK" until the file has a second part,
    // then "indx"), the four letters of the stream's chunks it names, and
    // how many parts it has room for.
    int64_t superIndex = -1;
    char chunkId[4] = {};
    uint32_t superIndexRoom = 0;
};

struct Layout {
    int64_t avih = -1;  // data of the avih chunk
    std::vector<StreamHeader> streams;
    int64_t movi = -1;  // position of the "movi" type of the first movie list
    int64_t odml = -1;  // the chunk of the "odml" list ("JUNK" until the file has a second part)
    int64_t dmlh = -1;  // data of its dmlh chunk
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

// A standard index chunk ("ix00" ...).
bool isStandardIndex(const Chunk& c)
{
    return c.id[0] == 'i' && c.id[1] == 'x' && c.id[2] >= '0' && c.id[2] <= '9' && c.id[3] >= '0' && c.id[3] <= '9';
}

// The super index of a stream list: an "indx" chunk, or the "JUNK" chunk the
// writer keeps in its place, that is an index of indexes.
void readSuperIndex(const Reader& r, const Chunk& c, StreamHeader& s)
{
    constexpr uint32_t kHeader = 24;
    unsigned char b[kHeader];
    if ((!c.is("indx") && !c.is("JUNK")) || c.size < kHeader || r.read(c.data(), b, kHeader) != kHeader)
        return;
    const bool indexOfIndexes = (b[0] | b[1] << 8) == 4 && b[2] == 0 && b[3] == 0;
    if (!indexOfIndexes)
        return;
    s.superIndex = c.at;
    std::memcpy(s.chunkId, b + 8, 4);
    s.superIndexRoom = (c.size - kHeader) / 16;
}

void readStreamList(const Reader& r, const Chunk& strl, Layout& out)
{
    const auto strh = r.chunk(strl.data() + 4);
    if (!strh || !strh->is("strh") || strh->size < kStrhSampleSize + 4)
        return;
    StreamHeader s;
    s.strh = strh->data();
    s.scale = r.u32(s.strh + kStrhScale).value_or(0);
    s.rate = r.u32(s.strh + kStrhRate).value_or(0);
    s.sampleSize = r.u32(s.strh + kStrhSampleSize).value_or(0);
    s.video = r.fourcc(s.strh, "vids");
    const auto strf = r.chunk(strh->end());
    if (s.video && strf && strf->is("strf") && strf->size >= kBitmapHeaderSize) {
        s.width = int32_t(r.u32(strf->data() + 4).value_or(0));
        s.height = std::abs(int32_t(r.u32(strf->data() + 8).value_or(0)));
        s.bitCount = int(r.u32(strf->data() + 12).value_or(0) >> 16);
        s.compression = r.u32(strf->data() + 16).value_or(0);
        s.extradata = strf->data() + kBitmapHeaderSize;
        s.extradataSize = std::min(strf->size - kBitmapHeaderSize, kMaxExtradata);
    }
    for (int64_t p = strh->end(); p < strl.end() && s.superIndex < 0;) {
        const auto c = r.chunk(p);
        if (!c || c->end() > strl.end())
            break;
        readSuperIndex(r, *c, s);
        p = c->end();
    }
    out.streams.push_back(s);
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
            readStreamList(r, *c, out);
        } else if ((c->is("JUNK") || c->is("LIST")) && r.fourcc(c->data(), "odml")) {
            const auto dmlh = r.chunk(c->data() + 4);
            if (dmlh && dmlh->is("dmlh") && dmlh->size >= 4) {
                out.odml = c->at;
                out.dmlh = dmlh->data();
            }
        }
        p = c->end();
    }
}

// The headers of the file up to its first movie list; false when it has none.
bool readLayout(const Reader& r, Layout& layout)
{
    for (int64_t p = 12; layout.movi < 0;) {
        const auto c = r.chunk(p);
        if (!c)
            return false;
        if (c->is("LIST") && r.fourcc(c->data(), "hdrl"))
            readHeaderList(r, *c, layout);
        else if (c->is("LIST") && r.fourcc(c->data(), "movi"))
            layout.movi = c->data();
        p = c->end();
    }
    return true;
}

// Which pictures of a stream are key frames (pictures that decode without
// the ones before them), learnt from the pictures:
// - a compression whose pictures all stand alone (Motion JPEG, Huffyuv,
//   uncompressed): every picture;
// - FFV1: each picture opens with its key frame bit, the first symbol of its
//   range coder (coded with the state 128, even odds), which is read here
//   without decoding the picture: a decoder would take about as long as the
//   recording took;
// - the others (MPEG-4, Xvid, MS-MPEG-4, H.264): libavcodec's decoder, told
//   to leave out all but the key pictures, tells which frames it made are
//   key frames.
class KeyPictures {
public:
    KeyPictures(const Reader& r, const StreamHeader& h) : r_(r)
    {
        const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
        const AVCodecID id = av_codec_get_id(tags, h.compression);
        const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
        if (id == AV_CODEC_ID_FFV1) {
            way_ = Way::FirstBit;
            return;
        }
        // A compression this build does not know or cannot decode is taken
        // as one whose pictures stand alone, so that a seek can go anywhere.
        if (!desc || (desc->props & AV_CODEC_PROP_INTRA_ONLY))
            return;
        const AVCodec* codec = avcodec_find_decoder(id);
        dec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (dec_ && pkt_ && frame_ && describe(h) && avcodec_open2(dec_, codec, nullptr) >= 0)
            way_ = Way::Decoder;
    }
    ~KeyPictures()
    {
        avcodec_free_context(&dec_);
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
    }
    KeyPictures(const KeyPictures&) = delete;
    KeyPictures& operator=(const KeyPictures&) = delete;

    // Hands over the picture chunk that is index entry `entry`; the key
    // frames found so far are in keys().
    void add(size_t entry, const Chunk& c)
    {
        if (c.size == 0)
            return;  // no picture: the one before shows longer
        switch (way_) {
        case Way::AllKey:
            keys_.push_back(entry);
            return;
        case Way::FirstBit: {
            // The range coder starts with the first two bytes, big-endian,
            // as its low end and 0xFF00 as its range, of which a 0 coded
            // with the state 128 takes the lower 0x7F80.
            unsigned char b[2];
            if (c.size >= 2 && r_.read(c.data(), b, 2) == 2 && (b[0] << 8 | b[1]) >= 0x7F80)
                keys_.push_back(entry);
            return;
        }
        case Way::Decoder:
            decode(entry, c);
            return;
        case Way::None:
            return;
        }
    }
    // After the last picture: the decoder gives what it still holds.
    void finish()
    {
        if (way_ == Way::Decoder && avcodec_send_packet(dec_, nullptr) >= 0)
            receive();
        way_ = Way::None;
    }
    const std::vector<size_t>& keys() const { return keys_; }

private:
    enum class Way { AllKey, FirstBit, Decoder, None };
    static constexpr uint32_t kMaxPictureBytes = 256u << 20;

    // The picture format as the stream format (a BITMAPINFOHEADER) gives it,
    // with the codec's own settings that follow it.
    bool describe(const StreamHeader& h)
    {
        dec_->codec_tag = h.compression;
        dec_->width = h.width;
        dec_->height = h.height;
        dec_->bits_per_coded_sample = h.bitCount;
        dec_->thread_count = 1;
        dec_->skip_frame = AVDISCARD_NONKEY;
        // A later part starts where a picture refers to ones before it; what
        // the decoder says of those is no news.
        dec_->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
        if (h.extradataSize > 0) {
            dec_->extradata = static_cast<uint8_t*>(av_mallocz(h.extradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!dec_->extradata)
                return false;
            dec_->extradata_size = int(r_.read(h.extradata, dec_->extradata, h.extradataSize));
        }
        return true;
    }
    void decode(size_t entry, const Chunk& c)
    {
        if (c.size > kMaxPictureBytes || av_new_packet(pkt_, int(c.size)) < 0)
            return;
        if (r_.read(c.data(), pkt_->data, c.size) == c.size) {
            pkt_->pts = pkt_->dts = int64_t(entry);
            // A picture that does not decode is no key frame; the next ones
            // are still tried.
            if (avcodec_send_packet(dec_, pkt_) == AVERROR(ENOMEM))
                way_ = Way::None;
            receive();
        }
        av_packet_unref(pkt_);
    }
    void receive()
    {
        while (avcodec_receive_frame(dec_, frame_) >= 0) {
            const int64_t entry = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->pkt_dts;
            if (frame_->key_frame && entry >= 0)
                keys_.push_back(size_t(entry));
            av_frame_unref(frame_);
        }
    }

    const Reader& r_;
    Way way_ = Way::AllKey;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::vector<size_t> keys_;
};

// One RIFF part of the file.
struct Part {
    int64_t riff = 0;  // its RIFF chunk
    int64_t movi = 0;  // the "movi" type of its movie list
    bool closed = false;
};

// What the parts hold, stream by stream.
struct Counts {
    explicit Counts(size_t streams) : chunks(streams), bytes(streams) {}
    void add(size_t stream, uint32_t size, bool video)
    {
        ++chunks[stream];
        bytes[stream] += size;
        pictures += video && size > 0;
    }
    std::vector<uint64_t> chunks, bytes;
    int64_t pictures = 0;
};

// A whole data chunk of the part that is being finished.
struct Entry {
    size_t stream;
    char id[4];
    uint32_t size;
    int64_t at;  // position of its id
    bool key;
    int64_t end() const { return at + 8 + size + (size & 1); }
};

// Walks the chunks of a movie list from its first one up to `limit`, handing
// each data chunk of a known stream to `visit`; stops at a chunk that is not
// whole, at the indexes that end a movie list and at the next part.  Answers
// the end of the last whole chunk.
template <class Visit>
int64_t walkMovie(const Reader& r, int64_t movi, int64_t limit, size_t streams, Visit&& visit)
{
    int64_t whole = movi + 4;
    for (;;) {
        const auto c = r.chunk(whole);
        if (!c || c->end() > limit || c->is("idx1") || c->is("RIFF") || isStandardIndex(*c))
            return whole;
        const int s = streamOf(*c);
        if (s >= 0 && size_t(s) < streams)
            visit(*c, size_t(s));
        whole = c->end();
    }
}

// The length of a stream in the units of its header: chunks, or samples of
// its sample size.
uint32_t lengthOf(const StreamHeader& h, uint64_t chunks, uint64_t bytes)
{
    return uint32_t(h.sampleSize ? bytes / h.sampleSize : chunks);
}

bool noRoom(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

}  // namespace

bool repairAvi(RecordingFile& file, std::string* error, AviRepairOutcome* outcome)
{
    AviRepairOutcome unused;
    AviRepairOutcome& result = outcome ? *outcome : unused;
    result = {};
    const Reader r(file);
    const auto riff = r.chunk(0);
    if (!riff || !riff->is("RIFF") || !r.fourcc(8, "AVI "))
        return fail(error, "no AVI header");

    Layout layout;
    if (!readLayout(r, layout))
        return fail(error, "no movie list");
    if (layout.avih < 0 || layout.streams.empty())
        return fail(error, "no stream headers");
    const size_t streamCount = layout.streams.size();

    // The parts: every one that has its size is whole.  After the last of
    // them comes the part being written, when its own headers reached the
    // disk.
    std::vector<Part> parts;
    for (int64_t p = 0;;) {
        const auto c = r.chunk(p);
        int64_t movi = layout.movi;
        if (!parts.empty()) {
            if (!c || !c->is("RIFF") || !r.fourcc(p + 8, "AVIX") || !r.fourcc(p + 12, "LIST") ||
                !r.fourcc(p + 20, "movi"))
                break;
            movi = p + 20;
        }
        const bool closed = c->size != 0 && c->size != 0xFFFFFFFFu && c->end() <= r.size();
        parts.push_back({p, movi, closed});
        if (!closed)
            break;
        p = c->end();
    }

    // What the whole parts hold; the frame count of the first one goes in
    // the main header.
    Counts kept(streamCount);
    const auto videoFrames = [&](const Counts& counts) {
        uint64_t frames = 0;
        for (size_t s = 0; s < streamCount; ++s)
            if (layout.streams[s].video)
                frames = std::max(frames, counts.chunks[s]);
        return uint32_t(frames);
    };
    uint32_t firstPartFrames = 0;
    for (const Part& part : parts) {
        if (!part.closed)
            break;
        const auto movie = r.chunk(part.movi - 8);
        if (!movie || !movie->is("LIST") || movie->end() > r.chunk(part.riff)->end())
            return fail(error, "a part without its movie list");
        walkMovie(r, part.movi, movie->end(), streamCount,
                  [&](const Chunk& c, size_t s) { kept.add(s, c.size, layout.streams[s].video); });
        if (part.riff == 0)
            firstPartFrames = videoFrames(kept);
    }

    // The whole chunks of the part being written, and the index entry of
    // each.  Sound chunks are all key frames; which pictures are is learnt
    // from the pictures.  An empty picture chunk holds no picture: the one
    // before shows longer.
    bool open = !parts.back().closed;
    const Part last = parts.back();
    std::vector<Entry> entries;
    int64_t whole = last.movi + 4;  // the end of the last whole chunk
    if (open) {
        std::vector<std::unique_ptr<KeyPictures>> keyPictures(streamCount);
        for (size_t s = 0; s < streamCount; ++s)
            if (layout.streams[s].video)
                keyPictures[s] = std::make_unique<KeyPictures>(r, layout.streams[s]);
        whole = walkMovie(r, last.movi, r.size(), streamCount, [&](const Chunk& c, size_t s) {
            const bool picture = keyPictures[s] && c.id[2] == 'd';
            if (picture)
                keyPictures[s]->add(entries.size(), c);
            entries.push_back({s, {c.id[0], c.id[1], c.id[2], c.id[3]}, c.size, c.at, !picture});
        });
        for (const auto& pictures : keyPictures) {
            if (!pictures)
                continue;
            pictures->finish();
            for (const size_t entry : pictures->keys())
                if (entry < entries.size())
                    entries[entry].key = true;
        }
    }
    const bool openFirst = open && parts.size() == 1;
    // A later part goes when it holds no whole chunk.
    const auto dropLast = [&] {
        parts.pop_back();
        open = false;
    };
    if (open && !openFirst && entries.empty())
        dropLast();
    if (open && !openFirst) {
        // A later part has its standard indexes, which its streams' super
        // indexes name.
        for (const StreamHeader& h : layout.streams) {
            if (h.superIndex < 0 || layout.odml < 0)
                return fail(error, "a part without its super index");
            if (h.superIndexRoom < parts.size())
                return fail(error, "more parts than the super index has room for");
        }
    }

    // The index of the first n entries: the old index "idx1" when the first
    // part is being written, else the standard index of each stream that
    // has chunks among them (a stream without any has none in this part,
    // and its super index passes the part by).
    const auto indexOf = [&](size_t n) {
        std::vector<unsigned char> index;
        const auto put = [&](const void* data, size_t size) {
            const auto* b = static_cast<const unsigned char*>(data);
            index.insert(index.end(), b, b + size);
        };
        const auto put32 = [&](uint32_t v) {
            unsigned char b[4];
            putLe32(b, v);
            put(b, 4);
        };
        if (openFirst) {
            put("idx1", 4);
            put32(uint32_t(16 * n));
            for (size_t i = 0; i < n; ++i) {
                const Entry& e = entries[i];
                put(e.id, 4);
                put32(e.key ? kKeyFrame : 0);
                put32(uint32_t(e.at - last.movi));
                put32(e.size);
            }
            return index;
        }
        for (size_t s = 0; s < streamCount; ++s) {
            uint32_t inStream = 0;
            for (size_t i = 0; i < n; ++i)
                inStream += entries[i].stream == s;
            if (inStream == 0)
                continue;
            const char name[4] = {'i', 'x', char('0' + s / 10), char('0' + s % 10)};
            put(name, 4);
            put32(24 + 8 * inStream);
            put32(2 | 1u << 24);  // two longs an entry, an index of chunks
            put32(inStream);
            put(layout.streams[s].chunkId, 4);
            put32(uint32_t(last.movi));
            put32(uint32_t(uint64_t(last.movi) >> 32));
            put32(0);
            for (size_t i = 0; i < n; ++i) {
                const Entry& e = entries[i];
                if (e.stream != s)
                    continue;
                put32(uint32_t(e.at + 8 - last.movi));
                put32(e.size | (e.key ? 0 : kNotKeyFrame));
            }
        }
        return index;
    };
    // Its size, from the chunks of each stream among them.
    const auto indexSize = [&](size_t n, const std::vector<uint64_t>& inStreams) {
        if (openFirst)
            return 8 + 16 * int64_t(n);
        int64_t size = 0;
        for (const uint64_t chunks : inStreams)
            size += chunks ? 32 + 8 * int64_t(chunks) : 0;
        return size;
    };
    std::vector<uint64_t> inStreams(streamCount);
    for (const Entry& e : entries)
        ++inStreams[e.stream];

    // The index goes after the last whole chunk, into the room the broken
    // one took up and the room kept for it beyond the end; then the file is
    // cut there.  When the disk has no room for it, the last chunks go as
    // well, until the index fits in the room the file took up.
    size_t count = entries.size();
    const auto endOf = [&](size_t n) {
        return n == entries.size() ? whole : n ? entries[n - 1].end() : last.movi + 4;
    };
    const auto writeIndex = [&](size_t n) {
        const std::vector<unsigned char> index = indexOf(n);
        return file.writeAllAt(index.data(), index.size(), endOf(n)) &&
               file.truncate(endOf(n) + int64_t(index.size()));
    };
    bool indexed = !open || writeIndex(count);
    int indexErrno = errno;
    if (!indexed && noRoom(indexErrno)) {
        while (count > 0 && endOf(count) + indexSize(count, inStreams) > r.size()) {
            --count;
            --inStreams[entries[count].stream];
        }
        if (count == 0 && !openFirst) {
            dropLast();
            indexed = true;
        } else {
            indexed = writeIndex(count);
            indexErrno = errno;
        }
    }
    if (!open)
        count = 0;
    // The end of the movie list's chunks, and of the file.
    const int64_t end = open ? endOf(count) : r.chunk(parts.back().riff)->end();
    int64_t fileEnd = open ? end + indexSize(count, inStreams) : end;
    if (!indexed || !open) {
        if (!file.truncate(end))
            return fail(error, std::strerror(errno));
        fileEnd = end;
    }

    // What the index lost, the longest stretch of a stream.
    std::vector<uint64_t> droppedChunks(streamCount), droppedBytes(streamCount);
    for (size_t i = count; i < entries.size(); ++i) {
        ++droppedChunks[entries[i].stream];
        droppedBytes[entries[i].stream] += entries[i].size;
    }
    for (size_t s = 0; s < streamCount; ++s) {
        const StreamHeader& h = layout.streams[s];
        if (h.rate > 0)
            result.droppedSeconds = std::max(
                result.droppedSeconds, double(lengthOf(h, droppedChunks[s], droppedBytes[s])) * h.scale / h.rate);
    }
    Counts inLast(streamCount);
    for (size_t i = 0; i < count; ++i)
        inLast.add(entries[i].stream, entries[i].size, layout.streams[entries[i].stream].video);
    for (size_t s = 0; s < streamCount; ++s) {
        kept.chunks[s] += inLast.chunks[s];
        kept.bytes[s] += inLast.bytes[s];
    }
    kept.pictures += inLast.pictures;
    result.pictures = kept.pictures;

    // The headers: the sizes of the part being finished and of its movie
    // list, the super indexes and the frame count of the whole file when it
    // has several parts, and the lengths of the streams.
    const auto patch = [&](int64_t at, uint32_t v) {
        unsigned char b[4];
        putLe32(b, v);
        return file.writeAllAt(b, 4, at);
    };
    const auto rename = [&](int64_t at, const char* fourcc) { return file.writeAllAt(fourcc, 4, at); };
    bool ok = true;
    if (open) {
        ok = patch(last.riff + 4, uint32_t(fileEnd - last.riff - 8)) &&
             patch(last.movi - 4, uint32_t((openFirst ? end : fileEnd) - last.movi));
    }
    if (openFirst) {
        const uint32_t flags = r.u32(layout.avih + kAvihFlags).value_or(0);
        ok = ok && patch(layout.avih + kAvihFlags, indexed ? flags | kHasIndex : flags & ~kHasIndex);
        firstPartFrames = videoFrames(kept);
        // The standard indexes of a first part that was being closed went
        // with what followed its last whole chunk.
        for (const StreamHeader& h : layout.streams)
            if (h.superIndex >= 0 && r.fourcc(h.superIndex, "indx"))
                ok = ok && rename(h.superIndex, "JUNK") && patch(h.superIndex + 8 + 4, 0);
    } else if (parts.size() > 1) {
        if (open && indexed) {
            // Each stream's super index names the standard indexes of the
            // parts before, and this part's when it has chunks of the
            // stream.
            int64_t at = end;
            for (size_t s = 0; s < streamCount && ok; ++s) {
                const StreamHeader& h = layout.streams[s];
                ok = rename(h.superIndex, "indx");
                if (inLast.chunks[s] == 0) {
                    ok = ok && patch(h.superIndex + 8 + 4, uint32_t(parts.size() - 1));
                    continue;
                }
                const int64_t entry = h.superIndex + 8 + 24 + 16 * int64_t(parts.size() - 1);
                const uint32_t size = 32 + 8 * uint32_t(inLast.chunks[s]);
                ok = ok && patch(h.superIndex + 8 + 4, uint32_t(parts.size())) && patch(entry, uint32_t(at)) &&
                     patch(entry + 4, uint32_t(uint64_t(at) >> 32)) && patch(entry + 8, size) &&
                     patch(entry + 12, lengthOf(h, inLast.chunks[s], inLast.bytes[s]));
                at += size;
            }
        }
        if (layout.odml >= 0)
            ok = ok && rename(layout.odml, "LIST") && patch(layout.dmlh, videoFrames(kept));
    }
    for (size_t s = 0; s < streamCount && ok; ++s)
        ok = patch(layout.streams[s].strh + kStrhLength, lengthOf(layout.streams[s], kept.chunks[s], kept.bytes[s]));
    ok = ok && patch(layout.avih + kAvihTotalFrames, firstPartFrames);
    if (!ok)
        return fail(error, std::strerror(errno));
    if (!indexed)
        return fail(error, std::strerror(indexErrno));
    return true;
}

bool aviUnfinished(const RecordingFile& file)
{
    const Reader r(file);
    const auto riff = r.chunk(0);
    if (!riff || !riff->is("RIFF") || !r.fourcc(8, "AVI "))
        return false;
    // Every part of a finished file has its size, and the last one ends
    // where the file does.  A file of several parts is finished last of
    // all by naming its "odml" list: until then the file may end with a
    // part that was just closed, before the next one reached the disk.
    int64_t p = 0;
    for (bool several = false;; several = true) {
        const auto c = r.chunk(p);
        if (!c || !c->is("RIFF") || c->size == 0 || c->size == 0xFFFFFFFFu || c->end() > r.size())
            return true;
        p = c->end();
        if (p == r.size()) {
            Layout layout;
            return several && readLayout(r, layout) && layout.odml >= 0 && !r.fourcc(layout.odml, "LIST");
        }
    }
}

}  // namespace zib::capture
