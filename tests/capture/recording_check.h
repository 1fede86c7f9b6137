// What FFmpeg's own AVI reader and libavcodec's decoders find in a recording
// of the capture program, for its media tests: which pictures the index
// marks as key frames against which ones the decoder finds to be, whether a
// seek lands on a picture that decodes without a complaint, the lengths the
// header gives against what is in the file, and where the test camera's
// moving mark stands in the first pictures.
#pragma once

#include "media_probe.h"

#include "capture/session/codec_tables.h"
#include "capture/session/session_av.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace zib::capture::test {

// The test camera's mark: a green square of this size near the bottom edge
// that moves on by its own width with every picture.
constexpr int kMarkSize = 8;

struct RecordingCheck {
    QString error;             // the file could not be opened at all
    QStringList complaints;    // warnings and errors while opening and decoding it from the start
    // Pictures.
    int headerFrames = 0;      // the length the header gives, in frames
    double frameRate = 0;
    int frameSlots = 0;        // the last picture's frame slot + 1
    int pictures = 0;          // chunks that hold a picture
    int keyPictures = 0;       // of which the decoder found these to be key frames
    QStringList keyMismatches; // pictures the index and the decoder disagree on
    QStringList seekProblems;  // seeks that did not land on the key picture before the point, or not cleanly
    std::vector<int> pictureSlots;  // per picture: its frame slot, as read from the start
    std::vector<int> marks;    // per slot of the first ones: the mark's left edge (-1: no picture in the slot)
    // The chunks of every stream: how far the last one reaches into the
    // file, and how large the largest is.
    int64_t lastChunkEnd = 0, largestChunk = 0;
    // Sound.
    bool sound = false;
    double soundHeaderSeconds = 0;
    double soundSeconds = 0;   // decoded
};

namespace detail {

// Where the warnings and errors of FFmpeg's work on this thread go (none:
// FFmpeg's own log).  The check opens its demuxer and decoders on its own
// thread, and its decoders use no threads of their own, so that it hears
// them and nothing that other threads do meanwhile (the test camera's
// filters, a recorder's encoders).
inline thread_local QStringList* logSink = nullptr;

inline void collectLog(void* avcl, int level, const char* fmt, va_list vl)
{
    if (!logSink) {
        av_log_default_callback(avcl, level, fmt, vl);
        return;
    }
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(avcl, level, fmt, vl, line, sizeof line, &prefix);
    *logSink << QString::fromUtf8(line).trimmed();
}

// Collects the warnings and errors of FFmpeg's work on this thread while it
// lives (the innermost of several).
class LogCollector {
public:
    explicit LogCollector(QStringList* sink) : previous_(std::exchange(logSink, sink))
    {
        static std::once_flag installed;
        std::call_once(installed, [] { av_log_set_callback(collectLog); });
    }
    ~LogCollector() { logSink = previous_; }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

private:
    QStringList* previous_;
};

inline AVCodecContext* openDecoder(const AVStream* st)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!c)
        return nullptr;
    c->thread_count = 1;
    if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0)
        avcodec_free_context(&c);
    return c;
}

