// The plugins: the content export's calls, the shipped content and log-in
// plugins, the unpacking of content archives and the voice recorder.
#include "editor/content_export.h"
#include "editor/plugin_host.h"
#include "plugins/content/content_unpack.h"
#include "shell_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

using namespace zib;
using namespace zib::test;

namespace {

// Gives back an empty array when the file cannot be opened, so a calls.txt that was never written
// compares as empty text instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zip archive in memory with the given entries.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    zip_error_t err;
    zip_error_init(&err);
    // The archive is written into a growable memory buffer; zip_source_keep adds a reference so
    // the buffer outlives zip_close, which frees the sources it owns, and its bytes can be read
    // back afterwards.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(out);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries) {
        // With freep 0 the source points at the entry's own bytes, which libzip reads only when
        // zip_close writes the archive; the entries stay alive through that call because they
        // belong to the caller.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        // Stored as they are, so that a test can find and change the bytes.
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Writes the whole archive into the buffer source.
    zip_close(z);
    zip_source_open(out);
    // The archive's size is found by seeking to the end, and then the source is rewound so that
    // the whole archive is read from its start.
    zip_source_seek(out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string data(size_t(size), '\0');
    zip_source_read(out, data.data(), zip_uint64_t(size));
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&err);
    return data;
}

// Lists the names the reader hands over, in order. A failed read adds "<failed>" at the end, so a
// damaged archive compares against a list that holds only that marker.
std::vector<std::string> namesIn(const std::string& zip)
{
    std::vector<std::string> names;
    const bool ok = ReadContentArchive(zip.data(), zip.size(), [&](const std::string& n, const std::string&) {
        names.push_back(n);
        return true;
    });
    if (!ok)
        names.push_back("<failed>");
    return names;
}

}  // namespace

// The recording plugin appends one "KIND<TAB>folder" line per call. The expected text fixes both
// the order of the kinds and the folder passed to each call. The remembered folder is reset at the
// start and the end so it does not carry over between tests.
TEST(ContentExport, CallsTheKindsInOrder)
{
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("content_record"));
    ResetContentFolder();
    const QString folder = folders.path() + "/Kinemark";
    QDir().mkpath(folder);
    ExportContent(folder.toStdString());
    EXPECT_EQ(GetContentFolder(), folder.toStdString());
    const QString expected = QStringLiteral("BORDER\t%1\nFRAME\t%1\nICON\t%1\nBALLOON\t%1\n").arg(folder);
    EXPECT_EQ(QString::fromUtf8(readFile(folder + "/calls.txt")), expected);
    ResetContentFolder();
}

// With no plugin, the folder is not remembered and stays empty.
TEST(ContentExport, MissingPluginOrFunction)
{
    ScopedUserFolders folders;
    const QString folder = folders.path();
    {
        ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
        ResetContentFolder();
        ExportContent(folder.toStdString());
        EXPECT_EQ(GetContentFolder(), "");
    }
    {
        // The plugin is there without its function: nothing is unpacked, but
        // the folder is remembered.
        ScopedPluginFolder plugins(pluginCase("content_no_export"));
        // This block has no reset of its own; it begins from the empty folder that the first block
        // left behind.
        ExportContent(folder.toStdString());
        EXPECT_EQ(GetContentFolder(), folder.toStdString());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    ResetContentFolder();
}

TEST(ContentExport, ShippedPluginUnpacksTheBuiltInContent)
{
    ScopedUserFolders folders;
    // An empty case name selects the shipped plugins.
    ScopedPluginFolder plugins(pluginCase(""));
    ResetContentFolder();
    const QString folder = folders.path() + "/content";
    QDir().mkpath(folder);
    ExportContent(folder.toStdString());
    EXPECT_EQ(GetContentFolder(), folder.toStdString());
    const QDir dir(folder);
    for (const char* name : {"BORDER1_D.zimg", "BORDER1_P.bmp", "FRAME_01.zfrm", "ICON_01.zimg", "BALLOON_01.ztxt"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QFileInfo(path).size() > 0) << name;
        struct stat st;
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        // Each unpacked file must give no permission bits to group or others.
        EXPECT_EQ(st.st_mode & 077, 0u) << name;
    }
    // No hidden ".unpack-*" files are left in the folder after unpacking.
    EXPECT_TRUE(dir.entryList({".unpack-*"}, QDir::Files | QDir::Hidden).isEmpty());
    // A second run writes the same files again.
    const QStringList first = dir.entryList(QDir::Files);
    ExportContent(folder.toStdString());
    EXPECT_EQ(dir.entryList(QDir::Files), first);
    ResetContentFolder();
}

TEST(ContentArchive, TakesOnlyPlainNames)
{
    const std::string zip = makeZip({{"BORDER1_D.zimg", "a"},
                                     {"../escape.zimg", "b"},
                                     {"/etc/passwd", "c"},
                                     {"sub/inner.zimg", "d"},
                                     {"back\\slash.zimg", "e"},
                                     {".hidden", "f"},
                                     {"sub/", ""},
                                     {"ICON_01.zimg", "g"}});
    // Only plain names are kept, in archive order; parent steps, absolute paths, subfolders,
    // backslashes, dot files and the bare "sub/" folder entry are all dropped.
    EXPECT_EQ(namesIn(zip), (std::vector<std::string>{"BORDER1_D.zimg", "ICON_01.zimg"}));
    // A name of 256 characters is refused as too long.
    const std::string tooLong(256, 'a');
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("a\\b"), std::string("tab\there"), tooLong})
        EXPECT_FALSE(IsPlainContentName(bad)) << bad;
    EXPECT_TRUE(IsPlainContentName("BALLOON_10.ztxt"));
}

