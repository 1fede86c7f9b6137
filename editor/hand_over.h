// Messages between the editor and other programs of the same user, over
// local sockets in the user's private runtime folder:
//   - another program hands the editor a list of video files to add (the
//     editor listens; tag kFileListTag; see ParseFileList for the list);
//   - at start the editor tells the media manager that it is ready and where
//     it listens (tag kEditorReadyTag).
//
// A message is a tag (uint32, little-endian), a length n (int32,
// little-endian) and n bytes.  The receiver checks that the peer runs as the
// same user, refuses a length above kMaxMessageBytes, and answers a message
// it has handled with a 32-bit 0 before it closes the connection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace zib {

inline constexpr uint32_t kFileListTag = 0x4A;
inline constexpr uint32_t kEditorReadyTag = 0x551;
inline constexpr int kMaxMessageBytes = 64 * 1024;
inline constexpr int kMessageHeaderBytes = 8;
// Separator of the fields of the log-in argument ("id/nn...").
inline constexpr const char* kListSeparator = "/nn";
// The media manager listens under this name followed by the name given to
// the editor as its third argument.
inline constexpr const char* kMediaManagerPrefix = "Lumbrook LBMediaManager___";

// A file list block holds the paths as the file system's bytes, each ended
// by a NUL byte, the one byte that no path holds: every path arrives whole,
// whatever its name ("/nn", blanks, any code page).  Bytes after the last
// NUL are one more path; empty fields name nothing and are dropped.
QList<QByteArray> ParseFileList(const QByteArray& block);
// The block that ParseFileList reads back as these paths (byte paths, and
// names in the file system's encoding).
QByteArray JoinFileList(const QList<QByteArray>& paths);
QByteArray JoinFileList(const QStringList& paths);
// The path's bytes as a name, when its characters can be read (the bytes
// are text in the file system's encoding, UTF-8, and the name gives them
// back); otherwise nothing: such a file cannot be opened by its name.
std::optional<QString> ReadablePath(const QByteArray& path);

// A message: header and data.
QByteArray EncodeMessage(uint32_t tag, const QByteArray& data);

// <private runtime folder>/kinemark: where the editor listens (empty when
// the runtime folder cannot be made).
QString editorSocketPath();
// Where running editors may listen, in the order to try them:
// editorSocketPath(), then the "kinemark-<process id>" sockets of editors
// that found that name taken when they started, in the order they began to
// listen.  Only sockets of this user in the private runtime folder.
QStringList editorSocketCandidates();
// <private runtime folder>/<kMediaManagerPrefix><name>.  Empty when the name
// is not usable as one file name (it holds "/" or NUL) or the path would be
// too long for a socket address.
QString mediaManagerSocketPath(const std::string& name);

// The user id of the process at the other end of a connected local socket,
// or -1 when it cannot be told.
long peerUid(const QLocalSocket& socket);

// The editor's receiving end.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // Listens at the path (editorSocketPath() when empty).  When another
    // running editor already listens there, listens at "<path>-<process id>"
    // instead.  False when it cannot listen.
    bool listen(const QString& path = {});
    // Where it listens (empty before listen).
    QString serverPath() const;

    // Called with the tag and the data of every message taken (the data is
    // empty for a length of 0 or less), before the sender gets its answer.
    using Handler = std::function<void(uint32_t tag, const QByteArray& data)>;
    void setMessageHandler(Handler handler) { onMessage_ = std::move(handler); }
    // The user whose messages are taken (this process's user unless set).
    void setAllowedUid(uid_t uid) { allowedUid_ = uid; }
    // A sender that has not sent its whole message after this time is cut off.
    void setReceiveTimeoutMs(int ms) { timeoutMs_ = ms; }

signals:
    // A message was handled (after the handler ran).
    void messageHandled(uint32_t tag, int length);
    // A connection was closed without handling its message.
    void messageRefused(const QString& reason);

private:
    struct Pending;
    void newConnection();
    void readFrom(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, const QString& reason);
    void finish(QLocalSocket* socket);

    QLocalServer* server_;
    Handler onMessage_;
    uid_t allowedUid_;
    int timeoutMs_ = 5000;
    QHash<QLocalSocket*, Pending*> pending_;
};

enum class SendOutcome {
    Delivered,   // sent (and answered when an answer was waited for)
    NotReached,  // nobody listens there, or the listener is not this user: nothing was sent
    Failed,      // connected, but the message or its answer did not get through
};

// How long a sender waits for the answer of a listener that took its
// message (the answer comes once the message is handled).
constexpr int kAnswerTimeoutMs = 120000;

// Sends one message to the socket at `path` (reaching the listener and
// handing it the message take up to timeoutMs in all) and waits up to
// kAnswerTimeoutMs for the answer when waitForAnswer.
SendOutcome SendMessageTo(const QString& path, uint32_t tag, const QByteArray& data, int timeoutMs,
                          bool waitForAnswer);
// The same; false unless delivered.
bool SendMessage(const QString& path, uint32_t tag, const QByteArray& data, int timeoutMs,
                 bool waitForAnswer);
// Hands a message to a running editor: the first of editorSocketCandidates()
// that takes the connection gets it (reaching one takes up to timeoutMs in
// all) and is waited for as SendMessageTo waits; it is never sent twice.
// True when that editor answered.
bool SendToRunningEditor(uint32_t tag, const QByteArray& data, int timeoutMs);

// Tells the media manager named by `name` (the editor's third argument)
// that the editor is ready and listens at editorSocket.  A name that is
// blank after trimming sends nothing; the untrimmed name completes the
// manager's socket name.  Nothing is waited for beyond the sending.
// Returns whether the notice was delivered.
bool NotifyMediaManagerPeer(const std::string& name, const QString& editorSocket);

}  // namespace zib
