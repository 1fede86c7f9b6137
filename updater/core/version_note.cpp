/*
 * Finds a version stamp kept in an ELF note, four 16-bit numbers under a fixed owner name and type
 * 1, by scanning note sections first and note segments after. Every file access goes through a
 * ReadAt callback, which Elf::bytes checks against the file size, so one parser serves both a byte
 * buffer and an open file. Note sizes and header counts are capped, so a malformed header cannot
 * force huge reads or long loops.
 */
#include "updater/core/version_note.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

namespace {

// The ELF section type and segment type that mark note areas.
constexpr uint32_t kShtNote = 7;
constexpr uint32_t kPtNote = 4;
constexpr char kOwner[] = "LBVideo";  // with its NUL: 8 bytes
constexpr uint32_t kType = 1;
// Note areas above 64 KiB are skipped rather than read into memory.
constexpr uint64_t kMaxNoteBytes = 64 * 1024;
constexpr uint32_t kMaxHeaders = 65535;

struct Elf {
    const ReadAt& read;
    uint64_t size;
    bool is64 = false;
    bool big = false;

    bool bytes(uint64_t off, void* buf, size_t n) const
    {
        // Written as n <= size - off so off + n is never computed and cannot overflow.
        return off <= size && n <= size - off && read(off, buf, n);
    }
    uint64_t value(const uint8_t* p, size_t n) const
    {
        uint64_t v = 0;
        // Assembles n bytes in the file's byte order: bytes 01 02 give 0x0201 in a little-endian
        // file and 0x0102 in a big-endian one.
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(p[big ? n - 1 - i : i]) << (8 * i);
        return v;
    }
};

// Walks the notes of one note area.
bool scanNotes(const Elf& elf, uint64_t off, uint64_t length, uint64_t align, VersionParts& out)
{
    if (length == 0 || length > kMaxNoteBytes)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (!elf.bytes(off, data.data(), data.size()))
        return false;
    // Only an alignment of 8 is kept; any other value, 0 included, pads to 4.
    const uint64_t a = align == 8 ? 8 : 4;
    auto up = [a](uint64_t v) { return (v + a - 1) / a * a; };
    uint64_t at = 0;
    // Each note opens with three 4-byte words (name size, descriptor size, type); fewer than 12
    // bytes left means no further note.
    while (length - at >= 12) {
        const uint64_t namesz = elf.value(&data[at], 4);
        const uint64_t descsz = elf.value(&data[at + 4], 4);
        const uint64_t type = elf.value(&data[at + 8], 4);
        const uint64_t nameAt = at + 12;
        if (namesz > length - nameAt)
            return false;
        // The name is padded to the alignment before the descriptor: at alignment 4 a name of 8
        // bytes stays 8 and one of 5 becomes 8.
        const uint64_t descAt = nameAt + up(namesz);
        if (descAt > length || descsz > length - descAt)
            return false;
        // The name size counts its NUL, and the 8-byte descriptor holds the four parts as 2-byte
        // values in the file's byte order.
        if (namesz == sizeof kOwner && std::memcmp(&data[nameAt], kOwner, sizeof kOwner) == 0 && type == kType &&
            descsz == 8) {
            for (size_t i = 0; i < 4; ++i)
                out[i] = uint16_t(elf.value(&data[descAt + 2 * i], 2));
            return true;
        }
        const uint64_t next = descAt + up(descsz);
        // Stops when the next note would overrun the area or fail to move forward.
        if (next <= at || next > length)
            return false;
        at = next;
    }
    return false;
}

}  // namespace

