// Hands a list of video files to the running editor, which adds them to its
// file list as if the user had opened them (those its open dialog would
// offer; it names the others).
//
//   kinemark-send [--to SOCKET] [--tag N] FILE...
//
// The files go as the bytes they are named with, whatever their names hold.
// The editor listens in the user's private runtime folder; when several run,
// the one that listens at "kinemark" gets the list, else the one that began
// to listen first.  --to names another socket (a path), --tag sends another
// message tag (for tests).  Relative file names are made absolute.  Exit
// status 0 when the editor took the list, 1 when it could not be reached,
// 2 on a usage error.
#include "editor/hand_over.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The working folder's bytes ("" when it cannot be told).
QByteArray workingFolder()
{
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return {};
        buf.resize(buf.size() * 2);
    }
    return QByteArray(buf.c_str());
}

// The path made absolute against `cwd` and cleaned of "." and ".." steps and
// doubled slashes, byte by byte: no name is decoded on the way.
QByteArray absolutePath(const QByteArray& arg, const QByteArray& cwd)
{
    const QByteArray full = arg.startsWith('/') ? arg : cwd + '/' + arg;
    QList<QByteArray> parts;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString to;
    uint32_t tag = zib::kFileListTag;
    QList<QByteArray> files;
    const QByteArray cwd = workingFolder();
    // The arguments as bytes: a name that is no text in the locale's
    // encoding stays the name of its file.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--to" && i + 1 < argc) {
            to = QFile::decodeName(argv[++i]);
        } else if (a == "--tag" && i + 1 < argc) {
            bool ok = false;
            tag = QByteArray(argv[++i]).toUInt(&ok, 0);
            if (!ok) {
                std::fprintf(stderr, "kinemark-send: bad tag\n");
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: kinemark-send [--to SOCKET] [--tag N] FILE...\n");
            return 0;
        } else if (!a.isEmpty()) {
            if (cwd.isEmpty() && !a.startsWith('/')) {
                std::fprintf(stderr, "kinemark-send: the working folder cannot be told\n");
                return 2;
            }
            files << absolutePath(a, cwd);
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: kinemark-send [--to SOCKET] [--tag N] FILE...\n");
        return 2;
    }
    const QByteArray block = zib::JoinFileList(files);
    if (block.size() > zib::kMaxMessageBytes) {
        std::fprintf(stderr, "kinemark-send: the list is longer than %d bytes\n", zib::kMaxMessageBytes);
        return 2;
    }
    const bool sent = to.isEmpty() ? zib::SendToRunningEditor(tag, block, 5000)
                                   : zib::SendMessage(to, tag, block, 5000, true);
    if (!sent) {
        std::fprintf(stderr, "kinemark-send: the editor is not running (or did not answer)\n");
        return 1;
    }
    return 0;
}
