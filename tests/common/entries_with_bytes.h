// Files and folders whose names are the given bytes (names that are no
// UTF-8 text, from an old archive's code page), which QTemporaryDir cannot
// remove because Qt does not list them.
#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::test {

// Empty files and folders at paths of the given bytes, removed again when
// it goes.
class EntriesWithBytes {
public:
    EntriesWithBytes() = default;
    EntriesWithBytes(const EntriesWithBytes&) = delete;
    EntriesWithBytes& operator=(const EntriesWithBytes&) = delete;
    ~EntriesWithBytes()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            (void)(it->second ? ::rmdir(it->first.constData()) : ::unlink(it->first.constData()));
    }
    bool file(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        made_.emplace_back(path, false);
        return true;
    }
    bool folder(const QByteArray& path)
    {
        if (::mkdir(path.constData(), 0700) != 0)
            return false;
        made_.emplace_back(path, true);
        return true;
    }

private:
    std::vector<std::pair<QByteArray, bool>> made_;
};

}  // namespace zib::test
