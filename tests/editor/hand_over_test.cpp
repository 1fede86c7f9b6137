// The file lists that other programs hand to the editor over its local
// socket, and the socket's checks.
#include "editor/hand_over.h"

#include "shell_support.h"
#include "tests/common/event_wait.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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

// Runs kinemark-send with the arguments (in `workingFolder` when given),
// letting the event loop run meanwhile; its exit code.
int runSendTool(const QStringList& arguments, const QString& workingFolder = {})
{
    QProcess tool;
    if (!workingFolder.isEmpty())
        tool.setWorkingDirectory(workingFolder);
    tool.start(QStringLiteral(ZIB_SEND_TOOL), arguments);
    EXPECT_TRUE(tool.waitForStarted(kEventTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kEventTimeoutMs));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    return tool.exitCode();
}

// A socket file that nobody listens at, as an editor that ended leaves it.
void bindAndLeave(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

bool makeFileAt(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Sets the file's modification time to `seconds` after the epoch.
bool setChangeTime(const QString& path, int seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QByteArray header(uint32_t tag, int32_t length)
{
    QByteArray h(8, '\0');
    qToLittleEndian<uint32_t>(tag, h.data());
    qToLittleEndian<int32_t>(length, h.data() + 4);
    return h;
}

}  // namespace

// Every path comes back whole, whatever its bytes: "/nn" in a folder's or a
// file's name (the old separator), blanks, Korean, a code page other than
// the file system's.
TEST(FileListBlock, CarriesEveryPathWhole)
{
    const QList<QByteArray> paths = {
        "/home/nnguyen/clip.avi", "/v/nnfolder/x.wmv", "/v/nnclip.mpg", "/media/nn/x.avi",
        "/v/a b/c d.avi",         QStringLiteral("/v/영상/첫 장면.mp4").toUtf8(),
        "/v/\xBF\xB5\xBB\xF3.avi",  // 영상 in code page 949
        "/v/a.avi/nn/v/b.wmv",     // the old list form is one name
    };
    EXPECT_EQ(ParseFileList(JoinFileList(paths)), paths);
    EXPECT_EQ(JoinFileList(QStringList{"/v/a.avi", QStringLiteral("/v/영상.avi")}),
              QByteArray("/v/a.avi\0", 9) + QStringLiteral("/v/영상.avi").toUtf8() + '\0');

    struct Case {
        QByteArray block;
        QList<QByteArray> paths;
    };
    const Case cases[] = {
        {QByteArray("/v/a.avi\0/v/b.wmv\0", 18), {"/v/a.avi", "/v/b.wmv"}},
        {QByteArray("/v/a.avi\0/v/b.wmv", 17), {"/v/a.avi", "/v/b.wmv"}},  // the last NUL left off
        {QByteArray("\0\0/v/a.avi\0\0\0/v/b.wmv\0\0", 23), {"/v/a.avi", "/v/b.wmv"}},
        {QByteArray("\0", 1), {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFileList(c.block), c.paths) << c.block.toStdString();
}

// A name whose bytes are no UTF-8 text cannot be read as a name.
TEST(FileListBlock, ReadablePaths)
{
    EXPECT_EQ(ReadablePath("/v/a b.avi"), QStringLiteral("/v/a b.avi"));
    EXPECT_EQ(ReadablePath(QStringLiteral("/v/영상.avi").toUtf8()), QStringLiteral("/v/영상.avi"));
    for (const QByteArray& bytes : {QByteArray("/v/\xBF\xB5\xBB\xF3.avi"), QByteArray("/v/\xC0\xAF.avi"),
                                    QByteArray("/\xED\xA0\x80/a.avi"), QByteArray("/v/\xFF.avi")})
        EXPECT_FALSE(ReadablePath(bytes).has_value()) << bytes.toHex().toStdString();
}

TEST(HandOver, TwoPathsArriveWithTheirTag)
{
    ScopedUserFolders folders;
    Receiver r;
    EXPECT_EQ(r.server.serverPath(), folders.runtime() + "/lbvideo/kinemark");
    QFileInfo info(r.server.serverPath());
    EXPECT_EQ(info.dir().path(), folders.runtime() + "/lbvideo");
    EXPECT_EQ(QFileInfo(info.dir().path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QByteArray answer =
        sendRaw(r.server.serverPath(), EncodeMessage(kFileListTag, JoinFileList(QStringList{"/v/a.avi", "/v/b.wmv"})));
    EXPECT_EQ(answer, QByteArray(4, '\0'));
    ASSERT_EQ(r.tags.size(), 1u);
    EXPECT_EQ(r.tags[0], kFileListTag);
    EXPECT_EQ(ParseFileList(r.blocks[0]), QList<QByteArray>({"/v/a.avi", "/v/b.wmv"}));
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

TEST(HandOver, ASenderWaitsForAnEditorThatHandlesTheListLongerThanItTookToReachIt)
{
    // The editor takes the list at once and answers once it has added the
    // files, which takes longer than the sender may take to reach it (a long
    // list, a slow disk, a busy machine): the sender waits for the answer
    // and does not take the editor for gone.
    ScopedUserFolders folders;
    constexpr int kReachMs = 2000;
    QString path;
    QByteArray received;
    QSemaphore listening;
    std::unique_ptr<QThread> editor(QThread::create([&] {
        HandOverServer server;
        server.setMessageHandler([&](uint32_t, const QByteArray& data) {
            // The slow handling itself, not a wait for anything: the answer
            // can only come after the time the sender had to reach the
            // editor, however the threads are scheduled.
            QThread::msleep(kReachMs + 500);
            received = data;
        });
        EXPECT_TRUE(server.listen());
        path = server.serverPath();
        QEventLoop loop;
        QObject::connect(&server, &HandOverServer::messageHandled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        listening.release();
        loop.exec();
    }));
    editor->start();
    listening.acquire();
    const QByteArray list = JoinFileList(QStringList{"/v/a.avi", "/v/b.wmv"});
    EXPECT_EQ(SendMessageTo(path, kFileListTag, list, kReachMs, true), SendOutcome::Delivered);
    ASSERT_TRUE(editor->wait(kEventTimeoutMs));
    EXPECT_EQ(received, list);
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
    // Relative names are made absolute against the tool's working folder.
    const QString work = folders.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    EXPECT_EQ(runSendTool({"/v/a.avi", "/v/b c.wmv", "rel/./x.avi", "../up.avi", "/v//nn/../nn/y.avi"}, work), 0);
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.tags[0], kFileListTag);
    EXPECT_EQ(ParseFileList(r.blocks[0]),
              QList<QByteArray>({"/v/a.avi", "/v/b c.wmv", QFile::encodeName(work + "/rel/x.avi"),
                                 QFile::encodeName(folders.path() + "/up.avi"), "/v/nn/y.avi"}));

    // With no editor listening the tool says so.
    QProcess lone;
    lone.start(QStringLiteral(ZIB_SEND_TOOL), {"--to", folders.path() + "/nobody", "/v/a.avi"});
    ASSERT_TRUE(lone.waitForFinished(kEventTimeoutMs));
    EXPECT_EQ(lone.exitCode(), 1);
}

// kinemark-send reaches a running editor whichever started first: the one at
// "kinemark" while it runs, then those that found that name taken, in the
// order they began to listen.  A socket file left by an editor that ended,
// and files that are no editor's socket, are passed over.
TEST(HandOver, SenderReachesARunningEditorWhicheverStartedFirst)
{
    ScopedUserFolders folders;
    const QString dir = folders.runtime() + "/lbvideo/";
    auto first = std::make_unique<Receiver>();
    auto second = std::make_unique<Receiver>();
    ASSERT_EQ(second->server.serverPath(), dir + QStringLiteral("kinemark-%1").arg(::getpid()));
    // Two more that began to listen before the second, the one with the
    // higher number first, and one that ended long ago.
    auto early = std::make_unique<Receiver>(dir + "kinemark-200");
    auto later = std::make_unique<Receiver>(dir + "kinemark-100");
    bindAndLeave(dir + "kinemark-300");
    ASSERT_TRUE(makeFileAt(dir + "kinemark-400"));
    ASSERT_TRUE(makeFileAt(dir + "kinemark-x"));
    const std::pair<QString, int> began[] = {{"kinemark-300", 100}, {"kinemark-400", 150}, {"kinemark-x", 150},
                                             {"kinemark-200", 200}, {"kinemark-100", 300}};
    for (const auto& [name, seconds] : began)
        ASSERT_TRUE(setChangeTime(dir + name, seconds)) << name.toStdString();

    EXPECT_EQ(editorSocketCandidates(),
              QStringList({dir + "kinemark", dir + "kinemark-300", dir + "kinemark-200", dir + "kinemark-100",
                           second->server.serverPath()}));

    auto taken = [](const Receiver& r) { return r.blocks.size(); };
    EXPECT_EQ(runSendTool({"/v/1.avi"}), 0);
    EXPECT_EQ(taken(*first), 1u);
    // The first editor quits: the one that began to listen first of the
    // others gets the list, and only it.
    first.reset();
    EXPECT_EQ(runSendTool({"/v/2.avi"}), 0);
    EXPECT_EQ(taken(*early), 1u);
    EXPECT_EQ(taken(*later) + taken(*second), 0u);
    early.reset();
    later.reset();
    EXPECT_EQ(runSendTool({"/v/3.avi"}), 0);
    ASSERT_EQ(taken(*second), 1u);
    EXPECT_EQ(ParseFileList(second->blocks[0]), QList<QByteArray>({"/v/3.avi"}));
    // None runs.
    second.reset();
    EXPECT_EQ(runSendTool({"/v/4.avi"}), 1);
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
