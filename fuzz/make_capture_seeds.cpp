// Writes the seed inputs of the capture program's fuzzers:
//   OUT/fuzz_avi_repair/    small recordings of the program's recorder, one
//                           for each family of compressors, finished and as
//                           a kill leaves them; and the same recordings laid
//                           out in several RIFF parts, as the recorder lays
//                           out those past 1 GiB, finished and killed in
//                           their last part
//   OUT/fuzz_strip_record/  strip records as the program writes them, and as
//                           a kill leaves them
// Usage: make_capture_seeds OUT
#include "capture/session/avi_recorder.h"
#include "capture/session/avi_repair.h"
#include "capture/session/recording_file.h"
#include "capture/strip_record.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

using namespace zib::capture;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr int kWidth = 16, kHeight = 16, kSoundRate = 8000;

uint32_t le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

void putLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void append32(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 4);
    putLe32(b, b.size() - 4, v);
}

void appendFourcc(Bytes& b, const char* fourcc) { b.insert(b.end(), fourcc, fourcc + 4); }

bool is(const Bytes& b, size_t at, const char* fourcc)
{
    return at + 4 <= b.size() && std::memcmp(b.data() + at, fourcc, 4) == 0;
}

Bytes readFile(int fd)
{
    Bytes out;
    uint8_t buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
        at += n;
    }
}

bool writeSeed(const fs::path& file, const Bytes& bytes)
{
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// A recording of the program's recorder: the file as its headers left it
// right after the start (as a kill leaves it, with the chunks written
// since), and the file as it is finished.
struct Recording {
    Bytes start, finished;
};

AVFrame* picture(int n)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUYV422;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 2 * kWidth; ++x)
            f->data[0][y * f->linesize[0] + x] = uint8_t(x * 5 + y * 3 + n * 11);
    return f;
}

AVFrame* tone(int64_t from, int samples)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = kSoundRate;
    av_channel_layout_default(&f->ch_layout, 1);
    f->nb_samples = samples;
    av_frame_get_buffer(f, 0);
    auto* s = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < samples; ++i)
        s[i] = int16_t(((from + i) % 40 - 20) * 500);
    return f;
}

// `pictures` pictures, one every `spacing` frame slots, and with a sound
// compressor the tone along them.
bool record(const char* video, const char* audio, int pictures, int spacing, Recording* out)
{
    const int fd = ::memfd_create("seed.avi", MFD_CLOEXEC);
    const int watched = fd >= 0 ? ::dup(fd) : -1;
    if (watched < 0)
        return false;
    AviRecorder rec;
    std::string error;
    const RecorderAudioInput sound{kSoundRate, 1, AV_SAMPLE_FMT_S16};
    if (!rec.open(fd, video, RecorderVideoInput{kWidth, kHeight, AV_PIX_FMT_YUYV422, {30, 1}}, audio ? audio : "",
                  audio ? &sound : nullptr, &error)) {
        std::fprintf(stderr, "%s: %s\n", video, error.c_str());
        ::close(watched);
        return false;
    }
    out->start = readFile(watched);
    for (int n = 0; n < pictures; ++n) {
        AVFrame* f = picture(n);
        rec.pushVideo(f, int64_t(n) * spacing, AVRational{1, 30});
        av_frame_free(&f);
        const int64_t from = int64_t(n) * spacing * kSoundRate / 30, to = int64_t(n + 1) * spacing * kSoundRate / 30;
        if (audio) {
            f = tone(from, int(to - from));
            rec.pushAudio(f);
            av_frame_free(&f);
        }
        while (rec.videoFramesWritten() < n + 1 && !rec.failed())
            std::this_thread::yield();
    }
    const bool finished = rec.finish(&error);
    out->finished = readFile(watched);
    ::close(watched);
    if (!finished)
        std::fprintf(stderr, "%s: %s\n", video, error.c_str());
    return finished;
}

// What a finished one-part recording holds, for laying it out anew.
struct Layout {
    struct Chunk {
        Bytes bytes;  // id, size, data and padding
        size_t stream;
        bool key;
    };
    struct Stream {
        size_t strh = 0, superIndex = 0;  // data of the strh chunk, the super index's chunk
        uint32_t sampleSize = 0;
        bool video = false;
    };
    size_t avih = 0, odml = 0, movieList = 0;  // data of avih, the odml chunk, the movie list's chunk
    std::vector<Stream> streams;
    std::vector<Chunk> chunks;
};

