// Hands a list of video files to the running editor, which adds them to its
// file list as if the user had opened them (those its open dialog would
// offer; it names the others).
//
//   kinemark-send [--to SOCKET] [--tag N] FILE...
//
// The editor listens in the user's private runtime folder; --to names
// another socket (a path), --tag sends another message tag (for tests).
// Relative file names are made absolute.  Exit status 0 when the editor took
// the list, 1 when it could not be reached, 2 on a usage error.
#include "editor/hand_over.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString to;
    uint32_t tag = zib::kFileListTag;
    QStringList files;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--to") && i + 1 < args.size()) {
            to = args[++i];
        } else if (a == QLatin1String("--tag") && i + 1 < args.size()) {
            bool ok = false;
            tag = args[++i].toUInt(&ok, 0);
            if (!ok) {
                std::fprintf(stderr, "kinemark-send: bad tag\n");
                return 2;
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("usage: kinemark-send [--to SOCKET] [--tag N] FILE...\n");
            return 0;
        } else {
            files << QFileInfo(a).absoluteFilePath();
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
    if (to.isEmpty())
        to = zib::editorSocketPath();
    if (!zib::SendMessage(to, tag, block, 5000, true)) {
        std::fprintf(stderr, "kinemark-send: the editor is not running (or did not answer)\n");
        return 1;
    }
    return 0;
}
