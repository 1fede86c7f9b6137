/*
 * Draws and stores a logo, a list of text and picture items drawn on the target in list order.
 * Each item reads its whole record into locals before it assigns any field. LogoObj reads all the
 * items of a record into a separate vector and appends them only after every one has been read. On
 * saving, the kind written for each item comes from its class.
 */
#include "engine/logo.h"

#include "engine/text_box.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstdlib>
#include <stdexcept>

namespace zib {

namespace {

// Smallest item record: kind and rectangle, then at least a u8 patch and a
// BMP header, or two empty strings, a colour and two flags.
constexpr int64_t kMinItemRecord = 4 + 16 + 4 + 4 + 4 + 1 + 1;

}  // namespace

// ---------------------------------------------------------------- items

LogoItem::~LogoItem() = default;

void LogoItem::Draw(Bitmap32&) const {}

void LogoItem::LoadFromStream(Stream& s) { rect = ReadStreamRect(s); }

void LogoItem::SaveToStream(Stream& s) const { WriteStreamRect(s, rect); }

void TextLogo::Draw(Bitmap32& target) const
{
    // A rectangle that fails RectCoordinatesSane draws nothing.
    if (!RectCoordinatesSane(rect))
        return;
    // The text is cut into lines at its breaks and drawn with a style made of the item's font
    // name, colour, bold and italic.
    drawTextBox(target, rect.toQRect(), splitTextLines(text), TextBoxStyle{fontName, colour, bold, italic});
}

void TextLogo::LoadFromStream(Stream& s)
{
    const IntRect r = ReadStreamRect(s);
    std::string t = ReadStreamString(s);
    std::string f = ReadStreamString(s);
    // Checks for the 6 bytes that follow the two strings, colour (4) and the two flags (1 each),
    // before reading them.
    s.require(4 + 1 + 1, "text logo");
    const uint32_t c = s.readU32();
    const bool b = s.readBool();
    const bool i = s.readBool();
    // Reached only after every read has succeeded, so a throw partway through leaves the item
    // unchanged.
    rect = r;
    text = std::move(t);
    fontName = std::move(f);
    colour = c;
    bold = b;
    italic = i;
}

void TextLogo::SaveToStream(Stream& s) const
{
    WriteStreamRect(s, rect);
    WriteStreamString(s, text);
    WriteStreamString(s, fontName);
    s.writeU32(colour);
    s.writeBool(bold);
    s.writeBool(italic);
}

ImageLogo::ImageLogo()
{
    kind = kImageKind;
    picture.setDrawMode(DrawMode::Blend);
}

void ImageLogo::Draw(Bitmap32& target) const
{
    // An empty picture, or a rectangle that fails the sanity check or has zero or negative width
    // or height, draws nothing.
    if (picture.empty() || !RectCoordinatesSane(rect) || rect.width() <= 0 || rect.height() <= 0)
        return;
    target.drawStretched(rect.toQRect(), picture);
}

void ImageLogo::LoadFromStream(Stream& s)
{
    const IntRect r = ReadStreamRect(s);
    const bool p = s.readBool();
    StoredBitmapImage asRead;
    // asRead receives the stored BMP image as it was, so that saving can write it back unchanged.
    Bitmap32 pic = readBitmapStream(s, nullptr, &asRead);
    pic.setDrawMode(DrawMode::Blend);
    rect = r;
    patch = p;
    picture = std::move(pic);
    pictureAsRead = std::move(asRead);
}

void ImageLogo::SaveToStream(Stream& s) const
{
    WriteStreamRect(s, rect);
    s.writeBool(patch);
    writeBitmapStream(s, picture, 32, &pictureAsRead);
}

// ---------------------------------------------------------------- the logo

LogoObj::~LogoObj() { Clear(); }

void LogoObj::Clear()
{
    while (!items.empty())
        items.pop_back();
}

LogoItem* LogoObj::Add(LogoItemPtr item)
{
    // A null item throws, so every stored pointer can be dereferenced by Draw and SaveToStream.
    if (!item)
        throw std::invalid_argument("LogoObj::Add: no item");
    items.push_back(std::move(item));
    return items.back().get();
}

void LogoObj::Draw(Bitmap32& target) const
{
    for (const auto& item : items)
        item->Draw(target);
}

void LogoObj::LoadFromStream(Stream& s)
{
    s.require(4, "logo record");
    const int32_t n = s.readI32();
    // Every item record takes at least 34 bytes, so with 10 items at least 340 bytes must remain;
    // a larger count is rejected before anything is allocated.
    if (n < 0 || int64_t(n) * kMinItemRecord > s.remaining())
        throw StreamError("logo record: item count does not fit the data");
    std::vector<LogoItemPtr> read;
    read.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        s.require(4, "logo item");
        const int32_t k = s.readI32();
        LogoItemPtr item;
        // Only kind 0 makes a text item; every other value, even a negative one, is read as a
        // picture record.
        if (k == LogoItem::kTextKind)
            item = std::make_unique<TextLogo>();
        else
            item = std::make_unique<ImageLogo>();  // kind 1 whatever was stored
        item->LoadFromStream(s);
        read.push_back(std::move(item));
    }
    // The items are appended only after the whole record has been read, so a StreamError leaves
    // the existing items as they were.
    for (auto& item : read)
        items.push_back(std::move(item));
}

void LogoObj::SaveToStream(Stream& s) const
{
    s.writeI32(int32_t(items.size()));
    for (const auto& item : items) {
        // The class decides the kind, so the record after it always matches.
        const bool isText = dynamic_cast<const TextLogo*>(item.get()) != nullptr;
        s.writeI32(isText ? LogoItem::kTextKind : LogoItem::kImageKind);
        item->SaveToStream(s);
    }
}

}  // namespace zib
