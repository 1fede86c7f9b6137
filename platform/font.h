// Font: what the class library's font holds (face, height, styles, colour,
// character set, pitch) and its 60-byte LOGFONTA form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zib {

class Stream;

enum FontStyle : uint32_t {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

enum class FontPitch : uint8_t { Default = 0, Fixed = 1, Variable = 2 };

// The Windows LOGFONTA record, field by field.  faceName is in the ANSI code
// page and always NUL-terminated (at most 31 bytes of name).
struct LogFontA {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;  // DEFAULT_CHARSET
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::array<char, 32> faceName{};

    static constexpr int kSize = 60;
    // The longest face name the record holds, in bytes of the ANSI code page.
    static constexpr size_t kMaxFaceBytes = 31;
    void write(Stream& s) const;
    static LogFontA read(Stream& s);  // throws StreamError on short data
    // The same 60 bytes in memory (b must hold kSize bytes).
    void encode(uint8_t* b) const;
    static LogFontA decode(const uint8_t* b);

    std::string faceUtf8() const;
    void setFaceUtf8(const std::string& face);  // converted to ANSI, cut to kMaxFaceBytes
    bool operator==(const LogFontA&) const = default;
};

class Font {
public:
    // Defaults of the class library's font.
    std::string name = "MS Sans Serif";  // UTF-8
    int32_t height = -11;                 // < 0: character height in pixels, > 0: cell height
    uint32_t style = 0;                   // FontStyle bits
    uint32_t color = 0x000000;            // 0x00BBGGRR
    uint8_t charSet = 1;                  // DEFAULT_CHARSET
    FontPitch pitch = FontPitch::Default;

    bool bold() const { return style & fsBold; }
    bool italic() const { return style & fsItalic; }
    bool underline() const { return style & fsUnderline; }
    bool strikeOut() const { return style & fsStrikeOut; }

    // The record the system would report for this font's GDI font.  A font
    // made from a record (fromLogFont, decodeRecord) reports that record as
    // it was, weight, width, escapement, orientation, precisions, quality
    // and family bits included, for as long as its face, height, style,
    // character set and pitch are still what the record gave.  Otherwise:
    // lfHeight = height, lfWidth/escapement/orientation 0, weight 700 when
    // bold else 400, italic/underline/strike-out 1 or 0, lfCharSet = charSet,
    // precisions and quality 0 (defaults), lfPitchAndFamily = pitch.
    LogFontA toLogFont() const;
    // Takes face, height, char set and pitch from the record; bold when
    // lfWeight >= 700; italic, underline, strike-out when the byte is 1.
    // The colour is left as it is.  The record is kept (see toLogFont).
    void fromLogFont(const LogFontA& lf);

    // The same with the 60 bytes of a stream: the bytes are kept whole (also
    // those after the face name's NUL) and encodeRecord gives them back
    // unchanged until the font is changed.
    void decodeRecord(const uint8_t* b);
    void encodeRecord(uint8_t* b) const;

    // Fonts are equal when what they show is equal (the kept record aside).
    bool operator==(const Font& o) const
    {
        return name == o.name && height == o.height && style == o.style && color == o.color &&
               charSet == o.charSet && pitch == o.pitch;
    }

private:
    // The record the font was made from, with what it gave.
    struct Kept {
        std::array<uint8_t, LogFontA::kSize> bytes{};
        std::string name;
        int32_t height = 0;
        uint32_t style = 0;
        uint8_t charSet = 0;
        FontPitch pitch = FontPitch::Default;
    };
    // The kept record, when the font still shows what it gave.
    const Kept* unchangedRecord() const;
    std::shared_ptr<const Kept> kept_;
};

// A class-library colour with system colours (0xFF0000nn, nn the colour
// index) replaced by the default scheme's RGB value; plain colours come back
// as 0x00BBGGRR.
uint32_t resolveWinColor(uint32_t color);

}  // namespace zib
