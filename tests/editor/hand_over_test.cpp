// The file lists that other programs hand to the editor over its local
// socket, and the socket's checks.
#include "editor/hand_over.h"

#include "shell_support.h"
#include "tests/common/event_wait.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zib;
using zib::test::kEventTimeoutMs;
using zib::test::ScopedUserFolders;

namespace {

// A server that keeps every message it takes.
struct Receiver {
    explicit Receiver(const QString& path = {})
    {
        server.setMessageHandler([this](uint32_t tag, const QByteArray& data) {
            tags.push_back(tag);
            blocks.push_back(data);
        });
        EXPECT_TRUE(server.listen(path));
    }
    HandOverServer server;
    std::vector<uint32_t> tags;
    std::vector<QByteArray> blocks;
};

// Sends raw bytes from this thread and lets the event loop run until the
// server has answered or refused.
QByteArray sendRaw(const QString& path, const QByteArray& bytes)
{
    QLocalSocket s;
    s.connectToServer(path);
    EXPECT_TRUE(s.waitForConnected(kEventTimeoutMs));
    s.write(bytes);
    s.flush();
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            answer += s.readAll();
            return s.state() != QLocalSocket::ConnectedState;
        },
        kEventTimeoutMs));
    answer += s.readAll();
    return answer;
}

QByteArray header(uint32_t tag, int32_t length)
{
    QByteArray h(8, '\0');
    qToLittleEndian<uint32_t>(tag, h.data());
    qToLittleEndian<int32_t>(length, h.data() + 4);
    return h;
}

}  // namespace

TEST(FileListBlock, SplitsAtTheSeparator)
{
    struct Case {
        QByteArray block;
        QStringList paths;
    };
    const Case cases[] = {
        {"/v/a.avi/nn/v/b.wmv", {"/v/a.avi", "/v/b.wmv"}},
        {"/v/a.avi/nn", {"/v/a.avi"}},
        {"a/nn/nnb", {"a", "", "b"}},
        {"a/nnnull/nnb", {"a", "", "b"}},
        {"/v/a.avi", {"/v/a.avi"}},
        {"", {}},
        {QByteArray("/v/a.avi\0/v/hidden.avi", 22), {"/v/a.avi"}},
        {QByteArray("\0/v/a.avi", 9), {}},
        {"/v/영상.avi", {QStringLiteral("/v/영상.avi")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFileList(c.block), c.paths) << c.block.toStdString();
    EXPECT_EQ(ParseFileList(JoinFileList({"/a b/c.avi", "/d.wmv"})), QStringList({"/a b/c.avi", "/d.wmv"}));
}

TEST(HandOver, TwoPathsArriveWithTheirTag)
{
    ScopedUserFolders folders;
    Receiver r;
    EXPECT_EQ(r.server.serverPath(), folders.runtime() + "/lbvideo/kinemark");
    QFileInfo info(r.server.serverPath());
    EXPECT_EQ(info.dir().path(), folders.runtime() + "/lbvideo");
    EXPECT_EQ(QFileInfo(info.dir().path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QByteArray answer = sendRaw(r.server.serverPath(), EncodeMessage(kFileListTag, "/v/a.avi/nn/v/b.wmv"));
    EXPECT_EQ(answer, QByteArray(4, '\0'));
    ASSERT_EQ(r.tags.size(), 1u);
    EXPECT_EQ(r.tags[0], kFileListTag);
    EXPECT_EQ(ParseFileList(r.blocks[0]), QStringList({"/v/a.avi", "/v/b.wmv"}));
}

TEST(HandOver, ReadsOnlyTheGivenLength)
{
    ScopedUserFolders folders;
    Receiver r;
    // No NUL in the block, and more bytes behind it than the header gives.
    sendRaw(r.server.serverPath(), header(kFileListTag, 8) + "/v/a.avi/nn/v/secret.avi");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0], QByteArray("/v/a.avi"));
}

TEST(HandOver, EmptyAndNegativeLengthsCarryNoData)
{
    ScopedUserFolders folders;
    Receiver r;
    sendRaw(r.server.serverPath(), header(kFileListTag, 0));
    sendRaw(r.server.serverPath(), header(kFileListTag, -5) + "/v/a.avi");
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_TRUE(r.blocks[0].isEmpty());
    EXPECT_TRUE(r.blocks[1].isEmpty());
}

TEST(HandOver, RefusesALongMessage)
{
    ScopedUserFolders folders;
    Receiver r;
    QSignalSpy refused(&r.server, &HandOverServer::messageRefused);
    const QByteArray answer = sendRaw(r.server.serverPath(), header(kFileListTag, kMaxMessageBytes + 1) + "x");
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(refused.count(), 1);
    // The largest message allowed still arrives.
    sendRaw(r.server.serverPath(), EncodeMessage(kFileListTag, QByteArray(kMaxMessageBytes, 'a')));
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].size(), kMaxMessageBytes);
    EXPECT_FALSE(SendMessage(r.server.serverPath(), kFileListTag, QByteArray(kMaxMessageBytes + 1, 'a'), 500, true));
}

