// Unpacking of a file published as a zip archive, and the archives that are
// refused.
#include "tests/updater/zip_support.h"
#include "updater/core/util.h"
#include "updater/core/zip_unpack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace zib::updater {
namespace {

using test::makeZip;
using test::ZipEntry;

// Lists every entry, hidden ones included, sorted by name, so a test can check that nothing but
// the archive is left behind.
QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Unpacks the archive at its path into its folder, as the updater does with
// the archive and the folder held open; the unpacked bytes, or none.
std::optional<std::string> unpack(const std::string& archive, std::string& why)
{
    // A failed open yields -1, which is passed on unchanged and skipped when closing at the end.
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    const int folder = ::open(FolderOf(archive).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A result of 0 or more is a descriptor for the unpacked data, read back below; a negative
    // result leaves the optional empty.
    const int out = ExtractArchive(in, FileNameOf(archive), folder, 1 << 20, why);
    std::optional<std::string> bytes;
    if (out >= 0) {
        bytes.emplace();
        char buf[4096];
        // pread from offset 0 reads from the start whatever the descriptor's position; the loop
        // stops at end of file (0) or on an error (-1).
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(out, buf, sizeof buf, at);
            if (n <= 0)
                break;
            bytes->append(buf, size_t(n));
            at += n;
        }
        ::close(out);
    }
    for (int fd : {in, folder})
        if (fd >= 0)
            ::close(fd);
    return bytes;
}

TEST(UpdateZip, UnpacksTheOneExpectedEntry)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    const std::string archive = base + "Player.zip";
    const std::string data(100'000, 'p');
    // Only the entry whose base name matches the archive's is unpacked; readme.txt comes after it
    // and is ignored.
    ASSERT_TRUE(makeZip(archive, {{"Player.dll", data}, {"readme.txt", "other entries are left packed"}}));
    std::string why;
    const std::optional<std::string> out = unpack(archive, why);
    ASSERT_TRUE(out) << why;
    EXPECT_TRUE(*out == data);
    // The unpacked file has no name: nothing is left when it is closed.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"Player.zip"});
    // The extension is the entry's own.
    ASSERT_TRUE(makeZip(base + "Tool.zip", {{"Tool", "x", false, true}}));
    // The entry Tool has no extension and is stored uncompressed, since the fourth field is store.
    EXPECT_EQ(unpack(base + "Tool.zip", why), std::optional<std::string>("x")) << why;
}

TEST(UpdateZip, RefusedArchives)
{
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"another base name first", {{"Other.dll", "x"}, {"Player.dll", "x"}}},
        {"an entry that leaves the folder", {{"../evil", "x"}}},
        {"a later entry that leaves the folder", {{"Player.dll", "x"}, {"a/../../evil", "x"}}},
        {"an absolute entry", {{"/tmp/evil", "x"}}},
        {"a symbolic link", {{"Player.dll", "/etc/passwd", true}}},
        {"a link after the file", {{"Player.dll", "x"}, {"link", "/etc", true}}},
        {"the file inside a folder", {{"sub/Player.dll", "x"}}},
        {"a folder first", {{"Player.dll/", ""}}},
        {"a zip bomb", {{"Player.dll", "", false, false, uint64_t(64) << 20}}},
        {"no entry", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString() + "/";
        const std::string archive = base + "Player.zip";
        if (!c.entries.empty())
            ASSERT_TRUE(makeZip(archive, c.entries));
        else
            QFile(QString::fromStdString(archive)).open(QIODevice::WriteOnly);
        std::string why;
        EXPECT_FALSE(unpack(archive, why));
        // Each refusal must come with a reason.
        EXPECT_FALSE(why.empty());
        // Nothing may remain beside the archive, not even part of an unpacked file.
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"Player.zip"});
        // base + "../evil" is in the temporary folder's parent, where an entry escaping the folder
        // would land.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(base + "../evil")));
    }
}

TEST(UpdateZip, DamagedData)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    const std::string archive = base + "Player.zip";
    const std::string data(50'000, 'd');
    // Stored uncompressed, the 'd' bytes lie in the file as they are and can be found and altered.
    ASSERT_TRUE(makeZip(archive, {{"Player.dll", data, false, true}}));
    QFile f(QString::fromStdString(archive));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // A run of 100 'd's can only be the stored data, not a header.
    const qsizetype at = bytes.indexOf(QByteArray(100, 'd'));
    ASSERT_GT(at, 0);
    // One changed byte inside the data keeps the archive's structure valid, so only a check on the
    // content itself can reject it.
    bytes[at + 10] = 'X';
    f.seek(0);
    f.write(bytes);
    f.close();
    std::string why;
    EXPECT_FALSE(unpack(archive, why));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"Player.zip"});
    // Not an archive at all.
    QFile text(QString::fromStdString(base + "Text.zip"));
    text.open(QIODevice::WriteOnly);
    text.write("not a zip");
    text.close();
    // A file with no zip structure at all is refused as well.
    EXPECT_FALSE(unpack(base + "Text.zip", why));
}

}  // namespace
}  // namespace zib::updater
