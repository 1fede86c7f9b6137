#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

namespace zib {

namespace {

std::atomic<int> g_codePage{949};

std::string iconvName(int cp) { return "CP" + std::to_string(cp); }

bool codePageKnown(int cp)
{
    iconv_t h = iconv_open(iconvName(cp).c_str(), "UTF-8");
    if (h == iconv_t(-1))
        return false;
    iconv_close(h);
    return true;
}

bool isAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence that starts with lead byte c (1 for a stray byte).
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

bool isUtf8Name(const std::string& n)
{
    std::string l;
    for (char c : n)
        if (c != '-' && c != '_')
            l += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return l == "utf8";
}

enum class OnBad { Question, Replacement, KeepByte };

// A byte kept by fromAnsiKeepingBytes: the code point U+DC00 + byte, for
// the bytes 0x80 to 0xFF (U+DC80 to U+DCFF, UTF-8 ED B2 80 to ED B3 BF).
std::string keptByte(unsigned char b)
{
    const unsigned cp = 0xDC00u + b;
    return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

// The byte that a kept-byte code point at text[i] stands for, or -1.
int keptByteAt(const std::string& text, size_t i)
{
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xED)
        return -1;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if ((second != 0xB2 && second != 0xB3) || (third & 0xC0) != 0x80)
        return -1;
    return 0x80 | ((second & 0x01) << 6) | (third & 0x3F);
}

// Code page 949 as Windows has it.  glibc's table holds the same pairs as
// the one Microsoft published for the page, but not A2 E8, which Windows
// maps to U+327E (the postal mark ㉾), and glibc's converter has faults of
// its own: it takes A2 E8 and reports the error only at the byte after it,
// and it drops the tag characters U+E0000 to U+E007F without a trace where
// Windows writes '?'.  So the pairs are taken from glibc once, the pair it
// lacks is added, and texts are converted here, a character at a time.
class Cp949 {
public:
    static const Cp949& table()
    {
        static const Cp949 t;
        return t;
    }
    static bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
    static bool isTrail(unsigned b)
    {
        return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    }
    // The character of a lead and a trail byte; 0 where the page leaves the
    // pair undefined.
    char32_t character(unsigned lead, unsigned trail) const { return toUnicode_[index(lead, trail)]; }
    // The two bytes of a character beyond ASCII, lead byte high; 0 for a
    // character the page does not hold.
    uint16_t bytes(char32_t c) const { return c < fromUnicode_.size() ? fromUnicode_[c] : 0; }

private:
    static constexpr unsigned kTrails = 0xFE - 0x41 + 1;
    static size_t index(unsigned lead, unsigned trail) { return (lead - 0x81) * kTrails + (trail - 0x41); }

    Cp949() : toUnicode_(size_t(0xFE - 0x81 + 1) * kTrails, 0), fromUnicode_(0x10000, 0)
    {
        iconv_t h = iconv_open("UTF-32LE", "CP949");
        if (h != iconv_t(-1)) {
            for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
                for (unsigned trail = 0x41; trail <= 0xFE; ++trail)
                    if (isTrail(trail))
                        toUnicode_[index(lead, trail)] = fromGlibc(h, lead, trail);
            iconv_close(h);
        }
        toUnicode_[index(0xA2, 0xE8)] = 0x327E;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
                const char32_t c = isTrail(trail) ? toUnicode_[index(lead, trail)] : 0;
                if (c >= 0x80 && c < fromUnicode_.size() && fromUnicode_[c] == 0)
                    fromUnicode_[c] = uint16_t(lead << 8 | trail);
            }
    }

