// Writes the seed files of the project file fuzzer: project files of both
// versions, small enough for the fuzzer's length limit, and files whose
// texts hold bytes that are no character of the code page.
//
//   project_seeds OUTPUT_FOLDER
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"
#include "tools/project/sample_project.h"

#include <QByteArray>

#include <cstdio>
#include <iterator>
#include <string>

using namespace zib;

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> saved(EditModel& m)
{
    MemoryStream s;
    SaveProject(s, m);
    return s.data();
}

// A version 0x1000 file: one picture cut (no rotation, two object lists),
// one music path.
std::vector<uint8_t> oldLayout()
{
    MemoryStream s;
    s.writeI32(kProjectVersionOld);
    s.writeI32(320);
    s.writeI32(240);
    s.writeI32(700);
    s.writeI32(0);
    s.writeI32(1);
    WriteStreamString(s, "/clips/a.avi");
    s.writeI32(1);
    s.writeI32(1);  // picture cut
    s.writeI32(3);
    s.writeI32(2);
    writeBitmapStream(s, sample::pattern(3, 2, 4));
    s.writeI64(0);
    s.writeI64(30'000'000);
    WriteStreamString(s, "");
    s.writeBool(true);
    s.writeI32(0);  // endings
    s.writeI32(0);  // texts
    s.writeI32(0);  // balloons
    s.writeI32(0);  // logo
    s.writeI32(0);  // no border
    WriteStreamString(s, "/music/a.mp3");
    s.writeF32(1.0f);
    s.writeF32(0.5f);
    return s.data();
}

// A file whose texts hold bytes that are no character of code page 949: a
// lead byte followed by NUL, its twin with '?' in its place, a lead byte at
// a text's end, a pair the page leaves undefined before a syllable, bytes
// the page leaves undefined; and the pair that glibc's table lacks.
std::vector<uint8_t> bytesOutsideTheCodePage()
{
    MemoryStream s;
    s.writeI32(kProjectVersion);
    s.writeI32(320);
    s.writeI32(240);
    s.writeI32(700);
    s.writeI32(0);
    const std::string paths[] = {std::string("/v/\xD9\0x.avi", 10), std::string("/v/?\0x.avi", 10), "/v/a\xB1",
                                 "/v/x\xC9\xA1\xB0\xA1.avi", "/v/x\xA2\xE8y.avi"};
    s.writeI32(int32_t(std::size(paths)));
    for (const std::string& p : paths) {
        s.writeI32(int32_t(p.size()));
        s.write(p.data(), p.size());
    }
    s.writeI32(0);  // cuts
    s.writeI32(0);  // logo
    s.writeI32(0);  // no border
    const std::string music = "/m/\x80\xFF.mp3";
    s.writeI32(1);
    s.writeI32(int32_t(music.size()));
    s.write(music.data(), music.size());
    s.writeF32(1.0f);
    s.writeF32(1.0f);
    return s.data();
}

// The file with which the fuzzer found that such bytes were not kept: two
// paths that differed only in them became one on the next read.
const char* const kTwoPathsThatMerged =
    "EAAAAAAAAAABMNkAYAABCfkkAAAQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAABMNkAYAABCfkkAAAQAAAAAAAAAAEwPwBgAAEJPyQA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAuCzAAACAE8AAAAAAAA1";

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    {
        EditModel m;
        sample::fillEdit(m, 1, 1, 4, 3);
        ok &= write(dir + "/every_kind.vprj", saved(m));
    }
    {
        EditModel m;
        sample::fillEdit(m, 2, 0, 2, 2);
        m.border = Bitmap32();
        m.logo.Clear();
        ok &= write(dir + "/no_border.vprj", saved(m));
    }
    {
        EditModel m;
        ok &= write(dir + "/empty.vprj", saved(m));
    }
    ok &= write(dir + "/old_layout.vprj", oldLayout());
    ok &= write(dir + "/bytes_outside_the_code_page.vprj", bytesOutsideTheCodePage());
    {
        const QByteArray found = QByteArray::fromBase64(kTwoPathsThatMerged);
        ok &= write(dir + "/two_paths_that_merged.vprj", std::vector<uint8_t>(found.begin(), found.end()));
    }
    if (!ok) std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
