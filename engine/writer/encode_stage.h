// The encoder on a thread of its own: the writer converts each frame to the
// encoder's picture form on its own thread (Encoder::convertPicture) and
// hands it over with the sound, in movie order; the encoder meanwhile
// encodes and writes the frame before.  At most `pictures` converted frames
// wait; the writer blocks beyond that, so memory stays bounded.  Chunks of
// sound wait beside them.
//
// The first failure of the encoder is kept (status(), error(), what()); from
// then on nothing more is written, and the writer, which looks at the status
// with every call, stops the production.  finish() waits until everything
// handed over is written and ends the thread; the encoder may then be used
// directly again (endWrite).
#pragma once

#include "av/zibav.h"
#include "engine/writer/bounded_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zib {

class EncodeStage {
public:
    using Picture = std::unique_ptr<av::Encoder::ConvertedPicture>;

    // stop: when set (a cancel), what waits is dropped, not written.
    explicit EncodeStage(av::Encoder& encoder, size_t pictures = 1, const std::atomic<bool>* stop = nullptr);
    // finish(), if it was not called.
    ~EncodeStage();
    EncodeStage(const EncodeStage&) = delete;
    EncodeStage& operator=(const EncodeStage&) = delete;

    // A frame converted by the stage's encoder.
    void video(int64_t time, Picture frame);
    void audio(int64_t time, const uint8_t* pcm, int64_t bytes);
    void finish();

    av::Status status() const;
    // What failed ("writing a frame", "writing sound") and the encoder's text.
    std::string what() const;
    std::string error() const;
    // The system's error number behind the failure (Encoder::systemError).
    int systemError() const;

private:
    struct Item {
        enum class Kind { Video, Audio, Stop } kind = Kind::Stop;
        int64_t time = 0;
        Picture frame;
        std::vector<uint8_t> pcm;
    };
    void run();
    void fail(av::Status s, const char* what);

    av::Encoder& encoder_;
    BoundedQueue<Item> queue_;
    const std::atomic<bool>* stop_;
    std::atomic<bool> failed_{false};
    mutable std::mutex mutex_;
    av::Status status_ = av::Status::Ok;
    std::string what_, error_;
    int systemError_ = 0;
    std::thread thread_;
};

}  // namespace zib
