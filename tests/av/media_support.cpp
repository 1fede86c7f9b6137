#include "tests/av/av_test_support.h"

#include <QProcess>
#include <QStringList>

namespace zib::avtest {

std::string runProgram(const std::vector<std::string>& args, int* rc)
{
    QProcess p;
    QStringList rest;
    for (size_t i = 1; i < args.size(); ++i)
        rest << QString::fromStdString(args[i]);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QString::fromStdString(args[0]), rest);
    p.waitForFinished(60000);
    if (rc)
        *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

std::string probe(const std::string& path, const std::string& select, const std::string& entries)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    if (!select.empty()) {
        args.push_back("-select_streams");
        args.push_back(select);
    }
    args.insert(args.end(), {"-count_frames", "-show_entries", entries, "-of", "default=nw=1:nk=1", path});
    std::string out = runProgram(args);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace zib::avtest
