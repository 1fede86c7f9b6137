#include "platform/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace zib;

TEST(Stream, LittleEndianFields)
{
    MemoryStream s;
    s.writeI32(-2);
    s.writeU16(0x1234);
    s.writeI64(0x0102030405060708LL);
    s.writeBool(true);
    s.writeF32(1.5f);
    const std::vector<uint8_t> want = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1, 1,
                                       0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(s.data(), want);
    s.seek(0);
    EXPECT_EQ(s.readI32(), -2);
    EXPECT_EQ(s.readU16(), 0x1234);
    EXPECT_EQ(s.readI64(), 0x0102030405060708LL);
    EXPECT_TRUE(s.readBool());
    EXPECT_EQ(s.readF32(), 1.5f);
    EXPECT_EQ(s.remaining(), 0);
}

TEST(Stream, ShortReadIsAnErrorAndConsumesNothing)
{
    MemoryStream s(std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(s.readI32(), StreamError);
    EXPECT_EQ(s.position(), 0);
    EXPECT_THROW(s.readBytes(4), StreamError);
    EXPECT_THROW(s.readBytes(-1), StreamError);
    EXPECT_THROW(s.skip(10), StreamError);
    EXPECT_EQ(s.readBytes(3).size(), 3u);
    EXPECT_THROW(s.readU8(), StreamError);
}

// Files to read are opened without following a pipe or a device that stands
// where a file was expected: no hang, a clear error.
TEST(FileStream, ReadsOnlyRegularFiles)
{
    char dirTemplate[] = "/tmp/zibstreamXXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir + "/data";
    {
        FileStream w(file, FileStream::Mode::Write);
        w.writeI32(42);
        w.close();
    }

    for (const std::string& bad : {fifo, dir, std::string("/dev/null"), dir + "/missing"})
        EXPECT_THROW(FileStream(bad, FileStream::Mode::Read), StreamError) << bad;

    FileStream r(file, FileStream::Mode::Read);
    EXPECT_EQ(r.size(), 4);
    EXPECT_EQ(r.readI32(), 42);
    EXPECT_THROW(r.readU8(), StreamError);

    std::remove(fifo.c_str());
    std::remove(file.c_str());
    rmdir(dir.c_str());
}
