// The encoder on a thread of its own: the writer hands it frames and sound in
// movie order and goes on composing the next frame while this one is
// converted, encoded and written.  At most `pictures` frames are held here,
// waiting or being converted (the encoder lets go of a frame's pixels once it
// has converted them, before it encodes); the writer blocks beyond that, so
// memory stays bounded.  Chunks of sound wait in a queue of their own size.
//
// The first failure of the encoder is kept (status(), error(), what()); from
// then on nothing more is written, and the writer, which looks at the status
// with every call, stops the production.  finish() waits until everything
// handed over is written and ends the thread; the encoder may then be used
// directly again (endWrite).
#pragma once

#include "av/zibav.h"
#include "engine/writer/bounded_queue.h"
#include "platform/bitmap32.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zib {

class EncodeStage {
public:
    using Picture = std::shared_ptr<const Bitmap32>;

    // stop: when set (a cancel), what waits is dropped, not written.
    explicit EncodeStage(av::Encoder& encoder, size_t pictures = 1, const std::atomic<bool>* stop = nullptr);
    // finish(), if it was not called.
    ~EncodeStage();
    EncodeStage(const EncodeStage&) = delete;
    EncodeStage& operator=(const EncodeStage&) = delete;

    // A frame of width x height pixels, upright; the stage holds it until the
    // encoder has converted it.
    void video(int64_t time, Picture frame);
    void audio(int64_t time, const uint8_t* pcm, int64_t bytes);
    void finish();

    av::Status status() const;
    // What failed ("writing a frame", "writing sound") and the encoder's text.
    std::string what() const;
    std::string error() const;

private:
    struct Item {
        enum class Kind { Video, Audio, Stop } kind = Kind::Stop;
        int64_t time = 0;
        Picture frame;
        std::vector<uint8_t> pcm;
    };
    void run();
    void fail(av::Status s, const char* what);
    void pictureFreed();

    av::Encoder& encoder_;
    BoundedQueue<Item> queue_;
    const size_t pictures_;
    std::mutex pictureMutex_;
    std::condition_variable pictureFreed_;
    size_t picturesHeld_ = 0;
    const std::atomic<bool>* stop_;
    std::atomic<bool> failed_{false};
    mutable std::mutex mutex_;
    av::Status status_ = av::Status::Ok;
    std::string what_, error_;
    std::thread thread_;
};

}  // namespace zib
