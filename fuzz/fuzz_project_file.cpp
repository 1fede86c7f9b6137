// Feeds whole project files to the project reader.  A damaged file must end
// in ProjectError (or another std::exception), never in a crash, a leak or
// undefined behaviour, and never in a large allocation (the counts and
// lengths are checked against the bytes left).  A file that reads must
// write again, and what it writes must read back and write the same bytes.
//
// Seeds: project files of both versions written at build time by
// project_seeds (build-asan/fuzz/corpus/fuzz_project_file), among them
// files whose texts hold bytes that are no character of the code page.
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zib;
    EditModel model;
    try {
        MemoryStream in(data, size);
        ReadProject(in, model);
    } catch (const std::exception&) {
        return 0;
    }
    MemoryStream first;
    SaveProject(first, model);
    EditModel again;
    try {
        MemoryStream back(first.data());
        ReadProject(back, again);
    } catch (const std::exception&) {
        __builtin_trap();  // what we wrote must read
    }
    MemoryStream second;
    SaveProject(second, again);
    if (second.data() != first.data())
        __builtin_trap();
    return 0;
}
