/*
 * Implements Stream's checked little-endian reads and writes on top of the virtual primitives
 * read, write, seek, position and size, with MemoryStream over a growable byte vector and
 * FileStream over a stdio file. Fixed-width fields go through readLE and writeLE, which assemble
 * bytes in a local buffer. readExact, readBytes and skip check the length against remaining()
 * before they touch the stream, so a length that runs past the end throws StreamError without
 * moving the position. Floats travel as their raw bit patterns in the integer of the same width.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib {

namespace {
template <typename T>
T loadLE(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // Built in the unsigned type so the shifts stay defined; bytes {0x34, 0x12} give 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= U(U(p[i]) << (8 * i));
    return T(v);
}
template <typename T>
void storeLE(uint8_t* p, T value)
{
    using U = std::make_unsigned_t<T>;
    const U v = U(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = uint8_t(v >> (8 * i));
}
template <typename T>
T readLE(Stream& s)
{
    uint8_t b[sizeof(T)];
    s.readExact(b, sizeof(T));
    return loadLE<T>(b);
}
template <typename T>
void writeLE(Stream& s, T v)
{
    uint8_t b[sizeof(T)];
    storeLE<T>(b, v);
    s.write(b, sizeof(T));
}
}  // namespace

void Stream::readExact(void* dst, size_t n)
{
    if (n == 0)
        return;
    // Checked before reading, so a stream that is too short throws without consuming bytes; a
    // short read after the check still throws.
    if (int64_t(n) > remaining() || int64_t(n) < 0)
        throw StreamError("unexpected end of data");
    const size_t got = read(dst, n);
    if (got != n)
        throw StreamError("unexpected end of data");
}

std::vector<uint8_t> Stream::readBytes(int64_t n)
{
    if (n < 0)
        throw StreamError("negative length");
    // A length read from the data is checked before the vector is allocated, so a corrupt count
    // cannot demand a huge buffer.
    require(n, "data");
    std::vector<uint8_t> out(static_cast<size_t>(n));
    readExact(out.data(), size_t(n));
    return out;
}

void Stream::skip(int64_t n)
{
    if (n < 0)
        throw StreamError("negative length");
    require(n, "data");
    seek(position() + n);
}

void Stream::require(int64_t n, const char* what) const
{
    if (n < 0 || n > remaining())
        throw StreamError(std::string("length of ") + what + " exceeds the data left");
}

uint8_t Stream::readU8() { return readLE<uint8_t>(*this); }
int16_t Stream::readI16() { return readLE<int16_t>(*this); }
uint16_t Stream::readU16() { return readLE<uint16_t>(*this); }
int32_t Stream::readI32() { return readLE<int32_t>(*this); }
uint32_t Stream::readU32() { return readLE<uint32_t>(*this); }
int64_t Stream::readI64() { return readLE<int64_t>(*this); }
float Stream::readF32()
{
    const uint32_t u = readU32();
    float f;
    // Copies the bit pattern unchanged; converting the integer would change the value.
    std::memcpy(&f, &u, 4);
    return f;
}
double Stream::readF64()
{
    const uint64_t u = uint64_t(readI64());
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

void Stream::writeI16(int16_t v) { writeLE(*this, v); }
void Stream::writeU16(uint16_t v) { writeLE(*this, v); }
void Stream::writeI32(int32_t v) { writeLE(*this, v); }
void Stream::writeU32(uint32_t v) { writeLE(*this, v); }
void Stream::writeI64(int64_t v) { writeLE(*this, v); }
void Stream::writeF32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    writeU32(u);
}
void Stream::writeF64(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    writeI64(int64_t(u));
}

// --- MemoryStream ---

size_t MemoryStream::read(void* dst, size_t n)
{
    const int64_t left = size() - pos_;
    if (left <= 0 || n == 0)
        return 0;
    const size_t k = size_t(std::min<int64_t>(left, int64_t(n)));
    std::memcpy(dst, data_.data() + pos_, k);
    pos_ += int64_t(k);
    return k;
}

void MemoryStream::write(const void* src, size_t n)
{
    if (n == 0)
        return;
    // Writing from the middle overwrites and grows as needed: with 4 bytes and the position at 2,
    // writing 5 bytes resizes to 7 and leaves the position at 7.
    const size_t end = size_t(pos_) + n;
    if (end > data_.size())
        data_.resize(end);
    std::memcpy(data_.data() + pos_, src, n);
    pos_ = int64_t(end);
}

void MemoryStream::seek(int64_t pos)
{
    // The position may equal size(), which is where a following write appends.
    if (pos < 0 || pos > size())
        throw StreamError("seek outside the data");
    pos_ = pos;
}

// --- FileStream ---

FileStream::FileStream(const std::string& path, Mode mode)
{
    if (mode == Mode::Write) {
        f_ = std::fopen(path.c_str(), "wb");
        if (!f_)
            throw StreamError("cannot open " + path + ": " + std::strerror(errno));
        return;
    }
    // Paths to read come from project and content files.  Opening without
    // blocking and checking the opened file (not the name) means a pipe or a
    // device put in place of a file can neither hang the program nor be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw StreamError("cannot open " + path + ": " + std::strerror(errno));
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw StreamError("not a regular file: " + path);
    }
    // Non-blocking mode was only needed for the open; reads of the regular file go back to
    // blocking.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    f_ = fdopen(fd, "rb");
    if (!f_) {
        const int err = errno;
        ::close(fd);
        throw StreamError("cannot open " + path + ": " + std::strerror(err));
    }
    // The size is taken once at open; write raises it as data is added past it, and seek and
    // remaining() rely on it.
    size_ = int64_t(st.st_size);
}

FileStream::~FileStream()
{
    if (f_)
        std::fclose(f_);
}

size_t FileStream::read(void* dst, size_t n)
{
    if (!f_)
        return 0;
    return std::fread(dst, 1, n, f_);
}

void FileStream::write(const void* src, size_t n)
{
    if (!f_)
        throw StreamError("write to a closed file");
    if (n && std::fwrite(src, 1, n, f_) != n)
        throw StreamError(std::string("write failed: ") + std::strerror(errno));
    const int64_t p = position();
    if (p > size_)
        size_ = p;
}

int64_t FileStream::position() const { return f_ ? int64_t(std::ftell(f_)) : 0; }

void FileStream::seek(int64_t pos)
{
    // The bound is size_, not the stdio position, so seeking past the known end throws instead of
    // leaving a gap.
    if (!f_ || pos < 0 || pos > size_ || std::fseek(f_, long(pos), SEEK_SET) != 0)
        throw StreamError("seek outside the file");
}

int64_t FileStream::size() const { return size_; }

void FileStream::close()
{
    if (!f_)
        return;
    // fsync after fflush makes the bytes reach the disk, not only the kernel; the file is closed
    // and f_ cleared even on failure, so the destructor does not close it again.
    const bool ok = std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!ok || !closed)
        throw StreamError(std::string("cannot write the file: ") + std::strerror(errno));
}

}  // namespace zib
