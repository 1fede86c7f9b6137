// Byte streams with little-endian fields and bounds checks.
//
// Every record of the editor is a run of fixed-width little-endian fields.
// A read that would pass the end of the stream throws StreamError before
// anything is changed, so a record reader that reads into fresh objects fails
// whole and leaves the caller's data as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zib {

class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Stream {
public:
    virtual ~Stream() = default;

    // Raw access: read returns the number of bytes delivered (may be short).
    virtual size_t read(void* dst, size_t n) = 0;
    virtual void write(const void* src, size_t n) = 0;  // throws StreamError on failure
    virtual int64_t position() const = 0;
    virtual void seek(int64_t pos) = 0;  // throws StreamError outside 0..size
    virtual int64_t size() const = 0;
    int64_t remaining() const
    {
        const int64_t r = size() - position();
        return r > 0 ? r : 0;
    }

    // Checked reads: all or nothing.
    void readExact(void* dst, size_t n);
    std::vector<uint8_t> readBytes(int64_t n);  // n checked against remaining() first
    void skip(int64_t n);
    // Throws unless at least n bytes are left (for counts read from the stream).
    void require(int64_t n, const char* what) const;

    uint8_t readU8();
    bool readBool() { return readU8() != 0; }
    int16_t readI16();
    uint16_t readU16();
    int32_t readI32();
    uint32_t readU32();
    int64_t readI64();
    float readF32();
    double readF64();

    void writeU8(uint8_t v) { write(&v, 1); }
    void writeBool(bool v) { writeU8(v ? 1 : 0); }
    void writeI16(int16_t v);
    void writeU16(uint16_t v);
    void writeI32(int32_t v);
    void writeU32(uint32_t v);
    void writeI64(int64_t v);
    void writeF32(float v);
    void writeF64(double v);
    void writeBytes(const std::vector<uint8_t>& b)
    {
        if (!b.empty())
            write(b.data(), b.size());
    }
};

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
    MemoryStream(const void* data, size_t n)
        : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n)
    {
    }

    size_t read(void* dst, size_t n) override;
    void write(const void* src, size_t n) override;
    int64_t position() const override { return pos_; }
    void seek(int64_t pos) override;
    int64_t size() const override { return int64_t(data_.size()); }

    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }
    void clear()
    {
        data_.clear();
        pos_ = 0;
    }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// A file opened for reading or for writing (created or truncated).
class FileStream : public Stream {
public:
    enum class Mode { Read, Write };
    FileStream(const std::string& path, Mode mode);  // throws StreamError
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t read(void* dst, size_t n) override;
    void write(const void* src, size_t n) override;
    int64_t position() const override;
    void seek(int64_t pos) override;
    int64_t size() const override;
    // Flushes and closes; throws StreamError when the data did not reach the disk.
    void close();

private:
    std::FILE* f_ = nullptr;
    int64_t size_ = 0;
};

}  // namespace zib
