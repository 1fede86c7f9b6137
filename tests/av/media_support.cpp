/*
 * Runs external programs and collects what they print to standard output. probe and probeAll both
 * call ffprobe through runProgram. probe returns the bare values of the entries asked for.
 * probeAll turns ffprobe's sectioned output into a format name and one key/value map per stream.
 * Output is read only after the program has ended or the 60 s wait has run out.
 */
#include "tests/av/av_test_support.h"

#include <QProcess>
#include <QStringList>

namespace zib::avtest {

// args[0] is the program and the rest are its arguments. rc, when given, gets the exit code, or -1
// when the program did not exit normally.
std::string runProgram(const std::vector<std::string>& args, int* rc)
{
    QProcess p;
    QStringList rest;
    for (size_t i = 1; i < args.size(); ++i)
        rest << QString::fromStdString(args[i]);
    // Standard error is kept on its own channel, so messages printed with -v error never mix into
    // the returned text.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QString::fromStdString(args[0]), rest);
    p.waitForFinished(60000);
    if (rc)
        *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

// -count_frames makes ffprobe decode every frame so that nb_read_frames is filled in.
// default=nw=1:nk=1 prints values only, one per line, with no section wrappers or keys. Trailing
// line ends are cut, so a single value can be compared as it stands.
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

// default=nw=0 keeps the [STREAM] and [FORMAT] wrappers and prints key=value lines.
ProbeResult probeAll(const std::string& path)
{
    const std::string out = runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                        "format=format_name:stream=codec_type,codec_name,width,height,r_frame_rate,"
                                        "nb_read_frames,sample_rate,channels",
                                        "-of", "default=nw=0", path});
    ProbeResult r;
    std::map<std::string, std::string>* cur = nullptr;
    bool inFormat = false;
    size_t from = 0;
    while (from < out.size()) {
        size_t end = out.find('\n', from);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(from, end - from);
        from = end + 1;
        // Each [STREAM] opens a new map, and each closing [/...] ends the section. Key lines
        // outside any section are dropped, and of the format section only format_name is kept. For
        // example, "[STREAM]", "width=320", "[/STREAM]" gives one stream with width "320".
        if (line == "[STREAM]") {
            r.streams.emplace_back();
            cur = &r.streams.back();
        } else if (line == "[FORMAT]") {
            inFormat = true;
        } else if (line.rfind("[/", 0) == 0) {
            cur = nullptr;
            inFormat = false;
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            if (inFormat && line.compare(0, eq, "format_name") == 0)
                r.formatName = line.substr(eq + 1);
            else if (cur)
                (*cur)[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return r;
}

}  // namespace zib::avtest
