// Placeholder until the FFmpeg reader and encoder land: nothing opens.
#include "av/zibav.h"

namespace zib::av {
namespace {
class PendingLibrary : public Library {
public:
    std::unique_ptr<Reader> openReader(const std::string&, std::string* error) override
    {
        if (error)
            *error = "not available";
        return nullptr;
    }
    std::unique_ptr<Encoder> createEncoder(int, const std::string&, int, int, int, int, std::string* error) override
    {
        if (error)
            *error = "not available";
        return nullptr;
    }
    bool grabFrame(const std::string&, Bitmap32& out) override
    {
        out = Bitmap32();
        return false;
    }
    bool grabFrameAt(const std::string&, int64_t, Bitmap32& out) override
    {
        out = Bitmap32();
        return false;
    }
};
}  // namespace

Library& ffmpegLibrary()
{
    static PendingLibrary lib;
    return lib;
}
}  // namespace zib::av
