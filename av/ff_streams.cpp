#include "av/ff_streams.h"

#include <algorithm>

extern "C" {
#include <libavutil/cpu.h>
}

namespace zib::av::ff {

namespace {

constexpr int64_t kOneThreadPixels = 1024 * 768;
// The tail of a file read for the end of its last packets: 256 KiB, doubled
// up to 16 MiB while no timestamp is found in it, and never more packets
// than this from one place.
constexpr int64_t kTailBytes = 256 * 1024;
constexpr int kTailAttempts = 7;
constexpr int kTailPackets = 200'000;
// A production's decoder runs beside the composition and the encoder, which
// take longer a frame; two threads keep it ahead of them.  Each more thread
// would hold pictures of its own without making the movie sooner.
constexpr int kProductionThreads = 2;

CodecPtr openDecoder(AVStream* st, DecoderUse use)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
        return nullptr;
    ctx->pkt_timebase = st->time_base;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // No picture larger than the encoder takes, also when a stream
        // changes its size after the header.
        ctx->max_pixels = kMaxSourcePixels;
        if (use == DecoderUse::CatchUp) {
            ctx->thread_count = 0;  // as many as the machine has
        } else if (use == DecoderUse::Production) {
            // One where this process may use one processor only: there the
            // second thread would only take turns with the first.
            ctx->thread_count = std::min(kProductionThreads, std::max(1, av_cpu_count()));
        } else {
            // Pictures up to the largest output frame decode far faster than
            // real time on one thread, and the handing between frame threads
            // costs more than it saves at playing pace; larger ones get every
            // processor.
            const int64_t pixels = int64_t(st->codecpar->width) * st->codecpar->height;
            ctx->thread_count = pixels > 0 && pixels <= kOneThreadPixels ? 1 : 0;
        }
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

}  // namespace

int pictureStream(AVFormatContext* fmt)
{
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0 || !(fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return best;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* s = fmt->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

bool DecodedStreams::openStreams(DecoderUse use)
{
    AVFormatContext* raw = fmt_.get();
    int best = pictureStream(raw);
    if (best >= 0) {
        vDec_ = openDecoder(raw->streams[best], use);
        if (vDec_ && sourcePictureAllowed(vDec_->width, vDec_->height) &&
            Bitmap32::sizeAllowed(vDec_->width, vDec_->height))
            vIdx_ = best;
        else
            vDec_.reset();
    }
    best = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, vIdx_, nullptr, 0);
    if (best >= 0) {
        aDec_ = openDecoder(raw->streams[best], use);
        if (aDec_ && aDec_->ch_layout.nb_channels > 0 && aDec_->sample_rate > 0)
            aIdx_ = best;
        else
            aDec_.reset();
    }
    if (vIdx_ < 0 && aIdx_ < 0)
        return false;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const bool keep = int(i) == vIdx_ || int(i) == aIdx_;
        raw->streams[i]->discard = keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    // Time 0 is the start of the picture stream (of the sound stream in a
    // file without pictures): the first frame is at 0, and sound that begins
    // later than the pictures keeps its distance.
    int64_t origin = AV_NOPTS_VALUE;
    for (int idx : {vIdx_, aIdx_}) {
        if (idx < 0)
            continue;
        const AVStream* s = raw->streams[idx];
        if (s->start_time != AV_NOPTS_VALUE) {
            origin = av_rescale_q(s->start_time, s->time_base, AV_TIME_BASE_Q);
            break;
        }
    }
    if (origin == AV_NOPTS_VALUE)
        origin = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
    originUs_ = std::clamp<int64_t>(origin, -kMaxTicks / 10, kMaxTicks / 10);

    if (vIdx_ >= 0) {
        const AVStream* s = raw->streams[vIdx_];
        vTb_ = s->time_base;
        vOrigin_ = av_rescale_q(originUs_, AV_TIME_BASE_Q, vTb_);
        const AVRational fr =
            s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (fr.num > 0 && fr.den > 0 && av_q2d(fr) >= 1.0 && av_q2d(fr) <= 1000.0)
            frameTicks_ = av_rescale(kTicksPerSecond, fr.den, fr.num);
    }
    if (aIdx_ >= 0) {
        aTb_ = raw->streams[aIdx_]->time_base;
        aOrigin_ = av_rescale_q(originUs_, AV_TIME_BASE_Q, aTb_);
    }
    duration_ = findLength();
    return true;
}

int64_t DecodedStreams::findLength()
{
    // The length runs from time 0 to where the last picture or sound ends.
    // A container's own length cannot be taken for it: MP4, MOV and
    // Matroska count theirs from 0, not from the first timestamp, and a
    // Matroska file written through a pipe states none.
    AVFormatContext* raw = fmt_.get();
    int64_t length = 0;
    bool unstated = false;
    for (int idx : {vIdx_, aIdx_}) {
        if (idx < 0)
            continue;
        // The stream's own length, from its index, its header or its
        // timestamps (a guess from the bit rate does not count).
        const AVStream* s = raw->streams[idx];
        if (raw->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || s->duration == AV_NOPTS_VALUE ||
            s->duration <= 0) {
            unstated = true;
            continue;
        }
        const int64_t origin = idx == vIdx_ ? vOrigin_ : aOrigin_;
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : origin;
        const int64_t end = start > INT64_MAX - s->duration ? INT64_MAX : start + s->duration;
        const int64_t t = streamTicks(end, origin, s->time_base.num, s->time_base.den);
        if (t != kNoTime)
            length = std::max(length, t);
    }
    // Where the last packets end, as players find it.
    if (unstated)
        length = std::max(length, endOfLastPackets());
    if (length > 0)
        return length;

    // The container's length, counted from its own start; a playback grows
    // an unknown length as it reads (0 here).
    if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0) {
        const int64_t startUs = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : originUs_;
        const __int128 endTicks = (static_cast<__int128>(startUs) + raw->duration - originUs_) * 10;
        return static_cast<int64_t>(std::clamp<__int128>(endTicks, 0, kMaxTicks));
    }
    return 0;
}

int64_t DecodedStreams::endOfLastPackets()
{
    AVFormatContext* fmt = fmt_.get();
    if (!fmt->pb)
        return 0;
    PacketPtr pkt(av_packet_alloc());
    int64_t end = 0;
    bool found = false;
    auto readToEnd = [&] {
        for (int n = 0; pkt && n < kTailPackets; ++n) {
            const int err = av_read_frame(fmt, pkt.get());
            if (err == AVERROR(EAGAIN))
                continue;
            if (err < 0)
                break;
            const int idx = pkt->stream_index;
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if ((idx == vIdx_ || idx == aIdx_) && ts != AV_NOPTS_VALUE) {
                // A picture without a length of its own lasts one frame.
                const AVRational tb = fmt->streams[idx]->time_base;
                int64_t t = streamTicks(ts, idx == vIdx_ ? vOrigin_ : aOrigin_, tb.num, tb.den);
                if (pkt->duration > 0)
                    t += streamTicks(pkt->duration, 0, tb.num, tb.den);
                else if (idx == vIdx_)
                    t += frameTicks_;
                if (t != kNoTime) {
                    end = std::max(end, std::min(t, kMaxTicks));
                    found = true;
                }
            }
            av_packet_unref(pkt.get());
        }
    };
    bool moved = false;
    const int64_t size = avio_size(fmt->pb);
    if (!(fmt->iformat->flags & AVFMT_NO_BYTE_SEEK) && size > 0) {
        moved = true;
        // The tail of the file, twice as much each time no timestamp is
        // found in it; a small file is read whole.
        for (int attempt = 0; attempt < kTailAttempts && !found; ++attempt) {
            const int64_t from = size - (kTailBytes << attempt);
            if (from <= 0) {
                if (seekStreams(0))
                    readToEnd();
                break;
            }
            if (av_seek_frame(fmt, -1, from, AVSEEK_FLAG_BYTE) < 0)
                break;
            readToEnd();
        }
    } else if (const int idx = vIdx_ >= 0 ? vIdx_ : aIdx_; avformat_index_get_entries_count(fmt->streams[idx]) > 0) {
        // The index's last key frame and what follows it.
        AVStream* s = fmt->streams[idx];
        const AVIndexEntry* last = avformat_index_get_entry(s, avformat_index_get_entries_count(s) - 1);
        moved = true;
        if (last && av_seek_frame(fmt, idx, last->timestamp, AVSEEK_FLAG_BACKWARD) >= 0)
            readToEnd();
    }
    if (moved)
        seekStreams(0);  // back to the start
    return end;
}

bool DecodedStreams::seekStreams(int64_t ticks)
{
    AVFormatContext* fmt = fmt_.get();
    const int64_t us = originUs_ + ticks / 10;
    int err = -1;
    if (ticks == 0 && (fmt->iformat->flags & AVFMT_TS_DISCONT) && !(fmt->iformat->flags & AVFMT_NO_BYTE_SEEK)) {
        // Program and transport streams have no index; a seek by time can
        // land after the first key frame.  Their start is their first byte.
        err = avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    }
    if (err < 0)
        err = avformat_seek_file(fmt, -1, INT64_MIN, us, us, 0);
    if (err < 0)
        err = av_seek_frame(fmt, -1, us, AVSEEK_FLAG_BACKWARD);
    if (err < 0 && ticks == 0 && fmt->pb) {
        // Formats without an index: back to the first byte of the data.
        err = avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    }
    if (vDec_)
        avcodec_flush_buffers(vDec_.get());
    if (vCatchUp_)
        avcodec_flush_buffers(vCatchUp_.get());
    if (aDec_)
        avcodec_flush_buffers(aDec_.get());
    return err >= 0;
}

AVCodecContext* DecodedStreams::catchUpDecoder()
{
    if (!catchUpTried_ && vDec_ && vDec_->thread_count == 1) {
        catchUpTried_ = true;
        vCatchUp_ = openDecoder(fmt_->streams[vIdx_], DecoderUse::CatchUp);
    }
    return vCatchUp_.get();
}

void DecodedStreams::closeStreams()
{
    vCatchUp_.reset();
    catchUpTried_ = false;
    vDec_.reset();
    aDec_.reset();
    fmt_.reset();
    vIdx_ = aIdx_ = -1;
    vTb_ = aTb_ = AVRational{0, 1};
    vOrigin_ = aOrigin_ = 0;
    originUs_ = 0;
    frameTicks_ = kTicksPerSecond / kFramesPerSecond;
    duration_ = 0;
}

}  // namespace zib::av::ff
