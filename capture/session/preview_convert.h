// The camera's pictures as the preview shows them: any pixel format the
// device sends, converted to 32-bit RGB at the picture's own size.
#pragma once

#include <QImage>

extern "C" {
struct SwsContext;
struct AVFrame;
}

namespace zib::capture {

class PreviewConverter {
public:
    PreviewConverter() = default;
    ~PreviewConverter();
    PreviewConverter(const PreviewConverter&) = delete;
    PreviewConverter& operator=(const PreviewConverter&) = delete;

    // Converts f into img, which must be an RGB32 image of f's size.
    bool convert(const ::AVFrame* f, QImage& img);

private:
    // Packed 4:2:2 goes through planar 4:2:2 a band of rows at a time: much
    // faster than one step, and the band stays in the cache.
    bool convertPacked422(const ::AVFrame* f, QImage& img);

    ::SwsContext* whole_ = nullptr;
    // [0] for whole bands, [1] for the shorter last one.
    ::SwsContext* unpack_[2] = {nullptr, nullptr};
    ::SwsContext* toRgb_[2] = {nullptr, nullptr};
    ::AVFrame* band_ = nullptr;
};

}  // namespace zib::capture