TEST(HandOver, RefusesAnotherUser)
{
    ScopedUserFolders folders;
    Receiver r;
    // Take messages only from a user this process is not.
    r.server.setAllowedUid(::getuid() + 1);
    QSignalSpy refused(&r.server, &HandOverServer::messageRefused);
    const QByteArray answer = sendRaw(r.server.serverPath(), EncodeMessage(kFileListTag, "/v/a.avi"));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(r.blocks.empty());
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("the sender runs as another user"));
}

TEST(HandOver, CutsOffASenderThatStops)
{
    ScopedUserFolders folders;
    Receiver r;
    r.server.setReceiveTimeoutMs(100);
    QSignalSpy refused(&r.server, &HandOverServer::messageRefused);
    QLocalSocket s;
    s.connectToServer(r.server.serverPath());
    ASSERT_TRUE(s.waitForConnected(kEventTimeoutMs));
    s.write(header(kFileListTag, 100) + "/v/a");
    s.flush();
    EXPECT_TRUE(refused.wait(kEventTimeoutMs));
    EXPECT_TRUE(r.blocks.empty());
}

TEST(HandOver, ASecondEditorListensBesideTheFirst)
{
    ScopedUserFolders folders;
    Receiver first;
    Receiver second;
    EXPECT_NE(first.server.serverPath().toStdString(), second.server.serverPath().toStdString());
    EXPECT_TRUE(second.server.serverPath().startsWith(first.server.serverPath() + "-"));
    // A socket file left behind by an editor that ended is taken over.
    const QString stale = folders.runtime() + "/lbvideo/stale";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, stale.toLocal8Bit().constData(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(stale));
    }
    Receiver third(stale);
    EXPECT_EQ(third.server.serverPath(), stale);
}

TEST(HandOver, SenderToolHandsOverFiles)
{
    ScopedUserFolders folders;
    Receiver r;
    QProcess tool;
    tool.start(QStringLiteral(ZIB_SEND_TOOL), {"/v/a.avi", "/v/b c.wmv"});
    ASSERT_TRUE(tool.waitForStarted(kEventTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kEventTimeoutMs));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.tags[0], kFileListTag);
    EXPECT_EQ(ParseFileList(r.blocks[0]), QStringList({"/v/a.avi", "/v/b c.wmv"}));

    // With no editor listening the tool says so.
    QProcess lone;
    lone.start(QStringLiteral(ZIB_SEND_TOOL), {"--to", folders.path() + "/nobody", "/v/a.avi"});
    ASSERT_TRUE(lone.waitForFinished(kEventTimeoutMs));
    EXPECT_EQ(lone.exitCode(), 1);
}

TEST(HandOver, MediaManagerNameIsAName)
{
    ScopedUserFolders folders;
    const QString dir = folders.runtime() + "/lbvideo/";
    EXPECT_EQ(mediaManagerSocketPath("7"), dir + "Lumbrook LBMediaManager___7");
    EXPECT_EQ(mediaManagerSocketPath(" 7"), dir + "Lumbrook LBMediaManager___ 7");
    EXPECT_TRUE(mediaManagerSocketPath("../../tmp/x").isEmpty());
    EXPECT_TRUE(mediaManagerSocketPath("/tmp/x").isEmpty());
    EXPECT_TRUE(mediaManagerSocketPath("").isEmpty());
    EXPECT_TRUE(mediaManagerSocketPath(std::string(200, 'a')).isEmpty());
    EXPECT_FALSE(NotifyMediaManagerPeer("   ", dir + "kinemark"));
}
