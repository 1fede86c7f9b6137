// A movie writer on the recording fake encoder, for the writer tests.
#pragma once

#include "av/zibav_fake.h"
#include "engine/writer/write_manager.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

namespace zib::testing {

// Builds a writer on the fake encoder in a fresh temporary directory at 64x48 and 30 fps, and
// calls SetOutput, Open and BeginWrite in that order, so a test can go straight to NextSource and
// feeding pictures and sound.
struct WriterRig {
    explicit WriterRig(int width = 64, int height = 48, int format = 1)
    {
        writer = std::make_unique<WriteManager>(lib, dir.path().toStdString());
        writer->SetOutput(format, width, height, 30, 1000);
        writer->Open(dir.filePath("movie").toStdString());
        writer->BeginWrite();
    }

    std::vector<const av::FakeEvent*> videos() const { return lib.eventsOf(av::FakeEvent::Kind::WriteVideo); }
    std::vector<const av::FakeEvent*> sounds() const { return lib.eventsOf(av::FakeEvent::Kind::WriteAudio); }
    std::vector<int64_t> videoTimes() const
    {
        std::vector<int64_t> t;
        for (const auto* e : videos())
            t.push_back(e->time);
        return t;
    }
    int64_t soundBytes() const { return int64_t(lib.writtenSound().size()); }

    // Declared in this order so that dir and lib are built before writer, which is given lib, and
    // writer is destroyed before both.
    QTemporaryDir dir;
    av::FakeLibrary lib;
    std::unique_ptr<WriteManager> writer;
};

// A picture of one colour.
inline Bitmap32 plain(int w, int h, Color32 c) { return Bitmap32(w, h, c); }

// n bytes of 16-bit stereo sound: sample frame i holds (i, -i) from `first`.
inline std::vector<uint8_t> ramp(int64_t bytes, int64_t first = 0)
{
    std::vector<uint8_t> v(size_t(bytes), 0);
    // Only whole 4-byte stereo frames are filled; leftover bytes stay zero, so ramp(5'882) gives
    // 1,470 frames and two zero bytes.
    for (int64_t i = 0; i * 4 + 3 < bytes; ++i) {
        // The value wraps at 30,000 so it fits an int16; the right channel holds its negation.
        const uint16_t l = uint16_t(int16_t((first + i) % 30000));
        const uint16_t r = uint16_t(int16_t(-((first + i) % 30000)));
        v[size_t(i * 4)] = uint8_t(l & 0xFF);
        v[size_t(i * 4 + 1)] = uint8_t(l >> 8);
        v[size_t(i * 4 + 2)] = uint8_t(r & 0xFF);
        v[size_t(i * 4 + 3)] = uint8_t(r >> 8);
    }
    return v;
}

}  // namespace zib::testing