bool readLayout(const Bytes& f, Layout* out)
{
    if (f.size() < 12 || !is(f, 0, "RIFF") || !is(f, 8, "AVI "))
        return false;
    const auto end = [&](size_t at) { return at + 8 + le32(f, at + 4) + (le32(f, at + 4) & 1); };
    size_t idx1 = 0;
    for (size_t at = 12; at + 8 <= f.size(); at = end(at)) {
        if (is(f, at, "LIST") && is(f, at + 8, "hdrl")) {
            for (size_t h = at + 12; h < end(at); h = end(h)) {
                if (is(f, h, "avih"))
                    out->avih = h + 8;
                if (is(f, h, "JUNK") && is(f, h + 8, "odml"))
                    out->odml = h;
                if (!is(f, h, "LIST") || !is(f, h + 8, "strl"))
                    continue;
                Layout::Stream s;
                for (size_t c = h + 12; c < end(h); c = end(c)) {
                    if (is(f, c, "strh")) {
                        s.strh = c + 8;
                        s.video = is(f, c + 8, "vids");
                        s.sampleSize = le32(f, c + 8 + 44);
                    }
                    if (is(f, c, "JUNK") && le32(f, c + 8) == 4)
                        s.superIndex = c;
                }
                out->streams.push_back(s);
            }
        } else if (is(f, at, "LIST") && is(f, at + 8, "movi")) {
            out->movieList = at;
            for (size_t c = at + 12; c < end(at); c = end(c)) {
                if (!std::isdigit(f[c]) || !std::isdigit(f[c + 1]))
                    return false;
                out->chunks.push_back({Bytes(f.begin() + long(c), f.begin() + long(end(c))),
                                       size_t((f[c] - '0') * 10 + (f[c + 1] - '0')), false});
            }
        } else if (is(f, at, "idx1")) {
            idx1 = at;
        }
    }
    if (!out->avih || !out->odml || !out->movieList || !idx1 || le32(f, idx1 + 4) != 16 * out->chunks.size())
        return false;
    for (size_t i = 0; i < out->chunks.size(); ++i)
        out->chunks[i].key = (le32(f, idx1 + 8 + 16 * i + 4) & 0x10) != 0;
    for (const Layout::Stream& s : out->streams)
        if (!s.strh || !s.superIndex)
            return false;
    return !out->streams.empty();
}

// The recording laid out in parts, the first of them starting at chunk
// `starts[0]` == 0, as the recorder lays out a recording past 1 GiB: the
// first part "AVI " with the headers, its movie list ending in the standard
// indexes of its chunks and the old index after it; the next ones "AVIX",
// each a movie list ending in its standard indexes, named by the streams'
// super indexes in the headers.  With `killed`, the last part is the one
// being written when a kill came: without its sizes and indexes, and the
// headers as the start left them, but for the super index entries of the
// parts before it.
Bytes inParts(const Recording& r, const Layout& l, const std::vector<size_t>& starts, bool killed)
{
    const Bytes& head = killed ? r.start : r.finished;
    Bytes out(head.begin(), head.begin() + long(l.movieList));
    struct Entry {
        uint64_t at;
        uint32_t size, duration;
    };
    std::vector<std::vector<Entry>> super(l.streams.size());
    std::vector<uint64_t> chunks(l.streams.size()), bytes(l.streams.size());
    uint32_t firstFrames = 0;
    const auto length = [&](size_t s, uint64_t n, uint64_t b) {
        return uint32_t(l.streams[s].sampleSize ? b / l.streams[s].sampleSize : n);
    };
    for (size_t part = 0; part < starts.size(); ++part) {
        const size_t from = starts[part], to = part + 1 < starts.size() ? starts[part + 1] : l.chunks.size();
        const bool open = killed && part + 1 == starts.size();
        const size_t riff = part ? out.size() : 0;
        if (part) {
            appendFourcc(out, "RIFF");
            append32(out, 0xFFFFFFFFu);
            appendFourcc(out, "AVIX");
        }
        const size_t list = out.size();
        appendFourcc(out, "LIST");
        append32(out, 0xFFFFFFFFu);
        appendFourcc(out, "movi");
        const size_t movi = list + 8;
        std::vector<size_t> at;
        std::vector<uint64_t> inPart(l.streams.size()), bytesInPart(l.streams.size());
        for (size_t c = from; c < to; ++c) {
            at.push_back(out.size() - movi);
            out.insert(out.end(), l.chunks[c].bytes.begin(), l.chunks[c].bytes.end());
            ++inPart[l.chunks[c].stream];
            bytesInPart[l.chunks[c].stream] += le32(l.chunks[c].bytes, 4);
        }
        if (open)
            break;
        for (size_t s = 0; s < l.streams.size(); ++s) {
            const size_t ix = out.size();
            out.insert(out.end(), {'i', 'x', uint8_t('0' + s / 10), uint8_t('0' + s % 10)});
            append32(out, uint32_t(24 + 8 * inPart[s]));
            append32(out, 2 | 1u << 24);
            append32(out, uint32_t(inPart[s]));
            out.insert(out.end(), head.begin() + long(l.streams[s].superIndex + 16),
                       head.begin() + long(l.streams[s].superIndex + 20));
            append32(out, uint32_t(movi));
            append32(out, uint32_t(uint64_t(movi) >> 32));
            append32(out, 0);
            for (size_t c = from; c < to; ++c) {
                if (l.chunks[c].stream != s)
                    continue;
                append32(out, uint32_t(at[c - from] + 8));
                append32(out, le32(l.chunks[c].bytes, 4) | (l.chunks[c].key ? 0 : 0x80000000u));
            }
            super[s].push_back({ix, uint32_t(out.size() - ix), length(s, inPart[s], bytesInPart[s])});
            chunks[s] += inPart[s];
            bytes[s] += bytesInPart[s];
        }
        putLe32(out, list + 4, uint32_t(out.size() - movi));
        if (part == 0) {
            appendFourcc(out, "idx1");
            append32(out, uint32_t(16 * (to - from)));
            for (size_t c = from; c < to; ++c) {
                out.insert(out.end(), l.chunks[c].bytes.begin(), l.chunks[c].bytes.begin() + 4);
                append32(out, l.chunks[c].key ? 0x10 : 0);
                append32(out, uint32_t(at[c - from]));
                append32(out, le32(l.chunks[c].bytes, 4));
            }
            for (size_t s = 0; s < l.streams.size(); ++s)
                if (l.streams[s].video)
                    firstFrames = std::max(firstFrames, uint32_t(inPart[s]));
        }
        putLe32(out, riff + 4, uint32_t(out.size() - riff - 8));
    }
    for (size_t s = 0; s < l.streams.size(); ++s) {
        const size_t indx = l.streams[s].superIndex;
        std::memcpy(out.data() + indx, "indx", 4);
        putLe32(out, indx + 12, uint32_t(super[s].size()));
        for (size_t i = 0; i < super[s].size(); ++i) {
            const size_t e = indx + 32 + 16 * i;
            putLe32(out, e, uint32_t(super[s][i].at));
            putLe32(out, e + 4, uint32_t(super[s][i].at >> 32));
            putLe32(out, e + 8, super[s][i].size);
            putLe32(out, e + 12, super[s][i].duration);
        }
    }
    if (!killed) {
        uint32_t frames = 0;
        for (size_t s = 0; s < l.streams.size(); ++s) {
            putLe32(out, l.streams[s].strh + 32, length(s, chunks[s], bytes[s]));
            if (l.streams[s].video)
                frames = std::max(frames, uint32_t(chunks[s]));
        }
        std::memcpy(out.data() + l.odml, "LIST", 4);
        putLe32(out, l.odml + 20, frames);
        putLe32(out, l.avih + 16, firstFrames);
    }
    return out;
}

