// The movie's logo: texts and pictures drawn on every frame of the movie, in
// list order, after the overlay objects and the border picture.
//
// Logo record: int32 item count, then per item its kind (int32: 0 text,
// anything else picture), its rectangle (four int32) and its own fields:
//   text item:    text, font name (stream strings), colour (int32), bold, italic (u8)
//   picture item: patch (u8), picture (32-bit BMP file image)
// A picture item is always written back with kind 1.
#pragma once

#include "engine/util_common.h"
#include "platform/bitmap32.h"
#include "platform/bmp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zib {

class Stream;

class LogoItem {
public:
    static constexpr int32_t kTextKind = 0;
    static constexpr int32_t kImageKind = 1;

    virtual ~LogoItem();
    LogoItem(const LogoItem&) = delete;
    LogoItem& operator=(const LogoItem&) = delete;

    // The base draws nothing.
    virtual void Draw(Bitmap32& target) const;
    // The item record after the kind.  The base reads and writes the
    // rectangle.  Readers read everything before they change the item.
    virtual void LoadFromStream(Stream& s);
    virtual void SaveToStream(Stream& s) const;

    int32_t kind = kTextKind;  // follows the class: TextLogo 0, ImageLogo 1
    IntRect rect;              // the item's box, in frame pixels

protected:
    LogoItem() = default;  // only text and picture items exist
};

class TextLogo : public LogoItem {
public:
    TextLogo() { kind = kTextKind; }
    // The text in the rectangle, sized and drawn as a text box is.
    void Draw(Bitmap32& target) const override;
    void LoadFromStream(Stream& s) override;
    void SaveToStream(Stream& s) const override;

    std::string text;      // lines separated by CR LF (UTF-8)
    std::string fontName;  // UTF-8
    uint32_t colour = 0;   // class-library colour, system colours allowed
    bool bold = false;
    bool italic = false;
};

class ImageLogo : public LogoItem {
public:
    ImageLogo();
    // The whole picture stretched into the rectangle with the picture's
    // draw mode (blend).
    void Draw(Bitmap32& target) const override;
    // After reading, the picture's draw mode is blend.
    void LoadFromStream(Stream& s) override;
    void SaveToStream(Stream& s) const override;

    bool patch = false;  // a plain-colour patch made by the logo dialog
    // With its alpha channel.  Drawn with its own draw mode, which reading
    // sets to Blend; whoever assigns a new picture sets the mode it wants.
    Bitmap32 picture;
    // Its BMP image as the record held it, written back byte for byte while
    // the picture is the one read.
    StoredBitmapImage pictureAsRead;
};

using LogoItemPtr = std::unique_ptr<LogoItem>;

class LogoObj {
public:
    LogoObj() = default;
    virtual ~LogoObj();
    LogoObj(const LogoObj&) = delete;
    LogoObj& operator=(const LogoObj&) = delete;

    // Deletes every item, the last one first.
    void Clear();
    LogoItem* Add(LogoItemPtr item);
    // Every item in list order.
    void Draw(Bitmap32& target) const;
    // Reads a logo record and appends its items.  The whole record is read
    // first: a short or damaged record (negative count, a count the data
    // cannot hold, a bad picture) throws StreamError and appends nothing.
    void LoadFromStream(Stream& s);
    void SaveToStream(Stream& s) const;

    std::vector<LogoItemPtr> items;
};

}  // namespace zib
