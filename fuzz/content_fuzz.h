// Shared by the content readers' fuzz targets: a private file to hand the
// input to the file exports, and the invariants every export keeps: a
// failure leaves the caller's bitmap exactly as it was, a success paints a
// non-empty picture.
#pragma once

#include "contentlib/ornalib.h"
#include "platform/bitmap32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zibfuzz {

// <private temporary folder>/input<ext>, written anew for every input.  The
// folder lies in memory (/dev/shm) when there is one, and the old file is
// removed first: truncating and rewriting a file on disk makes the file
// system flush it, which would slow every run down to disk speed.
inline const std::string& inputPath(const char* ext)
{
    static const std::string path = [ext] {
        const char* base = std::getenv("TMPDIR");
        if (!base)
            base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/zibfuzz-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/input" + ext;
    }();
    // Removes the file and its folder when the fuzzer ends.
    static const struct Cleanup {
        ~Cleanup()
        {
            unlink(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        }
    } cleanup;
    return path;
}

inline const std::string& writeInput(const char* ext, const uint8_t* data, size_t size)
{
    const std::string& path = inputPath(ext);
    unlink(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
    return path;
}

inline zib::Bitmap32 marker()
{
    zib::Bitmap32 b(2, 2, 0x11223344u);
    b.setDrawMode(zib::DrawMode::Blend);
    return b;
}

inline void checkResult(int32_t result, const zib::Bitmap32& b)
{
    if (result == 0 && !(b == marker() && b.drawMode() == zib::DrawMode::Blend))
        __builtin_trap();  // a failure touched the caller's bitmap
    if (result == 1 && (b.empty() || b.drawMode() != zib::DrawMode::Blend))
        __builtin_trap();
}

}  // namespace zibfuzz