// The file as a kill leaves it after its first `bytes` bytes: the headers
// as the start left them, the chunks written since.
Bytes killedAt(const Recording& r, size_t bytes)
{
    Bytes out(r.finished.begin(), r.finished.begin() + long(std::min(bytes, r.finished.size())));
    std::copy(r.start.begin(), r.start.begin() + long(std::min(r.start.size(), out.size())), out.begin());
    return out;
}

// The chunk where the part that starts at chunk `from` ends, so that each
// of `parts` parts holds about as many.
std::vector<size_t> partStarts(size_t chunks, size_t parts)
{
    std::vector<size_t> out;
    for (size_t p = 0; p < parts; ++p)
        out.push_back(chunks * p / parts);
    return out;
}

// Checks that the repair takes a seed the way it takes the recorder's own
// files: a finished one stays as it is, a killed one is finished.
bool repairs(const Bytes& seed, bool finished)
{
    const int fd = ::memfd_create("check.avi", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, seed.data(), seed.size()) != ssize_t(seed.size()))
        return false;
    RecordingFile file(fd);
    if (aviUnfinished(file) == finished)
        return false;
    std::string error;
    return finished || (repairAvi(file, &error) && !aviUnfinished(file));
}

bool recordingSeeds(const fs::path& dir)
{
    struct Family {
        const char* name;
        const char* video;
        const char* audio;
        int pictures, spacing;
        bool parts;  // also laid out in several parts
    } families[] = {
        {"uncompressed", "rawvideo", "pcm_s16le", 20, 1, true},
        {"mjpeg", "mjpeg", nullptr, 20, 1, false},
        {"mpeg4-mp3", "mpeg4", "libmp3lame", 40, 2, true},
        {"msmpeg4v2-alaw", "msmpeg4v2", "pcm_alaw", 40, 1, false},
        {"x264-adpcm", "libx264", "adpcm_ms", 40, 1, true},
        {"ffv1", "ffv1", nullptr, 20, 1, false},
    };
    bool ok = true;
    for (const Family& f : families) {
        if (!avcodec_find_encoder_by_name(f.video) || (f.audio && !avcodec_find_encoder_by_name(f.audio)))
            continue;  // not in this build
        Recording r;
        Layout l;
        if (!record(f.video, f.audio, f.pictures, f.spacing, &r) || !readLayout(r.finished, &l)) {
            std::fprintf(stderr, "no recording with %s\n", f.name);
            ok = false;
            continue;
        }
        const std::string name = f.name;
        const size_t firstChunk = l.movieList + 12;
        std::vector<std::pair<std::string, Bytes>> seeds = {
            {name + "-finished.avi", r.finished},
            {name + "-killed-before-a-picture.avi", r.start},
            {name + "-killed.avi", killedAt(r, firstChunk + (r.finished.size() - firstChunk) * 2 / 3)},
        };
        std::vector<bool> finished = {true, false, false};
        if (f.parts) {
            for (const size_t parts : {2, 3}) {
                const std::string n = name + "-" + std::to_string(parts) + "-parts";
                const std::vector<size_t> starts = partStarts(l.chunks.size(), parts);
                seeds.push_back({n + "-finished.avi", inParts(r, l, starts, false)});
                finished.push_back(true);
                const Bytes killed = inParts(r, l, starts, true);
                // Killed in the middle of a chunk of the last part.
                seeds.push_back({n + "-killed.avi", Bytes(killed.begin(), killed.end() - 5)});
                finished.push_back(false);
            }
            // Killed right after the first chunk of the second part.
            std::vector<size_t> starts = partStarts(l.chunks.size(), 2);
            Layout first = l;
            first.chunks.resize(starts[1] + 1);
            seeds.push_back({name + "-killed-after-a-part.avi", inParts(r, first, starts, true)});
            finished.push_back(false);
        }
        for (size_t i = 0; i < seeds.size(); ++i) {
            if (!repairs(seeds[i].second, finished[i])) {
                std::fprintf(stderr, "the repair does not take %s as it should\n", seeds[i].first.c_str());
                ok = false;
            }
            ok = writeSeed(dir / seeds[i].first, seeds[i].second) && ok;
        }
    }
    return ok;
}

