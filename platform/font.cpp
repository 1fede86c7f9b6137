#include "platform/font.h"

#include "platform/codepage.h"
#include "platform/stream.h"

#include <cstring>

namespace zib {

namespace {

void putI32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(u >> (8 * i));
}

int32_t getI32(const uint8_t* p)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(p[i]) << (8 * i);
    return int32_t(u);
}

size_t utf8SeqLen(unsigned char c)
{
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

}  // namespace

void LogFontA::write(Stream& s) const
{
    uint8_t b[kSize];
    encode(b);
    s.write(b, kSize);
}

void LogFontA::encode(uint8_t* b) const
{
    putI32(b + 0, height);
    putI32(b + 4, width);
    putI32(b + 8, escapement);
    putI32(b + 12, orientation);
    putI32(b + 16, weight);
    b[20] = italic;
    b[21] = underline;
    b[22] = strikeOut;
    b[23] = charSet;
    b[24] = outPrecision;
    b[25] = clipPrecision;
    b[26] = quality;
    b[27] = pitchAndFamily;
    std::memcpy(b + 28, faceName.data(), 32);
    b[28 + 31] = 0;  // the name always ends within the record
}

LogFontA LogFontA::decode(const uint8_t* b)
{
    LogFontA lf;
    lf.height = getI32(b + 0);
    lf.width = getI32(b + 4);
    lf.escapement = getI32(b + 8);
    lf.orientation = getI32(b + 12);
    lf.weight = getI32(b + 16);
    lf.italic = b[20];
    lf.underline = b[21];
    lf.strikeOut = b[22];
    lf.charSet = b[23];
    lf.outPrecision = b[24];
    lf.clipPrecision = b[25];
    lf.quality = b[26];
    lf.pitchAndFamily = b[27];
    // The name is at most 31 bytes and ends in NUL; whatever follows the
    // first NUL is not part of it.
    bool ended = false;
    for (int i = 0; i < 32; ++i) {
        const char c = char(b[28 + i]);
        if (c == 0 || i == 31)
            ended = true;
        lf.faceName[size_t(i)] = ended ? 0 : c;
    }
    return lf;
}

LogFontA LogFontA::read(Stream& s)
{
    uint8_t b[kSize];
    s.readExact(b, kSize);
    return decode(b);
}

std::string LogFontA::faceUtf8() const
{
    const size_t n = strnlen(faceName.data(), faceName.size());
    return fromAnsi(std::string(faceName.data(), n));
}

void LogFontA::setFaceUtf8(const std::string& face)
{
    // Cut whole characters so that no half of a double-byte character is left
    // at the end of a long name.
    std::string ansi;
    size_t i = 0;
    while (i < face.size()) {
        size_t n = utf8SeqLen(static_cast<unsigned char>(face[i]));
        if (n > face.size() - i)
            n = face.size() - i;
        const std::string ch = toAnsi(face.substr(i, n));
        if (ansi.size() + ch.size() > kMaxFaceBytes)
            break;
        ansi += ch;
        i += n;
    }
    faceName.fill(0);
    std::memcpy(faceName.data(), ansi.data(), ansi.size());
}

const Font::Kept* Font::unchangedRecord() const
{
    if (kept_ && kept_->name == name && kept_->height == height && kept_->style == style &&
        kept_->charSet == charSet && kept_->pitch == pitch)
        return kept_.get();
    return nullptr;
}

void Font::decodeRecord(const uint8_t* b)
{
    fromLogFont(LogFontA::decode(b));
    auto kept = std::make_shared<Kept>(*kept_);
    std::memcpy(kept->bytes.data(), b, LogFontA::kSize);
    kept_ = std::move(kept);
}

void Font::encodeRecord(uint8_t* b) const
{
    if (const Kept* k = unchangedRecord()) {
        std::memcpy(b, k->bytes.data(), LogFontA::kSize);
        return;
    }
    toLogFont().encode(b);
}

LogFontA Font::toLogFont() const
{
    if (const Kept* k = unchangedRecord())
        return LogFontA::decode(k->bytes.data());
    LogFontA lf;
    lf.height = height;
    lf.weight = bold() ? 700 : 400;
    lf.italic = italic() ? 1 : 0;
    lf.underline = underline() ? 1 : 0;
    lf.strikeOut = strikeOut() ? 1 : 0;
    lf.charSet = charSet;
    lf.pitchAndFamily = uint8_t(pitch);
    lf.setFaceUtf8(name);
    return lf;
}

void Font::fromLogFont(const LogFontA& lf)
{
    name = lf.faceUtf8();
    height = lf.height;
    charSet = lf.charSet;
    switch (lf.pitchAndFamily & 0x03) {
    case 1:
        pitch = FontPitch::Fixed;
        break;
    case 2:
        pitch = FontPitch::Variable;
        break;
    default:
        pitch = FontPitch::Default;
        break;
    }
    uint32_t st = 0;
    if (lf.weight >= 700)
        st |= fsBold;
    if (lf.italic == 1)
        st |= fsItalic;
    if (lf.underline == 1)
        st |= fsUnderline;
    if (lf.strikeOut == 1)
        st |= fsStrikeOut;
    style = st;
    auto kept = std::make_shared<Kept>();
    lf.encode(kept->bytes.data());
    kept->name = name;
    kept->height = height;
    kept->style = style;
    kept->charSet = charSet;
    kept->pitch = pitch;
    kept_ = std::move(kept);
}

uint32_t resolveWinColor(uint32_t color)
{
    if ((color & 0xFF000000u) != 0xFF000000u)
        return color & 0x00FFFFFFu;
    // The default scheme's values of the system colours (0x00BBGGRR), by
    // colour index.
    static const uint32_t kSystem[] = {
        0xC8C8C8,  //  0 scroll bar
        0x000000,  //  1 background (desktop)
        0xD1B499,  //  2 active caption
        0xDBCDBF,  //  3 inactive caption
        0xF0F0F0,  //  4 menu
        0xFFFFFF,  //  5 window
        0x646464,  //  6 window frame
        0x000000,  //  7 menu text
        0x000000,  //  8 window text
        0x000000,  //  9 caption text
        0xB4B4B4,  // 10 active border
        0xFCF7F4,  // 11 inactive border
        0xABABAB,  // 12 application workspace
        0xD77800,  // 13 highlight
        0xFFFFFF,  // 14 highlight text
        0xF0F0F0,  // 15 button face
        0xA0A0A0,  // 16 button shadow
        0x6D6D6D,  // 17 grey text
        0x000000,  // 18 button text
        0x000000,  // 19 inactive caption text
        0xFFFFFF,  // 20 button highlight
        0x696969,  // 21 3D dark shadow
        0xE3E3E3,  // 22 3D light
        0x000000,  // 23 info text
        0xE1FFFF,  // 24 info background
        0x000000,  // 25 (unused)
        0xCC6600,  // 26 hot light
        0xEAD1B9,  // 27 gradient active caption
        0xF2E4D7,  // 28 gradient inactive caption
        0xD77800,  // 29 menu highlight
        0xF0F0F0,  // 30 menu bar
    };
    const uint32_t index = color & 0xFF;
    if (index < sizeof kSystem / sizeof kSystem[0])
        return kSystem[index];
    return 0x000000;
}

}  // namespace zib
