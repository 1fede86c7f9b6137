#include "platform/codepage.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace zib;

TEST(CodePage, KoreanToCp949AndBack)
{
    ASSERT_EQ(ansiCodePage(), 949);
    EXPECT_EQ(toAnsi("굴림"), "\xB1\xBC\xB8\xB2");
    EXPECT_EQ(fromAnsi("\xB1\xBC\xB8\xB2"), "굴림");
    EXPECT_EQ(ansiLength("가나 abc"), 2 * 2 + 4);
    EXPECT_EQ(toAnsi(""), "");
    EXPECT_EQ(toAnsi("plain ascii"), "plain ascii");
}

TEST(CodePage, UnrepresentableAndInvalidInput)
{
    // A character the code page cannot hold becomes '?', the rest survives.
    EXPECT_EQ(toAnsi("a\xF0\x9F\x98\x80" "b"), "a?b");
    // Tag characters too, which glibc drops without a trace.
    EXPECT_EQ(toAnsi("a\xF3\xA0\x81\x81" "b"), "a?b");
    EXPECT_FALSE(fitsAnsi("a\xF3\xA0\x81\x81"));
    // Overlong forms and encoded surrogates are broken UTF-8.
    EXPECT_EQ(toAnsi("a\xC0\x80" "b\xED\xA0\x80" "c\xF4\x90\x80\x80"), "a?b?c?");
    // Broken UTF-8 does not stop the conversion.
    EXPECT_EQ(toAnsi("a\xC3" "b"), "a?b");
    // A lone lead byte at the end and an invalid pair become U+FFFD.
    EXPECT_EQ(fromAnsi("a\xB1"), "a\xEF\xBF\xBD");
    EXPECT_EQ(fromAnsi("\xFF\xFF" "x").back(), 'x');
}

TEST(CodePage, WhatTheCodePageCanHold)
{
    struct Case {
        const char* text;
        bool fits;
    };
    const Case cases[] = {
        {"", true},
        {"/home/user/clip 1.avi", true},
        {"/비디오/여행.avi", true},
        {"/Vidéos/café.avi", false},
        {"/v/\xF0\x9F\x8E\xAC.avi", false},  // an emoji
        {"/v/a\xC3.avi", false},                // broken UTF-8
        {"/v/a?.avi", true},                    // a real '?' is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitsAnsi(c.text), c.fits) << c.text;
        EXPECT_EQ(fitsAnsi(c.text), fromAnsi(toAnsi(c.text)) == c.text) << c.text;
    }
}

