// The sound output of a playback: Qt Multimedia's audio sink pulling 44.1 kHz
// stereo s16 from the playback.  Internal to the playback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zib::av {

class SoundOutput {
public:
    // Fills out with up to `bytes` bytes (a multiple of 4); returns how many.
    using Pull = std::function<int64_t(uint8_t* out, int64_t bytes)>;

    virtual ~SoundOutput() = default;
    // Starts pulling (or goes on after suspend).
    virtual void resume() = 0;
    // Stops pulling; what the device holds plays out.
    virtual void suspend() = 0;
    // How far ahead of the ear the pulled sound is, in ticks.
    virtual int64_t latency() const = 0;

    // An output on the default audio device, or null when there is none.
    // Must be called on a thread with an event loop (the user-interface
    // thread); pull may then be called on the audio system's thread.
    static std::unique_ptr<SoundOutput> openDefault(Pull pull);
};

}  // namespace zib::av