    static char32_t fromGlibc(iconv_t h, unsigned lead, unsigned trail)
    {
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {char(lead), char(trail)};
        unsigned char out[16];
        char* src = in;
        size_t srcLeft = sizeof in;
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof out;
        if (iconv(h, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0 || sizeof out - dstLeft != 4)
            return 0;
        const char32_t c = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
        return c >= 0x80 && c <= 0xFFFF ? c : 0;
    }

    std::vector<char32_t> toUnicode_;
    std::vector<uint16_t> fromUnicode_;
};

bool isCp949Name(const std::string& n)
{
    std::string l;
    for (char c : n)
        if (c != '-' && c != '_')
            l += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return l == "CP949" || l == "UHC";
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The UTF-8 character at text[i]: its code point and length.  A broken one
// gives the code point -1 and the length to skip: the length its lead byte
// announces, cut short at the first byte that does not continue it.
struct Utf8Char {
    int32_t c;
    size_t length;
};
Utf8Char utf8At(const std::string& text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    const size_t left = text.size() - i;
    size_t skip = std::min(utf8SeqLen(lead), left);
    for (size_t k = 1; k < skip; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            skip = k;
            break;
        }
    size_t n = 0;
    int32_t c = 0, min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, c = lead & 0x07, min = 0x10000;
    }
    if (n == 0 || skip < n)
        return {-1, std::max<size_t>(skip, 1)};
    for (size_t k = 1; k < n; ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {-1, n};
    return {c, n};
}

// Appends what is left in the converter's shift state (nothing for the
// stateless code pages used here).
void flushShiftState(iconv_t h, std::string& out)
{
    char buf[64];
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(h, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
}

// Converts from *src on, to the end or to the first sequence iconv refuses;
// false at such a sequence, with *src at it (as iconv tells).
bool convertRun(iconv_t h, char** src, size_t* srcLeft, std::string& out)
{
    char buf[1024];
    while (*srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(h, src, srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

// Converts the one character of a code page that begins at text and appends
// it to out; returns its length in bytes, or 0 when the bytes there begin no
// character.  Each character goes through iconv on its own, from a fresh
// state: within a longer text iconv may take a character it cannot convert
// and report the error only at the byte after it (glibc's CP949 does so with
// A2 E8), so that the following byte would seem to be the bad one.
size_t convertCharacter(iconv_t h, const char* text, size_t left, std::string& out)
{
    constexpr size_t kLongestCharacter = 4;
    for (size_t n = 1; n <= std::min(left, kLongestCharacter); ++n) {
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(text);
        size_t srcLeft = n;
        char buf[64];
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(h, &src, &srcLeft, &dst, &dstLeft);
        if (r == size_t(-1) && errno == EINVAL)
            continue;  // the character goes on in the next byte
        if (r == size_t(-1))
            return 0;
        std::string c(buf, size_t(dst - buf));
        flushShiftState(h, c);
        if (c.empty())
            return 0;  // taken, but nothing came out
        out += c;
        return n;
    }
    return 0;
}

// Converts with iconv; an input sequence the target cannot hold (or an invalid
// one) is replaced and skipped, so the conversion never fails as a whole.
// From a code page one byte is skipped at a time, and KeepByte keeps a
// skipped byte of 0x80 or more as its kept-byte code point instead; from
// UTF-8 the broken character is skipped.  *replaced, when given, tells
// whether anything was replaced.
std::string convert(const std::string& in, const std::string& from, const std::string& to,
                    OnBad onBad, bool* replaced = nullptr)
{
    if (replaced)
        *replaced = false;
    iconv_t h = iconv_open(to.c_str(), from.c_str());
    if (h == iconv_t(-1))
        return in;
    const bool fromUtf8 = isUtf8Name(from);
    const std::string bad = onBad == OnBad::Question ? std::string("?") : std::string("\xEF\xBF\xBD");
    std::string out;
    out.reserve(in.size() * 2 + 16);
    auto skipped = [&](unsigned char first) {
        if (onBad == OnBad::KeepByte && !fromUtf8 && first >= 0x80) {
            out += keptByte(first);
        } else {
            out += bad;
            if (replaced)
                *replaced = true;
        }
    };

    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    if (!fromUtf8) {
        // A text that does not convert whole goes again a character at a
        // time, so that each byte that begins no character is found where
        // it is.
        if (!convertRun(h, &src, &srcLeft, out)) {
            out.clear();
            for (size_t i = 0; i < in.size();) {
                size_t n = convertCharacter(h, in.data() + i, in.size() - i, out);
                if (n == 0) {
                    skipped(static_cast<unsigned char>(in[i]));
                    n = 1;
                }
                i += n;
            }
        }
    } else {
        while (!convertRun(h, &src, &srcLeft, out)) {
            // EILSEQ or EINVAL (incomplete sequence at the end): replace and
            // skip one character of the input; a stray continuation byte
            // inside the skipped run ends it early.
            size_t skip = std::min(utf8SeqLen(static_cast<unsigned char>(*src)), srcLeft);
            for (size_t i = 1; i < skip; ++i)
                if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
                    skip = i;
                    break;
                }
            const auto first = static_cast<unsigned char>(*src);
            src += skip;
            srcLeft -= skip;
            skipped(first);
            iconv(h, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        }
    }
    flushShiftState(h, out);
    iconv_close(h);
    return out;
}

// Code page 949 -> UTF-8.  A lead byte and a trail byte are one pair,
// whether the page defines it or not, so that after a pair it leaves
// undefined the next character stays whole; a pair it leaves undefined and
// a byte that begins no pair (0x80, 0xFF, a lead byte without a trail byte)
// are each one bad character: '?' (Question), U+FFFD (Replacement), or kept
// byte by byte (KeepByte: a byte of 0x80 or more as its kept-byte code
// point, a trail byte below that as itself).
std::string fromCp949(const std::string& in, OnBad onBad)
{
    const Cp949& page = Cp949::table();
    std::string out;
    out.reserve(in.size() * 2);
    auto bad = [&](unsigned char first, int trail) {
        if (onBad != OnBad::KeepByte) {
            out += onBad == OnBad::Question ? "?" : "\xEF\xBF\xBD";
            return;
        }
        out += keptByte(first);
        if (trail >= 0x80)
            out += keptByte(static_cast<unsigned char>(trail));
        else if (trail >= 0)
            out += char(trail);
    };
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
        } else if (Cp949::isLead(b) && i + 1 < in.size() && Cp949::isTrail(static_cast<unsigned char>(in[i + 1]))) {
            const auto trail = static_cast<unsigned char>(in[i + 1]);
            if (const char32_t c = page.character(b, trail))
                appendUtf8(out, c);
            else
                bad(b, trail);
            i += 2;
        } else {
            bad(b, -1);
            ++i;
        }
    }
    return out;
}

// UTF-8 -> code page 949, kept bytes as the bytes they stand for; a
// character the page does not hold and broken UTF-8 become '?', and
// *replaced tells whether any did.
std::string toCp949(const std::string& utf8, bool* replaced)
{
    const Cp949& page = Cp949::table();
    *replaced = false;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        if (const int kept = keptByteAt(utf8, i); kept >= 0) {
            out += char(kept);
            i += 3;
            continue;
        }
        const Utf8Char ch = utf8At(utf8, i);
        i += ch.length;
        if (ch.c >= 0 && ch.c < 0x80) {
            out += char(ch.c);
        } else if (const uint16_t pair = ch.c > 0 ? page.bytes(char32_t(ch.c)) : 0) {
            out += char(pair >> 8);
            out += char(pair & 0xFF);
        } else {
            out += '?';
            *replaced = true;
        }
    }
    return out;
}

}  // namespace

int ansiCodePage() { return g_codePage.load(std::memory_order_relaxed); }

void setAnsiCodePage(int cp)
{
    g_codePage.store(cp > 0 && codePageKnown(cp) ? cp : 949, std::memory_order_relaxed);
}

namespace {

// UTF-8 -> ANSI, kept bytes as the bytes they stand for; *replaced tells
// whether a character became '?'.
std::string toAnsiChecked(const std::string& utf8, bool* replaced)
{
    if (ansiCodePage() == 949)
        return toCp949(utf8, replaced);
    *replaced = false;
    const std::string page = iconvName(ansiCodePage());
    std::string out;
    size_t from = 0;
    auto convertRun = [&](size_t to) {
        if (to == from)
            return;
        bool lost = false;
        out += convert(utf8.substr(from, to - from), "UTF-8", page, OnBad::Question, &lost);
        *replaced = *replaced || lost;
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const int b = keptByteAt(utf8, i);
        if (b < 0)
            continue;
        convertRun(i);
        out += char(b);
        i += 2;
        from = i + 1;
    }
    convertRun(utf8.size());
    return out;
}

}  // namespace

std::string toAnsi(const std::string& utf8)
{
    if (isAscii(utf8))
        return utf8;
    bool replaced = false;
    return toAnsiChecked(utf8, &replaced);
}

std::string fromAnsi(const std::string& ansi)
{
    if (isAscii(ansi))
        return ansi;
    if (ansiCodePage() == 949)
        return fromCp949(ansi, OnBad::Replacement);
    return convert(ansi, iconvName(ansiCodePage()), "UTF-8", OnBad::Replacement);
}

std::string fromAnsiKeepingBytes(const std::string& ansi)
{
    if (isAscii(ansi))
        return ansi;
    if (ansiCodePage() == 949)
        return fromCp949(ansi, OnBad::KeepByte);
    return convert(ansi, iconvName(ansiCodePage()), "UTF-8", OnBad::KeepByte);
}

bool fitsAnsi(const std::string& utf8)
{
    if (isAscii(utf8))
        return true;
    bool replaced = false;
    toAnsiChecked(utf8, &replaced);
    return !replaced;
}

int ansiLength(const std::string& utf8) { return int(toAnsi(utf8).size()); }

std::string shownText(const std::string& utf8)
{
    if (utf8.find('\xED') == std::string::npos)
        return utf8;
    const bool pairs = ansiCodePage() == 949;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const int kept = keptByteAt(utf8, i);
        if (kept < 0) {
            out += utf8[i++];
            continue;
        }
        out += '?';
        i += 3;
        // A lead byte kept with its trail byte: the pair is one character.
        if (!pairs || !Cp949::isLead(unsigned(kept)) || i >= utf8.size())
            continue;
        if (const int next = keptByteAt(utf8, i); next >= 0) {
            if (Cp949::isTrail(unsigned(next)))
                i += 3;
        } else if (Cp949::isTrail(static_cast<unsigned char>(utf8[i]))) {
            ++i;
        }
    }
    return out;
}

std::string convertCodePage(const std::string& text, const char* from, const char* to)
{
    const std::string fromName = from ? from : "UTF-8";
    const std::string toName = to ? to : "UTF-8";
    const bool toUtf8 = isUtf8Name(toName);
    if (isCp949Name(fromName) && toUtf8)
        return fromCp949(text, OnBad::Replacement);
    if (isUtf8Name(fromName) && isCp949Name(toName)) {
        bool replaced = false;
        return toCp949(text, &replaced);
    }
    return convert(text, fromName, toName, toUtf8 ? OnBad::Replacement : OnBad::Question);
}

}  // namespace zib
