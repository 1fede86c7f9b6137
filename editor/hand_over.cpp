/*
 * Frames messages as an 8-byte little-endian header (tag, then a signed length) followed by the
 * data, and carries them over local sockets in the user's runtime folder. On the receiving side,
 * HandOverServer takes connections only from the allowed user. It keeps a Pending buffer and timer
 * per socket in pending_ until the header and the whole announced length have arrived, then calls
 * the handler, answers four zero bytes and closes. The sending side connects, checks the peer's
 * user, writes the encoded message and may block for that four-byte answer. SendToRunningEditor
 * tries editorSocketCandidates in order and stops at the first listener that takes the connection.
 */
#include "editor/hand_over.h"

#include "platform/folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zib {

namespace {

// Base socket name; a listener that finds it answered falls back to "kinemark-<pid>", the form
// editorSocketCandidates scans for.
constexpr const char* kEditorSocketName = "kinemark";

// Header fields are read as little-endian whatever the host byte order, matching EncodeMessage.
uint32_t readU32(const char* p) { return qFromLittleEndian<uint32_t>(p); }
int32_t readI32(const char* p) { return qFromLittleEndian<int32_t>(p); }

// Longest path that fits a socket address, terminating NUL included.
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// Returns empty when the runtime folder is unknown or the joined path has more bytes than sun_path
// can hold; callers treat empty as "no usable socket".
QString socketPathIn(const std::string& name)
{
    const std::string dir = userRuntimeDir();
    if (dir.empty())
        return {};
    const std::string path = dir + "/" + name;
    if (path.size() > kMaxSocketPath)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Splitting on NUL and dropping empty fields means "x\0\0y\0" splits into "x", "", "y", "" and
// yields just "x" and "y".
QList<QByteArray> ParseFileList(const QByteArray& block)
{
    QList<QByteArray> paths;
    for (const QByteArray& field : block.split('\0'))
        if (!field.isEmpty())
            paths << field;
    return paths;
}

// Every path, the last included, is followed by a NUL, so ["a","b"] gives the 4 bytes "a\0b\0"; an
// empty path adds a lone NUL that ParseFileList drops again.
QByteArray JoinFileList(const QList<QByteArray>& paths)
{
    QByteArray out;
    for (const QByteArray& p : paths) {
        out += p;
        out += '\0';
    }
    return out;
}

// Names are turned into the file system's bytes with QFile::encodeName before joining.
QByteArray JoinFileList(const QStringList& paths)
{
    QList<QByteArray> bytes;
    bytes.reserve(paths.size());
    for (const QString& p : paths)
        bytes << QFile::encodeName(p);
    return JoinFileList(bytes);
}

// Round trip: bytes that the decoding cannot represent come back different when the name is
// encoded again, and such paths are rejected.
std::optional<QString> ReadablePath(const QByteArray& path)
{
    QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) != path)
        return std::nullopt;
    return name;
}

// Tag at offset 0 and length at offset 4; tag 0x4A with 3 data bytes gives 4A 00 00 00 03 00 00 00
// and then the data, 11 bytes in all.
QByteArray EncodeMessage(uint32_t tag, const QByteArray& data)
{
    QByteArray out(kMessageHeaderBytes, '\0');
    qToLittleEndian<uint32_t>(tag, out.data());
    qToLittleEndian<int32_t>(static_cast<int32_t>(data.size()), out.data() + 4);
    return out + data;
}

QString editorSocketPath() { return socketPathIn(kEditorSocketName); }

// An unusable base path yields an empty list, so nothing is tried at all.
QStringList editorSocketCandidates()
{
    const QString first = editorSocketPath();
    if (first.isEmpty())
        return {};
    const std::string dir = userRuntimeDir();
    struct Other {
        timespec began;
        unsigned long pid;
        QString path;
    };
    std::vector<Other> others;
    // If the folder cannot be opened, only the base path is returned.
    if (DIR* d = ::opendir(dir.c_str())) {
        const std::string prefix = std::string(kEditorSocketName) + "-";
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Keeps only "kinemark-" followed by 1 to 10 digits: "kinemark-4821" passes, while
            // "kinemark-" and "kinemark-12a" are skipped.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
                name.size() > prefix.size() + 10 ||
                name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
                continue;
            const std::string path = dir + "/" + name;
            struct stat st {};
            // lstat does not follow symlinks, so only a real socket file owned by this process's
            // user counts.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
                continue;
            // The socket file's modification time serves as when that editor began to listen, and
            // the digits give its process id.
            others.push_back({st.st_mtim, std::stoul(name.substr(prefix.size())),
                              QFile::decodeName(QByteArray::fromStdString(path))});
        }
        ::closedir(d);
    }
    // Oldest first, comparing seconds and then nanoseconds; equal times are ordered by process id.
    std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) {
        if (a.began.tv_sec != b.began.tv_sec)
            return a.began.tv_sec < b.began.tv_sec;
        if (a.began.tv_nsec != b.began.tv_nsec)
            return a.began.tv_nsec < b.began.tv_nsec;
        return a.pid < b.pid;
    });
    // The base path always comes first, even when no file is there; a sender then just fails to
    // reach it and moves on.
    QStringList paths{first};
    for (const Other& o : others)
        paths << o.path;
    return paths;
}