TEST(ContentArchive, RefusesDamagedArchives)
{
    std::string zip = makeZip({{"ICON_01.zimg", std::string(1000, 'x')}, {"ICON_02.zimg", "yy"}});
    // The whole archive reads first, so each failure below comes from the damage alone.
    EXPECT_EQ(namesIn(zip).size(), 2u);
    // Cut short, and not a zip at all.
    for (size_t keep : {size_t(0), size_t(10), zip.size() / 2, zip.size() - 5})
        EXPECT_EQ(namesIn(zip.substr(0, keep)), (std::vector<std::string>{"<failed>"})) << keep;
    EXPECT_EQ(namesIn("not a zip archive at all"), (std::vector<std::string>{"<failed>"}));
    // A changed byte in the first entry's data fails its check sum.
    std::string bent = zip;
    // The entries are stored uncompressed, so the run of 1000 'x' bytes appears as it is. Byte 50
    // after the first 100-byte match lies inside the first entry's data.
    const size_t at = bent.find(std::string(100, 'x'));
    ASSERT_NE(at, std::string::npos);
    bent[at + 50] = 'z';
    std::string error;
    // The fourth argument receives the reason for the failure.
    EXPECT_FALSE(ReadContentArchive(bent.data(), bent.size(), [](auto&, auto&) { return true; }, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ContentArchive, UnpacksIntoAnExistingFolderOnly)
{
    ScopedUserFolders folders;
    const std::string zip = makeZip({{"ICON_01.zimg", "icon"}, {"../ICON_02.zimg", "out"}});
    const QString archive = folders.path() + "/ICON.zip";
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip.data(), qint64(zip.size()));
    f.close();
    const QString into = folders.path() + "/into";
    // The target folder does not exist yet, so the call gives -1.
    EXPECT_EQ(UnpackContentArchive(archive.toStdString(), into.toStdString()), -1);
    QDir().mkpath(into);
    EXPECT_EQ(UnpackContentArchive(archive.toStdString(), into.toStdString()), 1);
    EXPECT_EQ(readFile(into + "/ICON_01.zimg"), QByteArray("icon"));
    // The "../" entry is not written beside the target folder.
    EXPECT_FALSE(QFileInfo::exists(folders.path() + "/ICON_02.zimg"));
    // A relative target folder is refused.
    EXPECT_EQ(UnpackContentArchive(archive.toStdString(), "relative/folder"), -1);
    EXPECT_EQ(UnpackContentArchive((folders.path() + "/missing.zip").toStdString(), into.toStdString()), -1);
}

TEST(LoginPlugin, AsksForTheUserId)
{
    ScopedPluginFolder plugins(pluginCase(""));
    struct Case {
        QString typed;
        bool accept;
        LoginOutcome outcome;
        std::string id;
    };
    const Case cases[] = {
        {QStringLiteral("kim"), true, LoginOutcome::Accepted, "kim"},
        {QStringLiteral("  김철수 "), true, LoginOutcome::Accepted, "김철수"},
        {QStringLiteral("kim"), false, LoginOutcome::Refused, ""},
        {QStringLiteral("   "), true, LoginOutcome::Refused, ""},
    };
    for (const Case& c : cases) {
        bool seen = false;
        // The zero-delay timer runs once RunLoginPlugin's modal dialog spins its event loop. The
        // lambda fills the id field and closes the dialog. A failed ASSERT inside it returns only
        // from the lambda; the "seen" flag shows whether the dialog actually came up.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->objectName(), "DlgLogin");
            seen = true;
            dlg->findChild<QLineEdit*>("edtUserId")->setText(c.typed);
            // Text that is only spaces is rejected rather than accepted, which gives the Refused
            // outcome expected for that case.
            if (c.accept && !c.typed.trimmed().isEmpty())
                dlg->accept();
            else
                dlg->reject();
        });
        std::string id;
        // The id comes back trimmed, and empty whenever the login is refused.
        EXPECT_EQ(RunLoginPlugin(id), c.outcome) << c.typed.toStdString();
        EXPECT_EQ(id, c.id);
        EXPECT_TRUE(seen);
    }
}

TEST(VoiceRecorder, RunsThePluginWhenThere)
{
    ScopedUserFolders folders;
    const QString mark = folders.path() + "/recorded";
    ::setenv("ZIB_TEST_RECORDER_MARK", mark.toLocal8Bit().constData(), 1);
    {
        ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
        // With no plugin present, the recorder reports false.
        EXPECT_FALSE(RunVoiceRecorder());
    }
    {
        ScopedPluginFolder plugins(pluginCase("recorder_record"));
        EXPECT_TRUE(RunVoiceRecorder());
    }
    ::unsetenv("ZIB_TEST_RECORDER_MARK");
    // The mark is checked after the variable is removed; the plugin already created the file
    // during its run.
    EXPECT_TRUE(QFileInfo::exists(mark));
}

TEST(PluginHost, LoadsOnlyFromItsFolder)
{
    ScopedPluginFolder plugins(pluginCase("login_accept"));
    EXPECT_TRUE(PluginModule("ZibWebloginEn.so").loaded());
    // A path that climbs out of the plugin folder, a bare system library name and an empty name
    // all fail to load.
    EXPECT_FALSE(PluginModule("../login_refuse/ZibWebloginEn.so").loaded());
    EXPECT_FALSE(PluginModule("libc.so.6").loaded());
    EXPECT_FALSE(PluginModule("").loaded());
    // A relative folder is not taken.
    setPluginFolder("tests/plugins/login_accept");
    // After being handed a relative folder, the plugin folder still starts with '/', which keeps
    // it absolute.
    EXPECT_EQ(pluginFolder().front(), '/');
}
