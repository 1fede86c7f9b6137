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
constexpr int64_t kAvihTotalFrames = 16;
constexpr int64_t kAvihFlags = 12;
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
    bool video = false;
    // The picture format (the BITMAPINFOHEADER of the strf chunk): its four
    // letters, size and depth, and where the codec's own settings that
    // follow it lie.
    uint32_t compression = 0;
    int width = 0, height = 0, bitCount = 0;
    int64_t extradata = 0;
    uint32_t extradataSize = 0;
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
                if (s.video && strf && strf->is("strf") && strf->size >= kBitmapHeaderSize) {
                    s.width = int32_t(r.u32(strf->data() + 4).value_or(0));
                    s.height = std::abs(int32_t(r.u32(strf->data() + 8).value_or(0)));
                    s.bitCount = int(r.u32(strf->data() + 12).value_or(0) >> 16);
                    s.compression = r.u32(strf->data() + 16).value_or(0);
                    s.extradata = strf->data() + kBitmapHeaderSize;
                    s.extradataSize = std::min(strf->size - kBitmapHeaderSize, kMaxExtradata);
                }
                out.streams.push_back(s);
            }
        }
        p = c->end();
    }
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

}  // namespace

bool repairAvi(RecordingFile& file, std::string* error)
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
    // Sound chunks are all key frames; which pictures are is learnt from
    // the pictures.  An empty picture chunk holds no picture: the one
    // before shows longer.
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<KeyPictures>> keyPictures(layout.streams.size());
    for (size_t s = 0; s < layout.streams.size(); ++s)
        if (layout.streams[s].video)
            keyPictures[s] = std::make_unique<KeyPictures>(r, layout.streams[s]);
    const int64_t first = layout.movi + 4;
    int64_t whole = first;  // the end of the last whole chunk
    for (;;) {
        const auto c = r.chunk(whole);
        if (!c || c->end() > r.size() || c->is("idx1"))
            break;
        const int s = streamOf(*c);
        if (s >= 0 && size_t(s) < layout.streams.size()) {
            Entry e{size_t(s), c->size, c->end(), {}};
            const bool picture = keyPictures[e.stream] && c->id[2] == 'd';
            if (picture)
                keyPictures[e.stream]->add(entries.size(), *c);
            std::memcpy(e.bytes, c->id, 4);
            putLe32(e.bytes + 4, picture ? 0 : kKeyFrame);
            putLe32(e.bytes + 8, uint32_t(c->at - layout.movi));
            putLe32(e.bytes + 12, c->size);
            entries.push_back(e);
        }
        whole = c->end();
    }
    for (const auto& pictures : keyPictures) {
        if (!pictures)
            continue;
        pictures->finish();
        for (const size_t entry : pictures->keys())
            if (entry < entries.size())
                putLe32(entries[entry].bytes + 4, kKeyFrame);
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
