// The file lists that other programs hand to the editor.
#include "editor/hand_over.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> paths = zib::ParseFileList(block);
    // Every path is a run of the block's bytes without a NUL, and the list
    // joined again is the block without its empty fields.
    qsizetype bytes = 0;
    for (const QByteArray& p : paths) {
        if (p.isEmpty() || p.contains('\0'))
            std::abort();
        bytes += p.size();
        (void)zib::ReadablePath(p);
    }
    if (bytes > qsizetype(size) || zib::ParseFileList(zib::JoinFileList(paths)) != paths)
        std::abort();
    return 0;
}
