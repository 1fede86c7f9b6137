/*
 * Tests IniFile, which parses text into sections and keys looked up without regard to letter case,
 * reads strings, integers and booleans with a default, and writes values while keeping the layout
 * of the parsed text. Each test builds its own IniFile: parse or load fills it, the read, write
 * and delete calls work on what that left, and text or save gives it back. The round trip through
 * text, and through a file on disk, is expected to lose nothing.
 */
#include "platform/ini.h"

#include "platform/folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

using namespace zib;

namespace {
// The sample mixes CRLF and LF endings, a comment line, padded keys and values, a semicolon inside
// a value, two keys that differ only in case, a line without '=' and a padded section name, so one
// parse covers each case.
const char* kSample =
    "; settings of the capture program\r\n"
    "[CAPTURE]\r\n"
    "  SavePath =  /home/u/영상  \r\n"
    "Title=a;b ; c\r\n"
    "Count=42\r\n"
    "Hex=$1F\r\n"
    "Bad=12x\r\n"
    "count=99\r\n"
    "stray line\r\n"
    "\r\n"
    "[ Other ]\n"
    "Flag=1\n";
}  // namespace

TEST(IniFile, ReadsWindowsStyle)
{
    IniFile ini;
    ini.parse(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"CAPTURE", "SavePath", "/home/u/영상"},
        {"capture", "savepath", "/home/u/영상"},
        {"Capture", "TITLE", "a;b ; c"},
        {"CAPTURE", "Count", "42"},  // the first of two equal keys
        {"other", "flag", "1"},
        {"CAPTURE", "Missing", "default"},
        {"Nowhere", "Count", "default"},
        {"CAPTURE", "stray line", "default"},
    };
    // Every lookup falls back to "default"; the "stray line" row expects a line without '=' to
    // give no key, and the padded path comes back trimmed.
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ini.readInteger("CAPTURE", "Count", -1), 42);
    // "$1F" is read as hexadecimal, 1 * 16 + 15 = 31, while "12x" is not a whole number and gives
    // the default -1.
    EXPECT_EQ(ini.readInteger("CAPTURE", "Hex", -1), 31);
    EXPECT_EQ(ini.readInteger("CAPTURE", "Bad", -1), -1);
    EXPECT_EQ(ini.readInteger("CAPTURE", "Missing", 7), 7);
    EXPECT_TRUE(ini.readBool("OTHER", "Flag", false));
    EXPECT_TRUE(ini.readBool("OTHER", "None", true));
    // Section names keep their written case, but "[ Other ]" loses its padding; keys() lists both
    // "Count" and "count", in file order.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"CAPTURE", "Other"}));
    EXPECT_EQ(ini.keys("capture"),
              (std::vector<std::string>{"SavePath", "Title", "Count", "Hex", "Bad", "count"}));
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    EXPECT_TRUE(ini.valueExists("other", "FLAG"));
    EXPECT_FALSE(ini.valueExists("other", "x"));
}

TEST(IniFile, WritesKeepOrderAndCase)
{
    IniFile ini;
    ini.parse(kSample);
    // Writing through a differently cased section and key replaces the existing value and keeps
    // the written name "Title"; new keys go to the end of their section and new sections to the
    // end of the text.
    ini.writeString("capture", "title", "new; value");
    ini.writeInteger("CAPTURE", "Width", -640);
    ini.writeBool("New", "On", true);
    ini.writeString("New", "Multi", "line1\nline2");
    EXPECT_EQ(ini.readString("CAPTURE", "Title"), "new; value");
    EXPECT_EQ(ini.readInteger("capture", "width", 0), -640);
    // A line break in a written value comes back as a space, so the value stays on one line.
    EXPECT_EQ(ini.readString("New", "Multi"), "line1 line2");
    EXPECT_EQ(ini.keys("CAPTURE").back(), "Width");
    EXPECT_EQ(ini.sections().back(), "New");

    IniFile again;
    // Parsing the written text again must give the same text, so what the write calls produce is
    // read back unchanged.
    again.parse(ini.text());
    EXPECT_EQ(again.text(), ini.text());
    EXPECT_EQ(again.readString("capture", "title"), "new; value");
    EXPECT_TRUE(again.readBool("new", "on", false));
    // Comments and stray lines survive.
    EXPECT_NE(ini.text().find("; settings of the capture program"), std::string::npos);
    EXPECT_NE(ini.text().find("stray line"), std::string::npos);

    // Since lookups ignore case, this expects neither "Count" nor "count" to remain after one
    // deleteKey.
    ini.deleteKey("CAPTURE", "COUNT");
    EXPECT_FALSE(ini.valueExists("CAPTURE", "Count"));
    ini.eraseSection("other");
    EXPECT_FALSE(ini.sectionExists("Other"));
}

TEST(IniFile, SaveAndLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/QMINI.INI";
    IniFile missing;
    // A file that does not exist makes load return false and leaves no sections.
    EXPECT_FALSE(missing.load(path));
    EXPECT_TRUE(missing.sections().empty());

    IniFile ini;
    ini.writeString("CAPTURE", "Name", "값");
    // The UTF-8 value must survive save and load byte for byte.
    ASSERT_TRUE(ini.save(path));
    IniFile back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.readString("capture", "name"), "값");
    // Only the file itself is left in the folder (the temporary was renamed).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(ini.save(dir.path().toStdString() + "/no/such/folder/x.ini"));
}
