#include "platform/codepage.h"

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

enum class OnBad { Question, Replacement };

// Converts with iconv; an input sequence the target cannot hold (or an invalid
// one) is replaced and skipped, so the conversion never fails as a whole.
// *replaced, when given, tells whether that happened.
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
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(h, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (incomplete sequence at the end): replace and skip
        // one character of the input.
        size_t skip = fromUtf8 ? utf8SeqLen(static_cast<unsigned char>(*src)) : 1;
        if (skip > srcLeft)
            skip = srcLeft;
        if (fromUtf8) {
            // A stray continuation byte inside the skipped run ends it early.
            for (size_t i = 1; i < skip; ++i)
                if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
                    skip = i;
                    break;
                }
        }
        src += skip;
        srcLeft -= skip;
        out += bad;
        if (replaced)
            *replaced = true;
        iconv(h, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    }
    // Flush any shift state (stateless for the code pages used here).
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(h, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    iconv_close(h);
    return out;
}

}  // namespace

int ansiCodePage() { return g_codePage.load(std::memory_order_relaxed); }

void setAnsiCodePage(int cp)
{
    g_codePage.store(cp > 0 && codePageKnown(cp) ? cp : 949, std::memory_order_relaxed);
}

std::string toAnsi(const std::string& utf8)
{
    if (isAscii(utf8))
        return utf8;
    return convert(utf8, "UTF-8", iconvName(ansiCodePage()), OnBad::Question);
}

std::string fromAnsi(const std::string& ansi)
{
    if (isAscii(ansi))
        return ansi;
    return convert(ansi, iconvName(ansiCodePage()), "UTF-8", OnBad::Replacement);
}

bool fitsAnsi(const std::string& utf8)
{
    if (isAscii(utf8))
        return true;
    bool replaced = false;
    convert(utf8, "UTF-8", iconvName(ansiCodePage()), OnBad::Question, &replaced);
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