QString mediaManagerSocketPath(const std::string& name)
{
    // Rejecting "/" and NUL keeps the name a single entry in the runtime folder; std::string can
    // hold an embedded NUL, so it is checked too.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    return socketPathIn(std::string(kMediaManagerPrefix) + name);
}

// SO_PEERCRED reports the credentials of the peer process; any failure, or a short reply, gives
// -1, which no allowed uid matches.
long peerUid(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return -1;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return -1;
    return static_cast<long>(cred.uid);
}

// ---------------------------------------------------------------------------

struct HandOverServer::Pending {
    // Bytes received so far: header first, then data.
    QByteArray bytes;
    // Cuts the sender off after timeoutMs_; it is destroyed with the Pending, which stops it.
    QTimer timer;
};

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), allowedUid_(::getuid())
{
    // UserAccessOption restricts the socket file to this user; the peer uid check in newConnection
    // is applied on top of that.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::newConnection);
}

HandOverServer::~HandOverServer()
{
    for (Pending* p : std::as_const(pending_))
        delete p;
}

bool HandOverServer::listen(const QString& path)
{
    const QString first = path.isEmpty() ? editorSocketPath() : path;
    if (first.isEmpty())
        return false;
    // Listening puts a new socket file in place of one that is there, so ask
    // first whether another editor answers at this name; a file that nobody
    // answers at was left by an editor that ended.
    QString target = first;
    // The probe waits at most 200 ms for an answer before the name is treated as free.
    QLocalSocket probe;
    probe.connectToServer(first);
    if (probe.waitForConnected(200)) {
        probe.abort();
        // For example ".../kinemark-4821"; its length is checked in bytes, as the socket address
        // needs.
        target = first + QStringLiteral("-%1").arg(::getpid());
        if (QFile::encodeName(target).size() > qsizetype(kMaxSocketPath))
            return false;
    }
    // Removes whatever file is at target so that listen can bind; at the base name this runs only
    // after the probe got no answer.
    QLocalServer::removeServer(target);
    return server_->listen(target);
}

QString HandOverServer::serverPath() const { return server_->fullServerName(); }

void HandOverServer::newConnection()
{
    // Drains every queued connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A peerUid of -1 also fails this check, so a peer whose user cannot be told is refused.
        if (peerUid(*socket) != static_cast<long>(allowedUid_)) {
            socket->abort();
            socket->deleteLater();
            emit messageRefused(QStringLiteral("the sender runs as another user"));
            continue;
        }
        // Registered before the lambdas are connected, so readFrom finds the entry on the first
        // readyRead.
        auto* p = new Pending;
        pending_.insert(socket, p);
        p->timer.setSingleShot(true);
        connect(&p->timer, &QTimer::timeout, this, [this, socket] { refuse(socket, QStringLiteral("timed out")); });
        p->timer.start(timeoutMs_);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Once a message is taken its entry is gone, so a later hang-up is not reported as a
        // refusal.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (pending_.contains(socket))
                refuse(socket, QStringLiteral("the sender hung up before its message was whole"));
        });
        // Data may already be buffered before readyRead was connected, so it is read at once.
        readFrom(socket);
    }
}

void HandOverServer::readFrom(QLocalSocket* socket)
{
    Pending* p = pending_.value(socket);
    // No entry means this socket was already finished or refused; a late readyRead does nothing.
    if (!p)
        return;
    // Read the header, then exactly the length it gives; anything the sender
    // puts after it is never read.
    if (p->bytes.size() < kMessageHeaderBytes)
        p->bytes += socket->read(kMessageHeaderBytes - p->bytes.size());
    if (p->bytes.size() < kMessageHeaderBytes)
        return;
    const uint32_t tag = readU32(p->bytes.constData());
    const int32_t length = readI32(p->bytes.constData() + 4);
    // A negative length is not refused: std::max turns it into 0 data bytes, and messageHandled
    // still reports the raw value.
    if (length > kMaxMessageBytes) {
        refuse(socket, QStringLiteral("message too long"));
        return;
    }
    // For a length of 10, want is 18: each read asks only for the missing bytes, so nothing past
    // the message is consumed.
    const qsizetype want = kMessageHeaderBytes + std::max<int32_t>(length, 0);
    if (p->bytes.size() < want)
        p->bytes += socket->read(want - p->bytes.size());
    if (p->bytes.size() < want)
        return;

    const QByteArray data = p->bytes.mid(kMessageHeaderBytes);
    // Removed before the handler runs, so neither the disconnect lambda nor the timer (deleted
    // with p) can refuse this socket afterwards.
    pending_.remove(socket);
    delete p;
    // The handler runs before the answer is written, so the sender's wait covers the handling
    // time.
    if (onMessage_)
        onMessage_(tag, data);
    emit messageHandled(tag, length);
    finish(socket);
}