bool FindVersionNote(const ReadAt& read, uint64_t fileSize, VersionParts& out)
{
    Elf elf{read, fileSize};
    uint8_t h[64];
    if (!elf.bytes(0, h, 16) || std::memcmp(h, "\x7f" "ELF", 4) != 0)
        return false;
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 little, 2
    // big); any other value is refused.
    if ((h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2))
        return false;
    elf.is64 = h[4] == 2;
    elf.big = h[5] == 2;
    // The whole header is 52 bytes in 32-bit files and 64 in 64-bit ones.
    if (!elf.bytes(0, h, elf.is64 ? 64 : 52))
        return false;
    const uint64_t shoff = elf.is64 ? elf.value(h + 40, 8) : elf.value(h + 32, 4);
    const uint64_t shentsize = elf.value(h + (elf.is64 ? 58 : 46), 2);
    uint64_t shnum = elf.value(h + (elf.is64 ? 60 : 48), 2);
    const uint64_t phoff = elf.is64 ? elf.value(h + 32, 8) : elf.value(h + 28, 4);
    const uint64_t phentsize = elf.value(h + (elf.is64 ? 54 : 42), 2);
    const uint64_t phnum = elf.value(h + (elf.is64 ? 56 : 44), 2);

    // Section headers: every note section.
    const uint64_t shWant = elf.is64 ? 64 : 40;
    if (shoff != 0 && shentsize >= shWant) {
        uint8_t s[64];
        // In ELF a section count of 0 with a section table means the real count is in the size
        // field of the first section header.
        if (shnum == 0 && elf.bytes(shoff, s, size_t(shWant)))  // more than 0xff00 sections
            shnum = elf.is64 ? elf.value(s + 32, 8) : elf.value(s + 20, 4);
        // Capped so a huge count cannot make a long scan.
        if (shnum > kMaxHeaders)
            shnum = kMaxHeaders;
        for (uint64_t i = 0; i < shnum; ++i) {
            // A header that lies past the end of the file ends the scan.
            if (!elf.bytes(shoff + i * shentsize, s, size_t(shWant)))
                break;
            if (elf.value(s + 4, 4) != kShtNote)
                continue;
            const uint64_t off = elf.is64 ? elf.value(s + 24, 8) : elf.value(s + 16, 4);
            const uint64_t sz = elf.is64 ? elf.value(s + 32, 8) : elf.value(s + 20, 4);
            const uint64_t align = elf.is64 ? elf.value(s + 48, 8) : elf.value(s + 32, 4);
            if (scanNotes(elf, off, sz, align, out))
                return true;
        }
    }
    // Program headers, for files whose section headers were removed.
    const uint64_t phWant = elf.is64 ? 56 : 32;
    if (phoff != 0 && phentsize >= phWant) {
        uint8_t p[56];
        for (uint64_t i = 0; i < phnum && i < kMaxHeaders; ++i) {
            if (!elf.bytes(phoff + i * phentsize, p, size_t(phWant)))
                break;
            if (elf.value(p, 4) != kPtNote)
                continue;
            const uint64_t off = elf.is64 ? elf.value(p + 8, 8) : elf.value(p + 4, 4);
            const uint64_t sz = elf.is64 ? elf.value(p + 32, 8) : elf.value(p + 16, 4);
            const uint64_t align = elf.is64 ? elf.value(p + 48, 8) : elf.value(p + 28, 4);
            if (scanNotes(elf, off, sz, align, out))
                return true;
        }
    }
    return false;
}

bool FindVersionNote(const uint8_t* data, size_t size, VersionParts& out)
{
    // Checked in the same way as Elf::bytes; a zero-length read skips memcpy, so data may be null
    // when size is 0.
    const ReadAt read = [data, size](uint64_t off, void* buf, size_t n) {
        if (off > size || n > size - off)
            return false;
        if (n)
            std::memcpy(buf, data + off, n);
        return true;
    };
    return FindVersionNote(read, size, out);
}

bool ReadVersionNote(const std::string& path, VersionParts& out) { return ReadVersionNote(AT_FDCWD, path, out); }

bool ReadVersionNote(int folder, const std::string& name, VersionParts& out)
{
    // Opened without blocking and checked after opening, so that a pipe or a
    // device in place of the file is neither waited for nor read.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const ReadAt read = [fd](uint64_t off, void* buf, size_t n) {
            size_t done = 0;
            while (done < n) {
                const ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off_t(off + done));
                // A short read, end of file or error fails the whole read instead of returning
                // part of the bytes.
                if (r <= 0)
                    return false;
                done += size_t(r);
            }
            return true;
        };
        found = FindVersionNote(read, uint64_t(st.st_size), out);
    }
    ::close(fd);
    return found;
}

std::string VersionText(const VersionParts& v)
{
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace zib::updater
