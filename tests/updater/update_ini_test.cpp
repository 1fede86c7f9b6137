// The update description: its file list, each file's section, the version
// rule, and the descriptions that are refused whole.
#include "updater/core/update_ini.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>

namespace zib::updater {
namespace {

// A product installed in a temporary folder: the main program (the fake
// product at 1.0.0.1) and a shared folder.
struct Installed {
    // Members are initialized in declaration order, so dir exists before program and shared take
    // their paths from it.
    QTemporaryDir dir;
    std::string program = dir.filePath("Kinemark").toStdString();
    std::string shared = dir.filePath("shared/").toStdString();

    Installed()
    {
        QFile::copy(ZIB_FAKE_PRODUCT_V1, QString::fromStdString(program));
        QDir().mkpath(QString::fromStdString(shared));
    }
    void addShared(const std::string& name, const char* from)
    {
        QFile::copy(from, QString::fromStdString(shared + name));
    }
    UpdateIni reader(const std::string& key = "Kinemark") const
    {
        UpdateIni ini;
        ini.setProductKey(key);
        ini.setProductProgram(program);
        ini.setSystemDir(shared);
        ini.setDescriptionUrl("https://127.0.0.1:4443/update/qmUpdateInfo.ini");
        return ini;
    }
};

TEST(UpdateDescription, FileListAndSections)
{
    Installed p;
    UpdateIni ini = p.reader();
    // UseFile is split on ';', with spaces trimmed and empty entries dropped, so two records come
    // out in the listed order; MAINEXE counts only as "T", and the checksum is stored in lower
    // case.
    ASSERT_TRUE(ini.LoadFromText("[COMMON]\nhomeurl=https://127.0.0.1:4443/files\n"
                                 "[Kinemark FILE]\nUseFile=  a.dll ;; b.exe  ;\n"
                                 "[a.dll]\nMAINEXE=t\nVERSION=1.2.3.4\nDESCRIPTION=  첫째 줄/nn둘째 줄  \n"
                                 "[b.exe]\nMAINEXE=T\nCOMPRESS=T\nSHA256=" +
                                 std::string(64, 'A') + "\n"));
    ASSERT_EQ(ini.records().size(), 2u);
    const FileRecord& a = ini.records()[0];
    const FileRecord& b = ini.records()[1];
    EXPECT_EQ(a.name, "a.dll");
    EXPECT_FALSE(a.mainProgram);  // "t" is not "T"
    EXPECT_EQ(a.version, "1.2.3.4");
    EXPECT_EQ(b.name, "b.exe");
    EXPECT_TRUE(b.mainProgram);
    EXPECT_TRUE(b.compressed);
    // A section with no VERSION line gives version 0.0.0.0.
    EXPECT_EQ(b.version, "0.0.0.0");
    EXPECT_EQ(b.sha256, std::string(64, 'a'));
    EXPECT_EQ(ini.baseUrl(), "https://127.0.0.1:4443/files/update/");

    // a.dll is missing locally; b.exe is the main program at 1.0.0.1 against
    // 0.0.0.0: only a.dll is fetched.
    EXPECT_TRUE(ini.updateNeeded());
    std::vector<UpdateFiles> list;
    // Only a.dll is listed; with no COMPRESS line its download name is its own name, and its
    // description is trimmed with "/nn" left as it is.
    ASSERT_TRUE(ini.BuildUpdateList(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fileName, "a.dll");
    EXPECT_EQ(list[0].downloadName, "a.dll");
    EXPECT_EQ(list[0].description, "첫째 줄/nn둘째 줄");
}

TEST(UpdateDescription, CompressedFilesAreFetchedAsZip)
{
    Installed p;
    UpdateIni ini = p.reader();
    ASSERT_TRUE(ini.LoadFromText("[Kinemark FILE]\nUseFile=Player.dll;Tool\n[Player.dll]\nCOMPRESS=T\n"
                                 "[Tool]\nCOMPRESS=T\n"));
    std::vector<UpdateFiles> list;
    ASSERT_TRUE(ini.BuildUpdateList(list));
    ASSERT_EQ(list.size(), 2u);
    // COMPRESS=T replaces the extension with .zip, so Player.dll becomes Player.zip, or adds .zip
    // when there is no extension, so Tool becomes Tool.zip.
    EXPECT_EQ(list[0].downloadName, "Player.zip");
    EXPECT_EQ(list[1].downloadName, "Tool.zip");
    EXPECT_EQ(ini.baseUrl(), "");  // no homeurl
}

TEST(UpdateDescription, VersionRule)
{
    const struct {
        const char* version;
        const char* local;
        bool newer;
    } cases[] = {
        {"1.0.1.0", "1.0.0.65", true},
        {"1.0.0.9", "1.1.0.0", false},
        {"2.0.0.0", "2.0.0.0", false},
        {"2.0.0.1", "2.0.0.0", true},  // newer in each of the four places
        {"2.0.1.0", "2.0.0.9", true},
        {"2.1.0.0", "2.0.9.9", true},
        {"3.0.0.0", "2.9.9.9", true},
        {"1.2", "1.0.0.0", false},  // missing parts
        {"1.2.3.x", "1.0.0.0", false},
        {"1.2.3.4.5", "1.0.0.0", true},  // a fifth part is not read
        {"", "1.0.0.0", false},
        {"2.0.0.0", "noversion", false},
        {"2.0.0.0", "1.0", false},
        {"99999999999.0.0.0", "1.0.0.0", false},
    };
    // Versions are compared part by part from the left, and the first part that differs decides;
    // fewer than four numeric parts, an unreadable local version or a part of 99999999999 all
    // count as not newer.
    for (const auto& c : cases)
        EXPECT_EQ(UpdateIni::IsNewerVersionThan(c.version, c.local), c.newer) << c.version << " vs " << c.local;
    // Against files: our programs carry their version; others have none and
    // are never replaced.
    EXPECT_TRUE(UpdateIni::IsNewerVersion("1.0.0.2", ZIB_FAKE_PRODUCT_V1));
    EXPECT_FALSE(UpdateIni::IsNewerVersion("1.0.0.1", ZIB_FAKE_PRODUCT_V1));
    EXPECT_FALSE(UpdateIni::IsNewerVersion("9.0.0.0", "/bin/sh"));
}

TEST(UpdateDescription, NothingToFetchWhenEverythingIsCurrent)
{
    Installed p;
    p.addShared("LBAppsLauncher", ZIB_FAKE_LAUNCHER);
    UpdateIni ini = p.reader();
    ASSERT_TRUE(ini.LoadFromText("[Kinemark FILE]\nUseFile=Kinemark;LBAppsLauncher\n"
                                 "[Kinemark]\nMAINEXE=T\nVERSION=1.0.0.1\n[LBAppsLauncher]\nVERSION=1.9.0.0\n"));
    // Both files are found locally and neither listed version is newer, so nothing is needed and
    // BuildUpdateList returns false with an empty list.
    EXPECT_FALSE(ini.updateNeeded());
    std::vector<UpdateFiles> list;
    EXPECT_FALSE(ini.BuildUpdateList(list));
    EXPECT_TRUE(list.empty());
}

TEST(UpdateDescription, TheMainProgramIsCheckedWhereItIsInstalled)
{
    // Listed second, the main program is still compared with the product's
    // program, the file that its installation replaces.
    Installed p;
    p.addShared("LBAppsLauncher", ZIB_FAKE_LAUNCHER);
    UpdateIni ini = p.reader();
    ASSERT_TRUE(ini.LoadFromText("[Kinemark FILE]\nUseFile=LBAppsLauncher;Kinemark\n"
                                 "[Kinemark]\nMAINEXE=T\nVERSION=1.0.0.1\n[LBAppsLauncher]\nVERSION=2.0.0.0\n"));
    EXPECT_FALSE(ini.updateNeeded());
    // The MAINEXE record maps to the product program, not to a file in the shared folder.
    EXPECT_EQ(ini.localFileOf(ini.records()[1]), p.program);
}

TEST(UpdateDescription, AMissingFileChangesNothing)
{
    Installed p;
    UpdateIni ini = p.reader();
    // A description file that does not exist still loads, but it gives no records, so
    // BuildUpdateList lists nothing while updateNeeded still reports true.
    EXPECT_TRUE(ini.LoadUpdateIni(p.dir.filePath("none.ini").toStdString()));
    EXPECT_TRUE(ini.updateNeeded());
    std::vector<UpdateFiles> list;
    EXPECT_FALSE(ini.BuildUpdateList(list));
}

TEST(UpdateDescription, RefusedWhole)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a name with a folder", "[Kinemark FILE]\nUseFile=a.dll;../../.bashrc\n"},
        {"a name with a slash", "[Kinemark FILE]\nUseFile=lib/a.so\n"},
        {"an absolute name", "[Kinemark FILE]\nUseFile=/usr/bin/x\n"},
        {"a hidden name", "[Kinemark FILE]\nUseFile=.profile\n"},
        {"a malformed checksum", "[Kinemark FILE]\nUseFile=a.dll\n[a.dll]\nSHA256=abc\n"},
        {"downloads from another host", "[COMMON]\nhomeurl=https://evil.example/\n[Kinemark FILE]\nUseFile=a.dll\n"},
        {"downloads over plain http", "[COMMON]\nhomeurl=http://127.0.0.1:4443/\n[Kinemark FILE]\nUseFile=a.dll\n"},
        {"downloads from another port", "[COMMON]\nhomeurl=https://127.0.0.1:4444/\n"},
    };
    // Each case gets a fresh Installed; one bad entry rejects the whole text, leaving no records
    // and a non-empty error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installed p;
        UpdateIni ini = p.reader();
        EXPECT_FALSE(ini.LoadFromText(c.text));
        EXPECT_FALSE(ini.error().empty());
        EXPECT_TRUE(ini.records().empty());
    }
    Installed p;
    UpdateIni ini = p.reader();
    // The same scheme, host and port with a different path is accepted.
    EXPECT_TRUE(ini.LoadFromText("[COMMON]\nhomeurl=https://127.0.0.1:4443/x/\n"));
}

TEST(UpdateDescription, LongFieldsAreKeptWithinTheirRecord)
{
    Installed p;
    UpdateIni ini = p.reader();
    // The last part of this version has many extra digits, and the record is expected to end up
    // with an empty version, not a shortened one.
    std::string text = "[Kinemark FILE]\nUseFile=a.dll\n[a.dll]\nVERSION=1.0.0.00000000000000001\nDESCRIPTION=";
    for (int i = 0; i < 200; ++i)
        text += "\xB0\xA1";  // a two-byte character of code page 949
    // The 200 pairs make a 400-byte description, which the record keeps to its own limit.
    ASSERT_TRUE(ini.LoadFromText(text + "\n"));
    const FileRecord& r = ini.records().at(0);
    EXPECT_EQ(r.description.size(), 254u);  // 127 whole characters
    EXPECT_EQ(r.version, "");
}

}  // namespace
}  // namespace zib::updater
