#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <string>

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
    return convert(ansi, iconvName(ansiCodePage()), "UTF-8", OnBad::Replacement);
}

std::string fromAnsiKeepingBytes(const std::string& ansi)
{
    if (isAscii(ansi))
        return ansi;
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

std::string convertCodePage(const std::string& text, const char* from, const char* to)
{
    const std::string toName = to ? to : "UTF-8";
    const bool toUtf8 = isUtf8Name(toName);
    return convert(text, from ? from : "UTF-8", toName, toUtf8 ? OnBad::Replacement : OnBad::Question);
}

}  // namespace zib
