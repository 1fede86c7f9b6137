// InputReader: one capture input of libavdevice (a camera, a microphone or a
// lavfi test source) read and decoded on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
}

namespace zib::capture {

class InputReader {
public:
    // time: the frame's capture time in the stream's time base.
    using FrameFn = std::function<void(const AVFrame* frame, int64_t time, AVRational timeBase)>;
    // Called once when the input ends by itself (a device that went away);
    // not called after stop().
    using EndFn = std::function<void(const std::string& error)>;

    InputReader() = default;
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Opens the input and its decoder; options are consumed.  False with the
    // reason when it cannot.
    bool open(const std::string& driver, const std::string& url, AVDictionary** options, AVMediaType type,
              std::string* error);
    void start(FrameFn onFrame, EndFn onEnd);
    // Stops the thread and closes the input.
    void stop();

    AVCodecContext* decoder() const { return dec_; }
    AVRational timeBase() const { return timeBase_; }
    AVRational frameRate() const { return frameRate_; }

private:
    void run();

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    int stream_ = -1;
    AVRational timeBase_{1, 1000000};
    AVRational frameRate_{0, 1};
    FrameFn onFrame_;
    EndFn onEnd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zib::capture
