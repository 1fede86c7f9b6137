// The five exported functions.  Each one creates the loader it needs, uses it
// once and frees it, catches every exception, and writes into the caller's
// objects only after the picture is complete, so a failure leaves them as
// they were.
#include "contentlib/ornalib.h"
#include "contentlib/zib_frame.h"
#include "contentlib/zib_image.h"
#include "platform/stream.h"

using namespace zib;
using namespace zib::content;

namespace {

// Shared by the image exports: 1 when painted, 1 with nothing touched but the
// rectangle for an existing file of a kind we do not read, 0 otherwise.
int32_t paintImageFile(const char* path, Bitmap32* bitmap, ContentRect* rect)
{
    try {
        if (!bitmap || !fileExists(path))
            return 0;
        ZibImage image;
        if (image.loadFromFile(path) == FileKind::Other) {
            if (rect)
                *rect = ContentRect{0, 0, 0, 0};
            return 1;
        }
        if (!image.renderTo(*bitmap))
            return 0;
        if (rect)
            *rect = image.textRect();
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

int32_t BalloonContent(const char* path, Bitmap32* bitmap, ContentRect* textRect)
{
    return paintImageFile(path, bitmap, textRect);
}

int32_t FrameContent(const char* path, Bitmap32* bitmap, int32_t width, int32_t height)
{
    try {
        if (!bitmap || !fileExists(path))
            return 0;
        ZibFrame frame(width, height);
        if (!frame.loadFromFile(path))
            return 0;
        return frame.renderTo(*bitmap) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t IconMemContent(Stream* stream, Bitmap32* bitmap)
{
    try {
        if (!stream || !bitmap)
            return 0;
        stream->seek(0);
        ZibImage image;
        image.readImageStream(*stream);
        return image.renderTo(*bitmap) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t IconContent(const char* path, Bitmap32* bitmap)
{
    return paintImageFile(path, bitmap, nullptr);
}

int32_t BorderContent(const char* path, Bitmap32* bitmap)
{
    return paintImageFile(path, bitmap, nullptr);
}

}  // extern "C"