Bytes recordText(const std::string& folder, const std::vector<RecordedFile>& files, const std::string& recording,
                 const std::vector<std::string>& parts)
{
    fs::remove_all(folder);
    StripRecord record;
    std::vector<RecordedFile> ended;
    if (!record.open(folder, &ended) || !record.write(files, recording))
        return {};
    for (const std::string& part : parts)
        if (!record.notePart(part, true))
            return {};
    const int fd = ::open(record.path().c_str(), O_RDONLY | O_CLOEXEC);
    const Bytes out = fd >= 0 ? readFile(fd) : Bytes();
    if (fd >= 0)
        ::close(fd);
    record.remove();
    return out;
}

bool stripRecordSeeds(const fs::path& dir)
{
    char tmpl[] = "/tmp/zib-seeds-XXXXXX";
    if (!::mkdtemp(tmpl))
        return false;
    const std::string folder = std::string(tmpl) + "/records";
    const Bytes one = recordText(folder, {{"/home/user/.local/share/lbvideo/video/video000001.avi", false}}, "", {});
    const Bytes several = recordText(folder,
                                     {{"/home/user/video/video000001.avi", false},
                                      {"/home/user/snap/img000001.jpg", true},
                                      {"/home/user/비디오/video000002.avi", false},
                                      {"/home/user/odd\\name\nwith a break.avi", true}},
                                     "/home/user/video/video000003.avi",
                                     {"/media/usb/saved/.video000001.avi.grabbet-0123456789abcdef.part",
                                      "/home/user/keep/.img000001.jpg.grabbet-fedcba9876543210.part"});
    fs::remove_all(tmpl);
    if (one.empty() || several.empty())
        return false;
    // Cut short in a line, as a kill while the record is rewritten leaves
    // it; a shorter record written over a longer one that was not cut back;
    // a record of an earlier version, which kept no run number.
    Bytes cut(several.begin(), several.begin() + long(several.size() / 2));
    Bytes over = several;
    std::copy(one.begin(), one.end(), over.begin());
    std::string older(one.begin(), one.end());
    const size_t run = older.find("run ");
    older.erase(run, older.find('\n', run) + 1 - run);
    return writeSeed(dir / "one.txt", one) && writeSeed(dir / "several.txt", several) &&
           writeSeed(dir / "cut-short.txt", cut) && writeSeed(dir / "rewritten-shorter.txt", over) &&
           writeSeed(dir / "earlier-version.txt", Bytes(older.begin(), older.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const fs::path out = argv[1];
    fs::create_directories(out / "fuzz_avi_repair");
    fs::create_directories(out / "fuzz_strip_record");
    const bool recordings = recordingSeeds(out / "fuzz_avi_repair");
    const bool records = stripRecordSeeds(out / "fuzz_strip_record");
    return recordings && records ? 0 : 1;
}