// The left edge of the green mark in the picture's row through the mark,
// or -1 when there is none.
inline int markIn(const AVFrame* f)
{
    // The full-range formats of Motion JPEG go as their plain kin, with
    // their range told.
    AVPixelFormat format = AVPixelFormat(f->format);
    const bool fullRange = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                           format == AV_PIX_FMT_YUVJ444P || f->color_range == AVCOL_RANGE_JPEG;
    if (format == AV_PIX_FMT_YUVJ420P)
        format = AV_PIX_FMT_YUV420P;
    else if (format == AV_PIX_FMT_YUVJ422P)
        format = AV_PIX_FMT_YUV422P;
    else if (format == AV_PIX_FMT_YUVJ444P)
        format = AV_PIX_FMT_YUV444P;
    SwsContext* sws = sws_getContext(f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB24, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    if (!sws)
        return -1;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(sws, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(size_t(f->width) * f->height * 3);
    uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int stride[4] = {f->width * 3, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
    const uint8_t* row = rgb.data() + size_t(f->height - 2 - kMarkSize / 2) * f->width * 3;
    int sum = 0, count = 0;
    for (int x = 0; x < f->width; ++x) {
        const uint8_t* p = row + 3 * x;
        if (p[1] > 150 && p[0] < 110 && p[2] < 110) {
            sum += x;
            ++count;
        }
    }
    return count ? int(std::lround(double(sum) / count - (kMarkSize - 1) / 2.0)) : -1;
}

}  // namespace detail

// Reads the recording with FFmpeg's demuxer and decoders.  `earlySlots`:
// how many of the first frame slots to find the mark in.
inline RecordingCheck checkRecording(const std::string& path, int earlySlots = 0)
{
    RecordingCheck out;
    detail::LogCollector log(&out.complaints);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
        out.error = "cannot be opened";
        avformat_close_input(&fmt);
        return out;
    }
    const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int as = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vs < 0) {
        out.error = "no pictures";
        avformat_close_input(&fmt);
        return out;
    }
    const AVStream* vst = fmt->streams[vs];
    out.headerFrames = int(vst->nb_frames);
    out.frameRate = av_q2d(vst->avg_frame_rate.num ? vst->avg_frame_rate : av_inv_q(vst->time_base));
    AVCodecContext* vdec = detail::openDecoder(vst);
    AVCodecContext* adec = nullptr;
    if (as >= 0) {
        out.sound = true;
        const AVStream* ast = fmt->streams[as];
        // The header's length, in the stream's units (blocks of samples
        // where the sound comes in blocks of one size).
        const int64_t length = ast->duration != AV_NOPTS_VALUE ? ast->duration : ast->nb_frames;
        out.soundHeaderSeconds = double(length) * av_q2d(ast->time_base);
        adec = detail::openDecoder(ast);
    }
    if (!vdec || (as >= 0 && !adec)) {
        out.error = "no decoder";
        avcodec_free_context(&vdec);
        avcodec_free_context(&adec);
        avformat_close_input(&fmt);
        return out;
    }
    out.marks.assign(size_t(earlySlots), -1);

    // The key marks of the file's index, as FFmpeg reads them, by frame
    // slot.
    std::map<int64_t, bool> indexKey;
    for (int i = 0; i < avformat_index_get_entries_count(vst); ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(const_cast<AVStream*>(vst), i);
        indexKey[e->timestamp] = (e->flags & AVINDEX_KEYFRAME) != 0;
    }

    // From the start: every picture and all of the sound.
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<bool> marked;   // per picture: the index calls it a key frame
    std::vector<int> slotOf;    // per picture
    std::map<int64_t, int> slotAt;  // per picture: its place in the file (that of its data) to its slot
    std::map<int64_t, bool> decodedKey;
    int64_t samples = 0;
    const auto drainVideo = [&] {
        while (avcodec_receive_frame(vdec, frame) >= 0) {
            decodedKey[frame->pts] = frame->key_frame != 0;
            const int picture = int(frame->pts);
            if (picture >= 0 && picture < int(slotOf.size()) && slotOf[size_t(picture)] < earlySlots)
                out.marks[size_t(slotOf[size_t(picture)])] = detail::markIn(frame);
            av_frame_unref(frame);
        }
    };
    const auto drainSound = [&] {
        while (avcodec_receive_frame(adec, frame) >= 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        // A packet's position is that of its data, after the chunk's id and
        // size.
        out.lastChunkEnd = std::max(out.lastChunkEnd, pkt->pos + pkt->size);
        out.largestChunk = std::max<int64_t>(out.largestChunk, pkt->size);
        if (pkt->stream_index == vs && pkt->size > 0) {
            const auto entry = indexKey.find(pkt->dts);
            if (entry == indexKey.end())
                out.keyMismatches << QString("slot %1 is not in the index").arg(pkt->dts);
            marked.push_back(entry != indexKey.end() && entry->second);
            slotOf.push_back(int(pkt->dts));
            slotAt[pkt->pos] = int(pkt->dts);
            pkt->pts = int64_t(marked.size()) - 1;
            if (avcodec_send_packet(vdec, pkt) >= 0)
                drainVideo();
            out.frameSlots = std::max(out.frameSlots, slotOf.back() + 1);
        } else if (pkt->stream_index == as && avcodec_send_packet(adec, pkt) >= 0) {
            drainSound();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(vdec, nullptr);
    drainVideo();
    if (adec) {
        avcodec_send_packet(adec, nullptr);
        drainSound();
        out.soundSeconds = double(samples) / adec->sample_rate;
    }
    out.pictures = int(marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        const auto found = decodedKey.find(int64_t(i));
        if (found == decodedKey.end()) {
            out.keyMismatches << QString("picture %1 (slot %2) does not decode").arg(i).arg(slotOf[i]);
            continue;
        }
        out.keyPictures += found->second;
        if (found->second != marked[i])
            out.keyMismatches << QString("picture %1 (slot %2) %3 a key frame but is %4marked")
                                     .arg(i)
                                     .arg(slotOf[i])
                                     .arg(found->second ? "is" : "is not")
                                     .arg(marked[i] ? "" : "not ");
    }

    out.pictureSlots = slotOf;

    // Seeks as a player makes them: to a quarter, the half and three
    // quarters of the length, and into the last frame slot of every stretch
    // of slots without a picture (pictures the recorder dropped), where the
    // picture before shows on.  The first picture after each is the last key
    // frame at or before the point, and decodes without a complaint.
    //
    // Where the seek lands is told by the picture's place in the file:
    // FFmpeg's reader starts reading at the earliest chunk any stream needs
    // and counts the slots on from the first picture its index names there;
    // the index names no empty picture chunk, so empty ones that lie before
    // that picture put the times it gives after a seek late by as many
    // slots.  (A player that reads the file with it shows the right
    // picture, its time late.)
    std::vector<int64_t> seekPoints;
    for (const int quarter : {1, 2, 3})
        seekPoints.push_back(int64_t(out.frameSlots) * quarter / 4);
    for (size_t i = 1; i < slotOf.size(); ++i)
        if (slotOf[i] > slotOf[i - 1] + 1)
            seekPoints.push_back(slotOf[i] - 1);
    const auto lastKeyAtOrBefore = [&](int64_t slot) {
        int found = -1;
        for (size_t i = 0; i < slotOf.size() && slotOf[i] <= slot; ++i) {
            const auto key = decodedKey.find(int64_t(i));
            if (key != decodedKey.end() && key->second)
                found = slotOf[i];
        }
        return found;
    };
    for (const int64_t slot : seekPoints) {
        QStringList complaints;
        {
            detail::LogCollector seekLog(&complaints);
            avcodec_flush_buffers(vdec);
            bool decoded = false;
            if (av_seek_frame(fmt, vs, slot, AVSEEK_FLAG_BACKWARD) < 0) {
                complaints << "the seek failed";
            } else {
                while (!decoded && av_read_frame(fmt, pkt) >= 0) {
                    if (pkt->stream_index == vs && pkt->size > 0) {
                        const auto at = slotAt.find(pkt->pos);
                        pkt->pts = at != slotAt.end() ? at->second : -1;
                        if (avcodec_send_packet(vdec, pkt) >= 0 && avcodec_receive_frame(vdec, frame) >= 0) {
                            decoded = true;
                            if (!frame->key_frame)
                                complaints << "the first picture is no key frame";
                            const int64_t expected = lastKeyAtOrBefore(slot);
                            if (frame->pts != expected)
                                complaints << QString("the first picture is at slot %1, the last key frame at or "
                                                      "before it at slot %2")
                                                  .arg(frame->pts)
                                                  .arg(expected);
                            av_frame_unref(frame);
                        }
                    }
                    av_packet_unref(pkt);
                }
                if (!decoded)
                    complaints << "no picture";
            }
        }
        if (!complaints.isEmpty())
            out.seekProblems << QString("slot %1: %2").arg(slot).arg(complaints.join("; "));
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    avformat_close_input(&fmt);
    return out;
}

// One row of the table of recordings: every video compressor the settings
// offer, uncompressed first, each without sound and with MP3; and every
// other sound format once, each with another compressor.
struct RecordingCase {
    int videoCompressor;   // -1: uncompressed
    int audioCompressor;   // -1: uncompressed
    bool useAudio;
    std::string name;
};

inline std::vector<RecordingCase> everyRecordingCase()
{
    const auto& video = videoCompressors();
    const auto& audio = audioCompressors();
    int mp3 = -1;
    for (size_t i = 0; i < audio.size(); ++i)
        if (std::string(audio[i].encoder) == "libmp3lame")
            mp3 = int(i);
    const auto videoName = [&](int v) { return v < 0 ? std::string(kRawVideoEncoder) : video[size_t(v)].encoder; };
    const auto audioName = [&](int a) { return a < 0 ? std::string(kRawAudioEncoder) : audio[size_t(a)].encoder; };
    std::vector<RecordingCase> out;
    for (int v = -1; v < int(video.size()); ++v) {
        out.push_back({v, -1, false, videoName(v)});
        if (mp3 >= 0)
            out.push_back({v, mp3, true, videoName(v) + " + " + audioName(mp3)});
    }
    int v = 0;
    for (int a = -1; a < int(audio.size()); ++a) {
        if (a == mp3)
            continue;
        const int withVideo = v++ % (int(video.size()) + 1) - 1;
        out.push_back({withVideo, a, true, videoName(withVideo) + " + " + audioName(a)});
    }
    return out;
}

// The test camera's smallest format, in which the table records.
constexpr const char* kSmallFormat = "YUYV 176 x 144, 15 fps";
constexpr int kSmallWidth = 176;
// The first frame slots whose pictures are looked at one by one.
constexpr int kEarlySlots = 8;

// Chooses the test camera in its smallest format and the test tone, and
// starts the preview.
inline bool useSmallTestDevices(AvCaptureSession& s)
{
    s.selectVideoDevice(int(s.videoDeviceNames().size()) - 1);
    s.selectAudioDevice(int(s.audioDeviceNames().size()) - 1);
    return s.setFormatByText(kSmallFormat) && s.setPreview(true);
}

inline RecordRequest requestFor(const RecordingCase& c, int fd, const std::string& path)
{
    RecordRequest r;
    r.path = path;
    r.fd = fd;
    r.videoCompressor = c.videoCompressor;
    r.audioCompressor = c.audioCompressor;
    r.useAudio = c.useAudio;
    return r;
}

// GStreamer's demuxer, a reader that shares no code with the library that
// wrote the file, reads it without a complaint and finds the pictures, the
// key frames and the end that FFmpeg's reader found.
inline void expectSameWithSecondReader(const std::string& path, const RecordingCheck& r)
{
    const GstPictures g = gstPictures(path);
    ASSERT_TRUE(g.error.isEmpty()) << g.error.toStdString();
    EXPECT_TRUE(g.warnings.isEmpty()) << g.warnings.join('\n').toStdString();
    EXPECT_EQ(g.pictures, r.pictures);
    EXPECT_EQ(g.keyPictures, r.keyPictures);
    EXPECT_NEAR(g.endSeconds, r.frameSlots / r.frameRate, 0.5 / r.frameRate);
    // Each picture has the same frame slot in both.
    std::vector<int> gstSlots;
    for (const double time : g.times)
        gstSlots.push_back(int(std::lround(time * r.frameRate)));
    EXPECT_EQ(gstSlots, r.pictureSlots);
}

// What a recording that ended before its time must be, however it ended:
// the index marks as key frames exactly the pictures the decoder finds to
// be, a seek lands on a picture that decodes cleanly, the header gives the
// lengths of what is in the file, and each of the first pictures has a frame
// slot of its own.  `recorded`: pictures the recorder had written when the
// end came.
inline void expectWholeRecording(const std::string& path, const RecordingCase& c, int64_t recorded)
{
    SCOPED_TRACE(c.name);
    const RecordingCheck r = checkRecording(path, kEarlySlots);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.complaints.isEmpty()) << r.complaints.join('\n').toStdString();
    EXPECT_TRUE(r.keyMismatches.isEmpty()) << r.keyMismatches.join('\n').toStdString();
    EXPECT_GT(r.keyPictures, 0);
    EXPECT_TRUE(r.seekProblems.isEmpty()) << r.seekProblems.join('\n').toStdString();
    // What was written before the end is there.
    EXPECT_GE(r.frameSlots, recorded / 2);
    EXPECT_NEAR(r.headerFrames, r.frameSlots, 1);
    expectSameWithSecondReader(path, r);
    EXPECT_EQ(r.sound, c.useAudio);
    if (r.sound) {
        EXPECT_GT(r.soundSeconds, 0);
        EXPECT_NEAR(r.soundHeaderSeconds, r.soundSeconds, 1 / r.frameRate);
    }
    // The camera's mark moves on by its width from one picture to the next.
    for (int slot = 1; slot < kEarlySlots && slot < r.frameSlots; ++slot) {
        const int before = r.marks[size_t(slot - 1)], now = r.marks[size_t(slot)];
        EXPECT_GE(now, 0) << "no picture in slot " << slot;
        const int period = kSmallWidth - kMarkSize;
        if (before >= 0 && now >= 0) {
            EXPECT_NEAR(((now - before) % period + period) % period, kMarkSize, 2)
                << "slot " << slot << ": the mark stands at " << now << " after " << before;
        }
    }
}

}  // namespace zib::capture::test