// Texts read from a file keep the bytes that are no character of the code
// page: each becomes U+DC00 + byte, which toAnsi writes back as that byte,
// so a text writes back exactly the bytes it was read from.
TEST(CodePage, BytesThatAreNoCharacterAreKeptAsRead)
{
    struct Case {
        const char* what;
        std::string ansi;
        std::string utf8;  // as fromAnsiKeepingBytes gives it
    };
    const Case cases[] = {
        {"a lead byte followed by NUL", std::string("a\xD9\0b", 4), std::string("a\xED\xB3\x99\0b", 6)},
        {"a lead byte followed by '$'", "\xF9$", "\xED\xB3\xB9$"},
        {"a lead byte at the end", "a\xB1", "a\xED\xB2\xB1"},
        {"bytes the page leaves undefined", "\x80\xFF", "\xED\xB2\x80\xED\xB3\xBF"},
        {"Korean beside them", "\xC7\xD1\x80\xB1\xDB", "한\xED\xB2\x80글"},
        // The user-defined rows: a pair, undefined, and the syllable after
        // it stays whole.
        {"a pair the page leaves undefined", "x\xC9\xA1\xB0\xA1", "x\xED\xB3\x89\xED\xB2\xA1가"},
        {"that pair at the end", "x\xFE\xFE", "x\xED\xB3\xBE\xED\xB3\xBE"},
        {"an undefined pair whose trail byte is a letter", "\xC9" "A\xB0\xA1", "\xED\xB3\x89" "A가"},
        {"plain text", "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = fromAnsiKeepingBytes(c.ansi);
        EXPECT_EQ(kept, c.utf8);
        EXPECT_EQ(toAnsi(kept), c.ansi);
        EXPECT_TRUE(fitsAnsi(kept));
        EXPECT_EQ(ansiLength(kept), int(c.ansi.size()));
        // fromAnsi, for showing, still gives U+FFFD for them.
        const std::string shown = fromAnsi(c.ansi);
        EXPECT_EQ(shown.find("\xED\xB2"), std::string::npos);
        EXPECT_EQ(shown.find("\xED\xB3"), std::string::npos);
    }
    // Shown, a pair the page leaves undefined is one U+FFFD, and so is every
    // byte that begins no pair; the characters around them stay whole.
    EXPECT_EQ(fromAnsi("x\xC9\xA1\xB0\xA1"), "x\xEF\xBF\xBD가");
    EXPECT_EQ(fromAnsi("\xC9" "A\xB0\xA1"), "\xEF\xBF\xBD가");
    EXPECT_EQ(fromAnsi("\x80\xFF" "a\xB1"), "\xEF\xBF\xBD\xEF\xBF\xBD" "a\xEF\xBF\xBD");
    // A kept byte beside a character the page cannot hold: only that one is lost.
    EXPECT_EQ(toAnsi("\xED\xB2\x80\xC3\xA9"), "\x80?");
    EXPECT_FALSE(fitsAnsi("\xED\xB2\x80\xC3\xA9"));
}

// Where a kept text is shown or drawn, a pair the page leaves undefined is
// one '?', as Windows shows it, and so is every byte that begins no pair.
TEST(CodePage, KeptBytesAreShownAsWindowsShowsThem)
{
    struct Case {
        const char* what;
        std::string ansi;
        std::string shown;
    };
    const Case cases[] = {
        {"an undefined pair before a syllable", "\xC9\xA1\xB0\xA1", "?가"},
        {"an undefined pair whose trail byte is a letter", "\xC9" "A\xB0\xA1", "?가"},
        {"an undefined pair at the end", "ab\xFE\xFE", "ab?"},
        {"a lead byte before '$'", "\xF9$", "?$"},
        {"a lead byte before a line break", "\xB1\r\n\xB1", "?\r\n?"},
        {"bytes that begin no pair", "\x80\xFF", "??"},
        {"the postal mark", "\xBE\xD5\xA2\xE8\xB5\xDA", "앞㉾뒤"},
        {"plain text", "abc \xB0\xA1", "abc 가"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = fromAnsiKeepingBytes(c.ansi);
        EXPECT_EQ(shownText(kept), c.shown);
        // What is shown is valid UTF-8 that Qt keeps as it is, and the kept
        // text still writes back its bytes.
        EXPECT_EQ(QString::fromStdString(shownText(kept)).toStdString(), c.shown);
        EXPECT_EQ(toAnsi(kept), c.ansi);
    }
}

// Code page 949 as Windows has it: the postal mark ㉾ is A2 E8 both ways, as
// a character of its own, in any text; glibc's table lacks it.
TEST(CodePage, PostalMarkIsA2E8BothWays)
{
    const std::string ansi = "\xBE\xD5\xA2\xE8\xB5\xDA";  // 앞㉾뒤
    EXPECT_EQ(toAnsi("앞㉾뒤"), ansi);
    EXPECT_TRUE(fitsAnsi("㉾"));
    EXPECT_EQ(ansiLength("앞㉾뒤"), 6);
    EXPECT_EQ(fromAnsi(ansi), "앞㉾뒤");
    EXPECT_EQ(fromAnsiKeepingBytes(ansi), "앞㉾뒤");
    EXPECT_EQ(fromAnsi("\xA2\xE8"), "㉾");
    EXPECT_EQ(fromAnsi("x\xA2\xE8"), "x㉾");
    EXPECT_EQ(convertCodePage("㉾", "UTF-8", "CP949"), "\xA2\xE8");
    EXPECT_EQ(convertCodePage("\xA2\xE8y", "CP949", "UTF-8"), "㉾y");
}

// The pairs of the page, as Microsoft's published table for it has them:
// 17,048 pairs there, and A2 E8 that Windows added since.  Each pair reads
// as one character, and that character writes back as the pair.  A few
// pairs where the tables of code page 949 in circulation differ pin which
// one this is.
TEST(CodePage, EveryPairOfThePageGoesBothWays)
{
    int pairs = 0;
    std::vector<std::string> lost;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            const std::string ansi{char(lead), char(trail)};
            const QString shown = QString::fromStdString(fromAnsi(ansi));
            if (shown.size() != 1 || shown.front() == QChar(0xFFFD))
                continue;  // undefined, or no pair at all
            ++pairs;
            const std::string utf8 = shown.toStdString();
            if (toAnsi(utf8) != ansi || !fitsAnsi(utf8) || fromAnsiKeepingBytes(ansi) != utf8)
                lost.push_back(QString::asprintf("%02X %02X", lead, trail).toStdString());
        }
    EXPECT_EQ(pairs, 17048 + 1);
    EXPECT_TRUE(lost.empty()) << lost.size() << " pairs, the first " << (lost.empty() ? "" : lost.front());

    struct Pinned {
        const char* ansi;
        char16_t c;
    };
    const Pinned pinned[] = {
        {"\xA1\xA4", 0x00B7}, {"\xA1\xAA", 0x2015}, {"\xA1\xAB", 0x2225}, {"\xA1\xAD", 0x223C},
        {"\xA2\xA6", 0xFF5E}, {"\xA2\xC1", 0x2299}, {"\xA2\xE6", 0x20AC}, {"\xA2\xE7", 0x00AE},
        {"\xA2\xE8", 0x327E}, {"\xA3\xDC", 0xFFE6}, {"\x81\x41", 0xAC02}, {"\xC6\x52", 0xD7A3},
        {"\xCA\xA1", 0x4F3D}, {"\xFD\xFE", 0x8A70},
    };
    for (const Pinned& p : pinned) {
        EXPECT_EQ(QString::fromStdString(fromAnsi(p.ansi)), QString(QChar(p.c))) << p.ansi;
        EXPECT_EQ(toAnsi(QString(QChar(p.c)).toStdString()), p.ansi);
    }
    // The user-defined rows and the bytes 80 and FF hold nothing.
    for (const char* none : {"\xC9\xA1", "\xFE\xA1", "\xFE\xFE", "\x80", "\xFF"})
        EXPECT_EQ(fromAnsi(none), "\xEF\xBF\xBD") << none;
}

// Every sequence of one or two bytes between two letters, as a file may
// hold it, reads and writes back byte for byte.
TEST(CodePage, EveryOneAndTwoByteSequenceWritesBackAsRead)
{
    std::vector<std::string> lost;
    auto check = [&](const std::string& bytes) {
        const std::string text = "x" + bytes + "y";
        const std::string kept = fromAnsiKeepingBytes(text);
        if (toAnsi(kept) == text && fitsAnsi(kept) && ansiLength(kept) == int(text.size()))
            return;
        std::string hex;
        for (unsigned char c : bytes) {
            char b[4];
            std::snprintf(b, sizeof b, "%02X ", c);
            hex += b;
        }
        lost.push_back(hex);
    };
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, char(a)));
        for (int b = 0; b < 256; ++b)
            check(std::string{char(a), char(b)});
    }
    std::string first;
    for (size_t i = 0; i < lost.size() && i < 20; ++i)
        first += lost[i] + "| ";
    EXPECT_TRUE(lost.empty()) << lost.size() << " sequences do not come back, the first: " << first;
}

TEST(CodePage, SettingFallsBackToKorean)
{
    setAnsiCodePage(1252);
    EXPECT_EQ(ansiCodePage(), 1252);
    EXPECT_EQ(toAnsi("\xC3\xA9"), "\xE9");  // é
    setAnsiCodePage(123456);
    EXPECT_EQ(ansiCodePage(), 949);
}

TEST(CodePage, ExplicitConversion)
{
    EXPECT_EQ(convertCodePage("한", "UTF-8", "CP949"), "\xC7\xD1");
    EXPECT_EQ(convertCodePage("\xC7\xD1", "CP949", "UTF-8"), "한");
}
