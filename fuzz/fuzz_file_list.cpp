// The file lists that other programs hand to the editor.
#include "editor/hand_over.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList paths = zib::ParseFileList(block);
    // Every path comes from the bytes before the first NUL.
    qsizetype bytes = 0;
    for (const QString& p : paths)
        bytes += p.size();
    if (bytes > qsizetype(size))
        std::abort();
    return 0;
}
