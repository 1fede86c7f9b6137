#include "platform/codepage.h"

#include <gtest/gtest.h>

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