void HandOverServer::refuse(QLocalSocket* socket, const QString& reason)
{
    if (Pending* p = pending_.take(socket))
        delete p;
    // Dropping every connection from the socket to this server first keeps the disconnected signal
    // raised by abort from calling refuse again.
    socket->disconnect(this);
    socket->abort();
    // Deferred deletion, because refuse can run inside one of this socket's own signals.
    socket->deleteLater();
    emit messageRefused(reason);
}

void HandOverServer::finish(QLocalSocket* socket)
{
    // Handlers are detached first, so closing the connection cannot trigger the hang-up refusal.
    socket->disconnect(this);
    // The answer is four zero bytes; the sender only counts bytes and does not inspect them.
    QByteArray answer(4, '\0');
    socket->write(answer);
    socket->flush();
    // If the disconnect must wait for the answer to be written, deletion waits for disconnected.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
    // If the disconnect finished at once, the socket is deleted here.
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
}

// ---------------------------------------------------------------------------

SendOutcome SendMessageTo(const QString& path, uint32_t tag, const QByteArray& data, int timeoutMs,
                          bool waitForAnswer)
{
    // Both checks happen before connecting, so the result is NotReached: nothing was sent.
    if (path.isEmpty() || data.size() > kMaxMessageBytes)
        return SendOutcome::NotReached;
    QElapsedTimer clock;
    clock.start();
    // Time left from timeoutMs, never below 1 ms, so a spent budget still gives a short wait
    // rather than 0 or a negative value (Qt reads -1 as waiting forever); with 500 and 600 elapsed
    // it gives 1.
    auto left = [&] { return std::max<int>(1, timeoutMs - static_cast<int>(clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left()))
        return SendOutcome::NotReached;
    // Only a peer of this user hears from us.
    if (peerUid(socket) != static_cast<long>(::getuid())) {
        socket.abort();
        return SendOutcome::NotReached;
    }
    socket.write(EncodeMessage(tag, data));
    // Each wait is bounded by the shared budget; a failure after connecting counts as Failed, not
    // NotReached.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return SendOutcome::Failed;
    if (!waitForAnswer) {
        socket.disconnectFromServer();
        return SendOutcome::Delivered;
    }
    // The editor answers once it has handled the message: it runs, and may
    // take longer than it took to reach (a long list, a slow disk, a busy
    // machine).  An editor that ends meanwhile closes the connection.
    clock.restart();
    const auto answerLeft = [&] { return std::max<int>(1, kAnswerTimeoutMs - static_cast<int>(clock.elapsed())); };
    QByteArray answer;
    // The answer may arrive in pieces; at most 4 bytes are read in total, and their values are not
    // checked.
    while (answer.size() < 4) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(answerLeft()))
            return SendOutcome::Failed;
        answer += socket.read(4 - answer.size());
    }
    socket.disconnectFromServer();
    return SendOutcome::Delivered;
}

bool SendMessage(const QString& path, uint32_t tag, const QByteArray& data, int timeoutMs, bool waitForAnswer)
{
    return SendMessageTo(path, tag, data, timeoutMs, waitForAnswer) == SendOutcome::Delivered;
}

bool SendToRunningEditor(uint32_t tag, const QByteArray& data, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A socket file that nobody answers at was left by an editor that ended;
    // the first editor that answers takes the message, and only it.
    for (const QString& path : editorSocketCandidates()) {
        const int left = std::max<int>(1, timeoutMs - static_cast<int>(clock.elapsed()));
        const SendOutcome outcome = SendMessageTo(path, tag, data, left, true);
        // Failed also stops the loop: the editor that was reached may already hold the message, so
        // it is not passed to another one.
        if (outcome != SendOutcome::NotReached)
            return outcome == SendOutcome::Delivered;
    }
    return false;
}

bool NotifyMediaManagerPeer(const std::string& name, const QString& editorSocket)
{
    // The blank test uses the trimmed name, but the socket path is built from the untrimmed one.
    if (QString::fromStdString(name).trimmed().isEmpty())
        return false;
    const QString path = mediaManagerSocketPath(name);
    if (path.isEmpty())
        return false;
    // The editor's socket path is sent as file-system bytes, with 500 ms to deliver and no wait
    // for an answer.
    return SendMessage(path, kEditorReadyTag, QFile::encodeName(editorSocket), 500, false);
}

}  // namespace zib
