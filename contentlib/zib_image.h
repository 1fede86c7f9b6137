// ZibImage: one content picture, loaded once and painted into a Bitmap32.
//
// Kinds (by file extension, any case): plain .png and .tga pictures, .zimg
// content images (a JPEG or BMP colour picture and a BMP or PNG mask whose
// brightness is the transparency) and .ztxt balloon pictures (a text
// rectangle and a PNG with alpha).  The .zimg body is also read from streams
// (a caller's stream, the body of a frame file).
//
// The loaded picture is kept with its final alpha: the colour picture made
// opaque, then the mask's intensity (61 R + 174 G + 21 B) >> 8 as alpha, so a
// white mask pixel is opaque, black transparent and grey in between.
#pragma once

#include "contentlib/content_codecs.h"
#include "contentlib/ornalib.h"
#include "platform/bitmap32.h"

#include <string>
#include <vector>

namespace zib {
class Stream;
}

namespace zib::content {

enum class FileKind { Png, Tga, Zimg, Ztxt, Zfrm, Other };

// The extension of the file name (from the last dot after the last slash),
// lower-cased, dot included; empty when there is none.
std::string lowerExtension(const std::string& path);
FileKind kindOf(const std::string& path);
// True for an existing regular file (or a link to one).
bool fileExists(const char* path);
// The whole file, refused when larger than kMaxFileBytes.  Throws.
std::vector<uint8_t> readContentFile(const std::string& path);
// Gives the caller's bitmap the pixels and size of picture without touching
// its draw mode or master alpha.  Cannot fail, so it is the last step of
// every export.
void installPicture(Bitmap32&& picture, Bitmap32& target) noexcept;

class ZibImage {
public:
    // Loads the file by its extension.  Returns the kind; for Other nothing
    // is loaded.  Throws ContentError/StreamError on a damaged or unreadable
    // file.
    FileKind loadFromFile(const std::string& path);
    // A .zimg body from the stream's position.  Throws on damage.  When the
    // body holds no colour picture (length 0 or less, or a format other than
    // JPEG and BMP) nothing is loaded and hasPicture() stays false.
    void readImageStream(Stream& s);
    // A whole .ztxt file.  Throws on damage.
    void readTextStream(Stream& s);

    bool hasPicture() const { return !picture_.empty(); }
    const Bitmap32& picture() const { return picture_; }
    int width() const { return picture_.width(); }
    int height() const { return picture_.height(); }
    ContentRect textRect() const { return textRect_; }

    // Paints the picture into target (size, colour, alpha).  False, with the
    // target untouched, when there is no picture.
    bool renderTo(Bitmap32& target) const;

private:
    Bitmap32 picture_;
    ContentRect textRect_{0, 0, 0, 0};
};

}  // namespace zib::content
