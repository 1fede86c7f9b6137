// The record of the thumbnail strip that a run leaves behind, on records that
// may be damaged or planted: the input lies in a private record folder as
// the record of a run that ended, and a starting program reads it, takes
// its files and its copies' parts over and writes its own record.  Whatever the bytes, only
// absolute paths come out, each once, and what the new record names reads
// back exactly as it was written.
#include "capture/strip_record.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zib::capture;

namespace {

// The largest run number a record holds.
constexpr uint64_t kLargestRun = 999'999'999'999'999'999u;

// <private temporary folder>/records, made once; it lies in memory
// (/dev/shm) when there is such a folder.
const std::string& recordFolder()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        if (!base)
            base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/zibfuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/records";
    }();
    static const struct Cleanup {
        ~Cleanup()
        {
            ::rmdir(folder.c_str());
            ::rmdir(folder.substr(0, folder.rfind('/')).c_str());
        }
    } cleanup;
    return folder;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The files, each once, as a start takes them over: the first mention wins.
std::vector<RecordedFile> once(const std::vector<RecordedFile>& files)
{
    std::vector<RecordedFile> out;
    for (const RecordedFile& f : files)
        if (std::none_of(out.begin(), out.end(), [&](const RecordedFile& g) { return g.path == f.path; }))
            out.push_back(f);
    return out;
}

std::vector<std::string> once(const std::vector<std::string>& folders)
{
    std::vector<std::string> out;
    for (const std::string& f : folders)
        if (std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    return out;
}

bool same(const std::vector<RecordedFile>& a, const std::vector<RecordedFile>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RecordedFile& x, const RecordedFile& y) {
        return x.path == y.path && x.saved == y.saved;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = recordFolder();
    // The record of an ended run: a file named as records are, whose lock
    // nobody holds.
    check(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
    const std::string left = folder + "/strip-left";
    std::FILE* f = std::fopen(left.c_str(), "wb");
    check(f && (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fclose(f) == 0);

    const StripRecordContents read = readStripRecord(left);
    for (const RecordedFile& r : read.files)
        check(absolute(r.path));
    for (const std::string& p : read.parts)
        check(absolute(p));

    // A start takes the record over: its files and the parts of its copies,
    // each once.
    StripRecord own;
    std::vector<RecordedFile> ended;
    std::vector<std::string> parts;
    check(own.open(folder, &ended, &parts));
    check(same(ended, once(read.files)));
    check(parts == once(read.parts));

    // Its own record names them, with a run after the ended one (up to the
    // largest number), and reads back as it was written.
    check(own.write(ended, ""));
    for (const std::string& p : parts)
        check(own.notePart(p, true));
    const StripRecordContents back = readStripRecord(own.path());
    check(back.run == std::min<uint64_t>(read.run + 1, kLargestRun));
    check(same(back.files, ended));
    check(back.parts == parts);
    // It removes what it took over, with its own; a file that is no record
    // stays.
    own.remove();
    if (::unlink(left.c_str()) == 0)
        check(read.run == 0 && read.files.empty() && read.parts.empty());
    return 0;
}
