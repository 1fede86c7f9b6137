#include "contentlib/zib_image.h"

#include "platform/stream.h"

#include <sys/stat.h>

#include <cctype>
#include <optional>

namespace zib::content {

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

FileKind kindOf(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".png")
        return FileKind::Png;
    if (ext == ".tga")
        return FileKind::Tga;
    if (ext == ".zimg")
        return FileKind::Zimg;
    if (ext == ".ztxt")
        return FileKind::Ztxt;
    if (ext == ".zfrm")
        return FileKind::Zfrm;
    return FileKind::Other;
}

bool fileExists(const char* path)
{
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> readContentFile(const std::string& path)
{
    FileStream f(path, FileStream::Mode::Read);
    if (f.size() > kMaxFileBytes)
        throw ContentError("content file too large");
    return f.readBytes(f.size());
}

void installPicture(Bitmap32&& picture, Bitmap32& target) noexcept
{
    picture.setDrawMode(target.drawMode());
    picture.setMasterAlpha(target.masterAlpha());
    target = std::move(picture);
}

namespace {

// An embedded picture of n bytes; n is checked against the bytes left and
// the cap before anything is allocated.
std::vector<uint8_t> readPart(Stream& s, int32_t n)
{
    if (int64_t(n) > s.remaining() || int64_t(n) > kMaxFileBytes)
        throw ContentError("picture length exceeds the data left");
    return s.readBytes(n);
}

// The mask's intensity becomes the alpha of every picture pixel.  A mask of
// another size than the colour picture is stretched over it (nearest
// neighbour, the source pixel under each pixel's centre): the mask describes
// the shape of the whole picture, and the painted size stays the colour
// picture's.
void applyMask(Bitmap32& pic, const Bitmap32& mask)
{
    const int w = pic.width(), h = pic.height();
    const int mw = mask.width(), mh = mask.height();
    std::vector<int> cols(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        cols[size_t(x)] = int(((2 * int64_t(x) + 1) * mw) / (2 * int64_t(w)));
    for (int y = 0; y < h; ++y) {
        const int my = int(((2 * int64_t(y) + 1) * mh) / (2 * int64_t(h)));
        const Color32* m = mask.scanLine(my);
        Color32* p = pic.scanLine(y);
        for (int x = 0; x < w; ++x)
            p[x] = (p[x] & 0x00FFFFFFu) | (Color32(intensityOf(m[cols[size_t(x)]])) << 24);
    }
}

}  // namespace

FileKind ZibImage::loadFromFile(const std::string& path)
{
    const FileKind kind = kindOf(path);
    switch (kind) {
    case FileKind::Png: {
        const auto bytes = readContentFile(path);
        picture_ = decodePng(bytes.data(), bytes.size());
        break;
    }
    case FileKind::Tga: {
        const auto bytes = readContentFile(path);
        picture_ = decodeTga(bytes.data(), bytes.size());
        break;
    }
    case FileKind::Zimg: {
        MemoryStream s(readContentFile(path));
        readImageStream(s);
        break;
    }
    case FileKind::Ztxt: {
        MemoryStream s(readContentFile(path));
        readTextStream(s);
        break;
    }
    case FileKind::Zfrm:
    case FileKind::Other:
        return FileKind::Other;
    }
    return kind;
}

void ZibImage::readImageStream(Stream& s)
{
    picture_ = Bitmap32();

    Bitmap32 colour;
    const int32_t n1 = s.readI32();
    if (n1 > 0) {
        const auto bytes = readPart(s, n1);
        switch (detectFormat(bytes.data(), bytes.size())) {
        case PictureFormat::Jpeg: colour = decodeJpeg(bytes.data(), bytes.size()); break;
        case PictureFormat::Bmp: colour = decodeBmpPicture(bytes.data(), bytes.size()); break;
        default: break;  // read past: no colour picture
        }
        colour.setAlpha(255);
    }

    // A body that ends right after the colour picture has no mask.  A length
    // of 0 or less means no mask.  A mask in a format other than BMP or PNG
    // is read past and the picture stays opaque, as without a mask.  A mask
    // that is cut short or cannot be decoded makes the whole body damaged.
    std::optional<Bitmap32> mask;
    if (s.remaining() > 0) {
        const int32_t n2 = s.readI32();
        if (n2 > 0) {
            const auto bytes = readPart(s, n2);
            switch (detectFormat(bytes.data(), bytes.size())) {
            case PictureFormat::Bmp: mask = decodeBmpPicture(bytes.data(), bytes.size()); break;
            // Only the mask's brightness counts; its own alpha is ignored.
            case PictureFormat::Png: mask = decodePng(bytes.data(), bytes.size()); break;
            default: break;
            }
        }
    }

    if (colour.empty())
        return;
    if (mask)
        applyMask(colour, *mask);
    picture_ = std::move(colour);
}

void ZibImage::readTextStream(Stream& s)
{
    picture_ = Bitmap32();
    ContentRect r;
    r.left = s.readI32();
    r.top = s.readI32();
    r.right = s.readI32();
    r.bottom = s.readI32();
    const int32_t n = s.readI32();
    if (n <= 0)
        throw ContentError("balloon picture missing");
    const auto bytes = readPart(s, n);
    picture_ = decodePng(bytes.data(), bytes.size());
    textRect_ = r;
}

bool ZibImage::renderTo(Bitmap32& target) const
{
    if (picture_.empty())
        return false;
    Bitmap32 copy = picture_;
    installPicture(std::move(copy), target);
    return true;
}

}  // namespace zib::content
