#include "platform/codepage.h"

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
        // glibc takes this pair and reports the error at the byte after it.
        {"a pair the page does not hold", "x\xA2\xE8y", "x\xED\xB2\xA2\xED\xB3\xA8y"},
        {"that pair at the end", "x\xA2\xE8", "x\xED\xB2\xA2\xED\xB3\xA8"},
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
    // Shown, every byte that begins no character is one U+FFFD, and the
    // characters around them stay.
    EXPECT_EQ(fromAnsi("x\xA2\xE8y"), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
    // A kept byte beside a character the page cannot hold: only that one is lost.
    EXPECT_EQ(toAnsi("\xED\xB2\x80\xC3\xA9"), "\x80?");
    EXPECT_FALSE(fitsAnsi("\xED\xB2\x80\xC3\xA9"));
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
