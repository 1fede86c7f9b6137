/*
 * Runs an encoder on a thread of its own, fed through a bounded queue. video() and audio() package
 * their data on the caller's thread and push it, run() pops each item in order and writes it, and
 * finish() pushes a Stop item and joins. fail() keeps only the first failure under the mutex. Its
 * atomic flag makes later video() and audio() calls return at once and makes run() drain the queue
 * without writing.
 */
#include "engine/writer/encode_stage.h"

#include <exception>

namespace zib {

namespace {
// Room for the sound of a few frames ahead of the pictures.
constexpr size_t kQueuedItems = 16;
}  // namespace

EncodeStage::EncodeStage(av::Encoder& encoder, size_t pictures, const std::atomic<bool>* stop)
    : encoder_(encoder), queue_(kQueuedItems, pictures), stop_(stop)
{
    // The thread starts only in the body, after the queue and the stop pointer exist, because
    // run() uses them at once.
    thread_ = std::thread([this] { run(); });
}

EncodeStage::~EncodeStage() { finish(); }

void EncodeStage::video(int64_t time, Picture frame)
{
    if (failed_.load() || !thread_.joinable())
        return;
    Item item;
    item.kind = Item::Kind::Video;
    item.time = time;
    item.frame = std::move(frame);
    // The true flag counts this item against the queue's picture limit, so the caller blocks while
    // `pictures` frames already wait.
    queue_.push(std::move(item), true);
}

void EncodeStage::audio(int64_t time, const uint8_t* pcm, int64_t bytes)
{
    if (failed_.load() || !thread_.joinable())
        return;
    Item item;
    item.kind = Item::Kind::Audio;
    item.time = time;
    if (pcm && bytes > 0)
        item.pcm.assign(pcm, pcm + bytes);
    queue_.push(std::move(item));
}

void EncodeStage::finish()
{
    if (!thread_.joinable())
        return;
    // A default Item has kind Stop. run() returns on it only after the items pushed before it, so
    // join() waits until they are written or dropped.
    queue_.push(Item{});  // stop
    thread_.join();
}

void EncodeStage::fail(av::Status s, const char* what)
{
    std::lock_guard lock(mutex_);
    // A later failure leaves the recorded status, text and error numbers as they were.
    if (status_ != av::Status::Ok)
        return;
    status_ = s;
    what_ = what;
    error_ = encoder_.lastError();
    systemError_ = encoder_.systemError();
    failed_.store(true);
}

void EncodeStage::run()
{
    for (;;) {
        Item item = queue_.pop();
        if (item.kind == Item::Kind::Stop)
            return;
        if (failed_.load() || (stop_ && stop_->load()))
            continue;  // drained without writing
        try {
            if (item.kind == Item::Kind::Video) {
                const av::Status s = encoder_.writeConvertedFrame(item.time, std::move(item.frame));
                if (s != av::Status::Ok)
                    fail(s, "writing a frame");
            } else {
                const av::Status s =
                    encoder_.writeAudio(item.time, item.pcm.data(), int64_t(item.pcm.size()));
                if (s != av::Status::Ok)
                    fail(s, "writing sound");
            }
        } catch (const std::exception&) {
            fail(av::Status::EncodeFailed, item.kind == Item::Kind::Video ? "writing a frame" : "writing sound");
        }
    }
}

av::Status EncodeStage::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

std::string EncodeStage::what() const
{
    std::lock_guard lock(mutex_);
    return what_;
}

std::string EncodeStage::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

int EncodeStage::systemError() const
{
    std::lock_guard lock(mutex_);
    return systemError_;
}

}  // namespace zib
