// The project file: a byte-identical round trip of an edit with every cut
// and object kind, files of both versions written byte by byte from the
// layout, and damaged files (cut at every byte, huge counts and sizes,
// broken pictures) refused whole with the part named and without a large
// allocation.
#include "editor/model/project_file.h"

#include "editor/model/edit_model.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_text.h"
#include "platform/stream.h"
#include "tests/engine/balloon_fixtures.h"
#include "tools/project/sample_project.h"
#include "tests/common/media_time.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace zib;

// ---- the largest single allocation while a check runs -----------------------

namespace {
std::atomic<bool> gTrackAllocations{false};
std::atomic<size_t> gLargestAllocation{0};

void noteAllocation(size_t n)
{
    if (!gTrackAllocations.load(std::memory_order_relaxed)) return;
    size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
    while (n > seen && !gLargestAllocation.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

void* operator new(size_t n)
{
    noteAllocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using zib::test::kSecond;

std::vector<uint8_t> saved(EditModel& m)
{
    MemoryStream s;
    SaveProject(s, m);
    return s.data();
}

// Reads bytes into a fresh model; the error (or none) comes back.
struct ReadResult {
    bool ok = false;
    QString part;
    std::string reason;
    size_t largestAllocation = 0;
};

ReadResult readBytes(const std::vector<uint8_t>& bytes, EditModel& into)
{
    ReadResult r;
    MemoryStream s(bytes);
    gLargestAllocation = 0;
    gTrackAllocations = true;
    try {
        ReadProject(s, into);
        r.ok = true;
    } catch (const ProjectError& e) {
        r.part = e.part();
        r.reason = e.what();
    }
    gTrackAllocations = false;
    r.largestAllocation = gLargestAllocation;
    return r;
}

// ---- writing a file byte by byte ---------------------------------------------

class Bytes {
public:
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& i64(int64_t v) { return raw(&v, 8); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& hex(const char* h)  // "c5 a9" etc., blanks ignored
    {
        std::string s;
        for (const char* p = h; *p; ++p)
            if (*p != ' ') s += *p;
        for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
        return *this;
    }
    Bytes& ascii(const char* t) { return raw(t, std::strlen(t)); }
    // A stream string of already encoded bytes.
    Bytes& str(const std::vector<uint8_t>& bytes)
    {
        i32(int32_t(bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& str(const char* asciiText) { return str(std::vector<uint8_t>(asciiText, asciiText + std::strlen(asciiText))); }
    Bytes& strHex(const char* h)
    {
        Bytes t;
        t.hex(h);
        return str(t.b);
    }
    Bytes& append(const std::vector<uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Remembers where the next field starts.
    Bytes& mark(const std::string& name)
    {
        at[name] = b.size();
        return *this;
    }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }

    std::vector<uint8_t> b;
    std::map<std::string, size_t> at;
};

// A stream font: LOGFONTA (60 bytes), colour, style word.
void font(Bytes& o, int32_t height, bool bold, bool italic, const char* faceHex, uint32_t colour)
{
    o.i32(height).i32(0).i32(0).i32(0).i32(bold ? 700 : 400);
    o.u8(italic ? 1 : 0).u8(0).u8(0).u8(129).u8(0).u8(0).u8(0).u8(0);
    Bytes face;
    face.hex(faceHex);
    face.b.resize(32, 0);
    o.append(face.b);
    o.u32(colour).u16(uint16_t((bold ? 1 : 0) | (italic ? 2 : 0)));
}

// BMP file image: headers, colour table, rows (bottom-up, padded to 4 bytes).
void bmp(Bytes& o, int w, int h, int bits, uint32_t compression, const std::vector<uint32_t>& table,
         const std::vector<uint32_t>& masks, const std::vector<uint8_t>& rows, uint32_t clrUsed = 0)
{
    const uint32_t headers = 14 + 40 + uint32_t(masks.size()) * 4 + uint32_t(table.size()) * 4;
    o.ascii("BM").u32(headers + uint32_t(rows.size())).u16(0).u16(0).u32(headers);
    o.u32(40).i32(w).i32(h).u16(1).u16(uint16_t(bits)).u32(compression).u32(uint32_t(rows.size()));
    o.i32(2835).i32(2835).u32(clrUsed).u32(0);
    for (uint32_t m : masks) o.u32(m);
    for (uint32_t c : table) o.u32(c);  // B, G, R, 0 little-endian = 0x00RRGGBB
    o.append(rows);
}

// The 40-byte common part of an object record.
void objectHeader(Bytes& o, int64_t start, int64_t duration, int64_t appear, int64_t disappear, uint32_t appearKind,
                  uint32_t disappearKind)
{
    o.i64(start).i64(duration).i64(appear).i64(disappear).u32(appearKind).u32(disappearKind);
}

// A whole project written by hand: a video cut (24-bit thumbnail, a text
// object), a picture cut (8-bit palette), a cover (4-bit, 3 colours) and an
// ending (1-bit, one ending record); a logo with a text item and a picture
// item stored with kind 7; a 32-bit BITFIELDS border; music.
Bytes handBuilt(int32_t version)
{
    const bool v1010 = version != 0x1000;
    Bytes o;
    o.mark("version").i32(version).i32(640).i32(480).i32(1800).i32(1);
    // File list: "여행.avi" twice (the second is skipped) and "b.wmv".
    o.mark("paths").i32(3).strHex("bfa9 c7e0 2e617669").strHex("bfa9 c7e0 2e617669").str("b.wmv");

    o.mark("cuts").i32(4);
    // Cut 1: video.
    o.mark("cut1").i32(0).i32(14).i32(2);
    o.mark("cut1.picture");
    bmp(o, 2, 2, 24, 0, {}, {},
        {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,     // bottom row: blue, white
         0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0});  // top row: red, green
    o.i64(3 * kSecond).i64(9 * kSecond).strHex("bfa9 c7e0 2e617669").u8(1);
    o.mark("cut1.endings").i32(0);
    if (v1010) o.i32(3).u8(1).u8(0);
    o.mark("cut1.texts").i32(1);
    objectHeader(o, 4 * kSecond, 2 * kSecond, kSecond / 2, 0, 3, 0);
    o.strHex("c0dab8b7 0d0a 41");  // "자막\r\nA"
    font(o, -16, true, false, "b1bcb8b2", 0x0000FFFF);
    o.i32(10).i32(20).i32(310).i32(60).i32(4).i32(0x25);
    o.i32(0);  // balloons
    if (v1010) o.i32(0).i32(0);

    // Cut 2: picture, 8 bits with four colours, 3 x 2.
    o.mark("cut2").i32(1).i32(0).i32(3);
    bmp(o, 3, 2, 8, 0, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {},
        {3, 2, 1, 0, /* bottom */ 0, 1, 2, 0 /* top */}, 4);
    o.i64(0).i64(4 * kSecond).str("").u8(0).i32(0);
    if (v1010) o.i32(0).u8(0).u8(1);
    o.i32(0).i32(0);
    if (v1010) o.i32(0).i32(0);

    // Cut 3: cover, 4 bits with three colours, 2 x 2.
    o.mark("cut3").i32(2).i32(0).i32(3);
    bmp(o, 2, 2, 4, 0, {0x101010, 0x808080, 0xF0F0F0}, {}, {0x12, 0, 0, 0, 0x21, 0, 0, 0}, 3);
    o.i64(0).i64(5 * kSecond).str("").u8(1).i32(0);
    if (v1010) o.i32(0).u8(0).u8(0);
    o.i32(0).i32(0);
    if (v1010) o.i32(0).i32(0);

    // Cut 4: ending, 1 bit, 3 x 1, one ending record.
    o.mark("cut4").i32(3).i32(1).i32(5);
    bmp(o, 3, 1, 1, 0, {0x000000, 0xFFFFFF}, {}, {0xA0, 0, 0, 0});
    o.i64(0).i64(10 * kSecond).str("").u8(1);
    o.mark("cut4.endings").i32(1);
    o.mark("ending.title").strHex("b0a8b5b6");                         // 감독
    o.strHex("c8ab b1e6 b5bf 0d0a 4142");                              // 홍길동\r\nAB
    font(o, -20, true, true, "b9d9c5c1", 0x00FF0000);                   // 바탕
    font(o, 12, false, false, "b1bcb8b2", 0x00000080);                  // 굴림
    if (v1010) o.i32(0).u8(0).u8(0);
    o.i32(0).i32(0);
    if (v1010) o.i32(0).i32(0);

    // Logo: a text item and a picture item stored with kind 7.
    o.mark("logo").i32(2);
    o.i32(0).i32(10).i32(10).i32(200).i32(40).strHex("bfec b8ae 0d0a").strHex("b1bcb8b2").i32(0x00FF8000).u8(1).u8(0);
    o.i32(7).i32(500).i32(400).i32(502).i32(401).u8(1);
    bmp(o, 2, 1, 32, 0, {}, {}, {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0xFF});

    // Border: 32 bits with colour masks, 1 x 2.
    o.mark("border").i32(1);
    o.mark("border.picture");
    bmp(o, 1, 2, 32, 3, {}, {0x00FF0000, 0x0000FF00, 0x000000FF},
        {0x01, 0x02, 0x03, 0x00, /* bottom */ 0x04, 0x05, 0x06, 0x00});
    o.mark("music");
    if (v1010)
        o.i32(2).strHex("ba bd 2e6d7033").str("/m/b.wav");  // 봄.mp3
    else
        o.str("");
    o.mark("volumes").f32(0.5f).f32(1.25f);
    o.mark("end");
    return o;
}

}  // namespace

TEST(ProjectFile, RoundTripOfEveryCutAndObjectKindIsByteIdentical)
{
    EditModel m;
    sample::fillEdit(m, 3, 2, 16, 12);
    const std::vector<uint8_t> first = saved(m);

    EditModel back;
    ASSERT_TRUE(readBytes(first, back).ok);
    EXPECT_EQ(saved(back), first);

    ASSERT_EQ(back.basket.count(), m.basket.count());
    for (int i = 0; i < m.basket.count(); ++i) {
        const CutInfo* a = m.basket.at(i);
        const CutInfo* b = back.basket.at(i);
        EXPECT_EQ(b->kind, a->kind);
        EXPECT_EQ(b->start, a->start);
        EXPECT_EQ(b->end, a->end);
        EXPECT_EQ(b->checked, a->checked);
        EXPECT_EQ(b->rotation, a->rotation);
        EXPECT_EQ(b->transitionEffect, a->transitionEffect);
        EXPECT_EQ(b->picture, a->picture);
        EXPECT_EQ(b->objects.count(), a->objects.count());
        EXPECT_EQ(b->endings.size(), a->endings.size());
    }
    EXPECT_EQ(back.videoPaths, m.videoPaths);
    EXPECT_EQ(back.musicFiles, m.musicFiles);
    EXPECT_EQ(back.logo.items.size(), 3u);
    EXPECT_EQ(back.border, m.border);
    EXPECT_EQ(back.border.drawMode(), DrawMode::Blend);
    EXPECT_FLOAT_EQ(back.musicVolume, 0.75f);
    EXPECT_FLOAT_EQ(back.clipVolume, 1.5f);
    EXPECT_EQ(back.settings.width, 640);
    EXPECT_EQ(back.settings.bitRate, 1400);
    EXPECT_TRUE(back.settings.chosen);
}

TEST(ProjectFile, TheWrittenBytesStayTheSame)
{
    // The digest of a project with pictures of odd and even widths as this
    // writer has always written it: a change of the writer that changes a
    // single byte of the format shows here.
    EditModel m;
    sample::fillEdit(m, 3, 2, 17, 11);
    const std::vector<uint8_t> bytes = saved(m);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
    EXPECT_EQ(bytes.size(), size_t(47084));
    EXPECT_EQ(digest.toHex().toStdString(), "a0f28bac920afd77d758a3bfa9a6dfcfd35a64bf4d03efc3fb2d503cf2a00357");
}

TEST(ProjectFile, WithoutABorderTheMusicFollowsTheFlag)
{
    EditModel m;
    sample::fillEdit(m, 1, 0, 4, 4);
    m.border = Bitmap32();
    m.musicFiles = {"a"};
    const std::vector<uint8_t> bytes = saved(m);
    // ... flag 0, count 1, "a", two volumes.
    const size_t n = bytes.size();
    ASSERT_GE(n, 21u);
    const std::vector<uint8_t> tail(bytes.end() - 21, bytes.end());
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a'};
    EXPECT_EQ(std::vector<uint8_t>(tail.begin(), tail.begin() + 13), expected);
}

TEST(ProjectFile, HandBuiltFilesOfBothVersionsOpenWithEveryField)
{
    for (int32_t version : {0x1010, 0x1000, 0x2000, 0, -1}) {
        SCOPED_TRACE(version);
        const bool v1010 = version != 0x1000;
        const Bytes file = handBuilt(version);
        EditModel m;
        const ReadResult r = readBytes(file.b, m);
        ASSERT_TRUE(r.ok) << r.part.toStdString() << ": " << r.reason;

        EXPECT_EQ(m.settings.width, 640);
        EXPECT_EQ(m.settings.height, 480);
        EXPECT_EQ(m.settings.bitRate, 1800);
        EXPECT_EQ(m.settings.codec, 1);
        EXPECT_TRUE(m.settings.chosen);
        EXPECT_EQ(m.videoPaths, (std::vector<std::string>{"여행.avi", "b.wmv"}));

        ASSERT_EQ(m.basket.count(), 4);
        const CutInfo* video = m.basket.at(0);
        EXPECT_EQ(video->kind, CutKind::Video);
        EXPECT_EQ(video->transitionEffect, 14);
        EXPECT_EQ(video->transitionSeconds, 2);
        EXPECT_EQ(video->start, 3 * kSecond);
        EXPECT_EQ(video->end, 9 * kSecond);
        EXPECT_EQ(video->sourceFile, "여행.avi");
        EXPECT_TRUE(video->checked);
        EXPECT_EQ(video->rotation, v1010 ? 3 : 0);
        EXPECT_EQ(video->flipHorizontal, v1010);
        EXPECT_FALSE(video->flipVertical);
        ASSERT_EQ(video->picture.width(), 2);
        EXPECT_EQ(video->picture.pixel(0, 0), color32(255, 0, 0));
        EXPECT_EQ(video->picture.pixel(1, 0), color32(0, 255, 0));
        EXPECT_EQ(video->picture.pixel(0, 1), color32(0, 0, 255));
        EXPECT_EQ(video->picture.pixel(1, 1), color32(255, 255, 255));
        ASSERT_EQ(video->objects.texts().size(), 1u);
        const auto* text = dynamic_cast<const TextFrameObj*>(video->objects.texts()[0].get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, "자막\r\nA");
        EXPECT_EQ(text->start, 4 * kSecond);
        EXPECT_EQ(text->duration, 2 * kSecond);
        EXPECT_EQ(text->appearLength, kSecond / 2);
        EXPECT_EQ(text->appearKind, 3u);
        EXPECT_EQ(text->font.name, "굴림");
        EXPECT_EQ(text->font.height, -16);
        EXPECT_TRUE(text->font.bold());
        EXPECT_EQ(text->font.color, 0x0000FFFFu);
        EXPECT_EQ(text->rect, (IntRect{10, 20, 310, 60}));
        EXPECT_EQ(text->alignment, 4);
        EXPECT_EQ(text->textFlags, 0x25);
        EXPECT_TRUE(video->objects.balloons().empty());

        const CutInfo* picture = m.basket.at(1);
        EXPECT_EQ(picture->kind, CutKind::Picture);
        EXPECT_FALSE(picture->checked);
        EXPECT_EQ(picture->flipVertical, v1010);
        ASSERT_EQ(picture->picture.width(), 3);
        EXPECT_EQ(picture->picture.pixel(0, 0), color32(0, 0, 0));      // top row 0 1 2
        EXPECT_EQ(picture->picture.pixel(1, 0), color32(255, 0, 0));
        EXPECT_EQ(picture->picture.pixel(0, 1), color32(0, 0, 255));    // bottom row 3 2 1
        EXPECT_EQ(picture->picture.pixel(1, 1), color32(0, 255, 0));
        EXPECT_EQ(picture->picture.pixel(2, 1), color32(255, 0, 0));

        const CutInfo* cover = m.basket.at(2);
        EXPECT_EQ(cover->kind, CutKind::Cover);
        EXPECT_EQ(cover->end, 5 * kSecond);
        EXPECT_EQ(cover->picture.pixel(0, 0), color32(0xF0, 0xF0, 0xF0));  // top row 2 1
        EXPECT_EQ(cover->picture.pixel(1, 0), color32(0x80, 0x80, 0x80));
        EXPECT_EQ(cover->picture.pixel(0, 1), color32(0x80, 0x80, 0x80));  // bottom row 1 2
        EXPECT_EQ(cover->picture.pixel(1, 1), color32(0xF0, 0xF0, 0xF0));

        const CutInfo* ending = m.basket.at(3);
        EXPECT_EQ(ending->kind, CutKind::Ending);
        EXPECT_EQ(ending->transitionEffect, 1);
        EXPECT_EQ(ending->transitionSeconds, 5);
        EXPECT_EQ(ending->picture.pixel(0, 0), color32(255, 255, 255));  // bits 1 0 1
        EXPECT_EQ(ending->picture.pixel(1, 0), color32(0, 0, 0));
        EXPECT_EQ(ending->picture.pixel(2, 0), color32(255, 255, 255));
        ASSERT_EQ(ending->endings.size(), 1u);
        EXPECT_EQ(ending->endings[0]->title, "감독");
        EXPECT_EQ(ending->endings[0]->content, "홍길동\r\nAB");
        EXPECT_EQ(ending->endings[0]->titleFont.name, "바탕");
        EXPECT_TRUE(ending->endings[0]->titleFont.bold());
        EXPECT_TRUE(ending->endings[0]->titleFont.italic());
        EXPECT_EQ(ending->endings[0]->titleFont.color, 0x00FF0000u);
        EXPECT_EQ(ending->endings[0]->contentFont.height, 12);
        EXPECT_FALSE(ending->endings[0]->contentFont.bold());

        ASSERT_EQ(m.logo.items.size(), 2u);
        const auto* tl = dynamic_cast<const TextLogo*>(m.logo.items[0].get());
        ASSERT_NE(tl, nullptr);
        EXPECT_EQ(tl->text, "우리\r\n");
        EXPECT_EQ(tl->fontName, "굴림");
        EXPECT_EQ(tl->colour, 0x00FF8000u);
        EXPECT_TRUE(tl->bold);
        EXPECT_EQ(tl->rect, (IntRect{10, 10, 200, 40}));
        const auto* il = dynamic_cast<const ImageLogo*>(m.logo.items[1].get());
        ASSERT_NE(il, nullptr);
        EXPECT_EQ(il->kind, LogoItem::kImageKind);
        EXPECT_TRUE(il->patch);
        EXPECT_EQ(il->picture.pixel(0, 0), color32(0x30, 0x20, 0x10, 0x80));
        EXPECT_EQ(il->picture.pixel(1, 0), color32(0x60, 0x50, 0x40, 0xFF));

        ASSERT_EQ(m.border.width(), 1);
        EXPECT_EQ(m.border.pixel(0, 0), color32(0x06, 0x05, 0x04));
        EXPECT_EQ(m.border.pixel(0, 1), color32(0x03, 0x02, 0x01));
        EXPECT_EQ(m.border.drawMode(), DrawMode::Blend);

        if (v1010)
            EXPECT_EQ(m.musicFiles, (std::vector<std::string>{"봄.mp3", "/m/b.wav"}));
        else
            EXPECT_EQ(m.musicFiles, std::vector<std::string>{""});  // one empty entry
        EXPECT_FLOAT_EQ(m.musicVolume, 0.5f);
        EXPECT_FLOAT_EQ(m.clipVolume, 1.25f);
    }
}

TEST(ProjectFile, VolumesOutsideTheirRangeAreTakenToItsEnds)
{
    struct Case {
        float stored, read;
    } cases[] = {{0.0f, 0.0f}, {2.0f, 2.0f}, {3.5f, 2.0f}, {-1.0f, 0.0f}, {std::nanf(""), 1.0f}};
    for (const Case& c : cases) {
        Bytes file = handBuilt(0x1010);
        std::memcpy(file.b.data() + file.at["volumes"], &c.stored, 4);
        EditModel m;
        ASSERT_TRUE(readBytes(file.b, m).ok);
        EXPECT_FLOAT_EQ(m.musicVolume, c.read);
    }
}

TEST(ProjectFile, AFileCutAtAnyByteIsRefused)
{
    for (int32_t version : {0x1010, 0x1000}) {
        const Bytes file = handBuilt(version);
        for (size_t len = 0; len < file.b.size(); ++len) {
            EditModel m;
            const ReadResult r = readBytes(std::vector<uint8_t>(file.b.begin(), file.b.begin() + long(len)), m);
            EXPECT_FALSE(r.ok) << "length " << len;
            EXPECT_FALSE(r.part.isEmpty()) << "length " << len;
            EXPECT_LT(r.largestAllocation, 64u * 1024) << "length " << len;
        }
    }
    // The written sample too, at lengths spread over the whole file.
    EditModel sampleEdit;
    sample::fillEdit(sampleEdit, 2, 1, 6, 4);
    const std::vector<uint8_t> bytes = saved(sampleEdit);
    for (size_t len = 0; len < bytes.size(); len += 11) {
        EditModel m;
        EXPECT_FALSE(readBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(len)), m).ok) << len;
    }
}

TEST(ProjectFile, HugeCountsAndSizesAreRefusedWithoutALargeAllocation)
{
    struct Case {
        const char* field;  // a mark of the hand-built file
        size_t offset;      // bytes after the mark
        uint32_t value;
        const char* part;   // start of the part named
    } cases[] = {
        {"paths", 0, 0x7FFFFFFF, "동영상 파일 목록"},
        {"paths", 4, 0x7FFFFFF0, "동영상 파일 목록"},      // a path's length
        {"cuts", 0, 0x7FFFFFFF, "컷의 수"},
        {"cuts", 0, 5, "5번째 컷"},                         // one more cut than there is
        {"cut1", 0, 9, "1번째 컷"},                         // no such cut kind
        {"cut1.picture", 0, 0x4D41, "1번째 컷"},            // "AM" in place of "BM"
        {"cut1.picture", 18, 16000, "1번째 컷"},            // width: rows beyond the file
        {"cut1.picture", 22, 0x7FFFFFFF, "1번째 컷"},       // height
        {"cut1.picture", 34, 0x7FFFFFFF, "1번째 컷"},       // image size
        {"cut1.endings", 0, 0x7FFFFFFF, "1번째 컷"},
        {"cut1.texts", 0, 0x7FFFFFFF, "1번째 컷"},
        {"cut4.endings", 0, 0x40000000, "4번째 컷"},
        {"ending.title", 0, 0xFFFFFFF0, "4번째 컷"},        // a negative length
        {"logo", 0, 0x7FFFFFFF, "로고"},
        {"border.picture", 0, 0, "테두리 그림"},            // no "BM": where it ends is unknown
        {"music", 0, 0x7FFFFFFF, "배경음악 목록"},
        {"music", 4, 0x7FFFFFFF, "배경음악 목록"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "+" + std::to_string(c.offset));
        Bytes file = handBuilt(0x1010);
        ASSERT_TRUE(file.at.count(c.field));
        const size_t at = file.at[c.field] + c.offset;
        if (std::string(c.field) == "cut1.picture" && c.offset == 0)
            std::memcpy(file.b.data() + at, &c.value, 2);
        else
            std::memcpy(file.b.data() + at, &c.value, 4);
        EditModel m;
        const ReadResult r = readBytes(file.b, m);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.part.startsWith(QString::fromUtf8(c.part))) << r.part.toStdString() << ": " << r.reason;
        EXPECT_LT(r.largestAllocation, 64u * 1024) << r.reason;
    }
}

TEST(ProjectFile, ABorderPictureThatCannotBeDecodedIsLeftOut)
{
    struct Patch {
        size_t offset;  // bytes after the border picture's start
        uint32_t value;
        size_t bytes;
    };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        bool opens;  // false: where the picture ends is unknown, the file fails
    } cases[] = {
        {"width beyond any picture", {{18, 0x10000, 4}}, true},
        {"bit count 2", {{28, 2, 2}}, true},
        {"JPEG compression", {{30, 4, 4}}, true},
        {"an info header of 13 bytes", {{14, 13, 4}}, true},
        {"height beyond the rows", {{22, 3000, 4}}, true},
        {"and a stated length past the file", {{28, 2, 2}, {2, 0x7FFFFFF0, 4}}, false},
        {"and a stated length inside the headers", {{28, 2, 2}, {2, 10, 4}}, false},
    };
    for (int32_t version : {0x1010, 0x1000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(version));
            Bytes file = handBuilt(version);
            for (const Patch& p : c.patches)
                std::memcpy(file.b.data() + file.at["border.picture"] + p.offset, &p.value, p.bytes);
            EditModel m;
            MemoryStream in(file.b);
            if (!c.opens) {
                EXPECT_FALSE(readBytes(file.b, m).ok);
                continue;
            }
            ProjectReadNotes notes;
            ASSERT_NO_THROW(notes = ReadProject(in, m));
            EXPECT_TRUE(notes.borderDropped);
            EXPECT_TRUE(m.border.empty());
            // Everything else is there.
            EXPECT_EQ(m.settings.width, 640);
            EXPECT_EQ(m.videoPaths.size(), 2u);
            EXPECT_EQ(m.basket.count(), 4);
            EXPECT_EQ(m.logo.items.size(), 2u);
            EXPECT_EQ(m.musicFiles.size(), version == 0x1010 ? 2u : 1u);
            EXPECT_FLOAT_EQ(m.musicVolume, 0.5f);
            EXPECT_FLOAT_EQ(m.clipVolume, 1.25f);
            EXPECT_TRUE(m.settings.chosen);
        }
    }
    // A border that reads says nothing.
    Bytes file = handBuilt(0x1010);
    MemoryStream in(file.b);
    EditModel m;
    EXPECT_FALSE(ReadProject(in, m).borderDropped);
    EXPECT_FALSE(m.border.empty());
}

TEST(ProjectFile, NegativeCountsReadNothing)
{
    Bytes file = handBuilt(0x1010);
    // Path count -1: no paths; what follows is read as the cut count.
    Bytes noPaths;
    noPaths.append(std::vector<uint8_t>(file.b.begin(), file.b.begin() + long(file.at["paths"])));
    noPaths.i32(-1);
    noPaths.append(std::vector<uint8_t>(file.b.begin() + long(file.at["cuts"]), file.b.end()));
    EditModel m;
    ASSERT_TRUE(readBytes(noPaths.b, m).ok);
    EXPECT_TRUE(m.videoPaths.empty());
    EXPECT_EQ(m.basket.count(), 4);
}

// The file list comes back with every path once, at its first place, in the
// order written; the comparison is exact (case, blanks and the empty path
// count).
TEST(ProjectFile, RepeatedPathsAreReadOnceInTheirFirstPlace)
{
    using Paths = std::vector<std::string>;
    struct Case {
        const char* what;
        Paths written, read;
    };
    Paths many, manyOnce;
    for (int i = 0; i < 3000; ++i) many.push_back("/v/" + std::to_string(i % 1000) + ".avi");
    for (int i = 0; i < 1000; ++i) manyOnce.push_back("/v/" + std::to_string(i) + ".avi");
    const Case cases[] = {
        {"none", {}, {}},
        {"no repeat", {"/v/b.avi", "/v/a.avi", "/v/c.avi"}, {"/v/b.avi", "/v/a.avi", "/v/c.avi"}},
        {"neighbours", {"/v/a.avi", "/v/a.avi", "/v/b.avi"}, {"/v/a.avi", "/v/b.avi"}},
        {"apart", {"/v/a.avi", "/v/b.avi", "/v/c.avi", "/v/a.avi", "/v/b.avi"}, {"/v/a.avi", "/v/b.avi", "/v/c.avi"}},
        {"one path only", {"/v/x.avi", "/v/x.avi", "/v/x.avi"}, {"/v/x.avi"}},
        {"case and blanks differ", {"/v/a.avi", "/v/A.avi", "/v/a.avi ", "/v/a.AVI"},
         {"/v/a.avi", "/v/A.avi", "/v/a.avi ", "/v/a.AVI"}},
        {"Korean", {"/비디오/여행.avi", "/v/b.wmv", "/비디오/여행.avi"}, {"/비디오/여행.avi", "/v/b.wmv"}},
        {"empty paths", {"", "/v/a.avi", "", ""}, {"", "/v/a.avi"}},
        {"three rounds of a thousand", many, manyOnce},
    };
    for (const Case& c : cases) {
        EditModel m;
        sample::fillEdit(m, 1, 0, 4, 4);
        m.videoPaths = c.written;
        EditModel back;
        const ReadResult r = readBytes(saved(m), back);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.reason;
        EXPECT_EQ(back.videoPaths, c.read) << c.what;
        // What follows the list is read in its place.
        EXPECT_EQ(back.basket.count(), m.basket.count()) << c.what;
        EXPECT_EQ(back.musicFiles, m.musicFiles) << c.what;
    }
}

TEST(ProjectFile, FilesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edit.vprj");
    EditModel m;
    sample::fillEdit(m, 2, 1, 8, 6);
    QString error;
    // Files of a few records, and files whose pictures are larger than
    // what the writer gathers before it writes: the bytes on the disk are
    // the records as they were written in memory.
    for (const auto& [w, h] : {std::pair{33, 7}, std::pair{700, 500}}) {
        EditModel large;
        sample::fillEdit(large, 3, 1, w, h);
        ASSERT_TRUE(WriteProjectFile(path, large, &error)) << error.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), saved(large)) << w << "x" << h;
    }
    ASSERT_TRUE(WriteProjectFile(path, m, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), saved(m));

    EditModel back;
    ASSERT_TRUE(ReadProjectFile(path, back, &error)) << error.toStdString();
    EXPECT_EQ(back.basket.count(), m.basket.count());

    EditModel none;
    EXPECT_FALSE(ReadProjectFile(dir.filePath("missing.vprj"), none, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("프로젝트 파일을 열 수 없습니다.")));
    // A folder is no project file.
    EXPECT_FALSE(ReadProjectFile(dir.path(), none, &error));
    EXPECT_TRUE(none.basket.empty());
    // A file cut short names the damaged part.
    f.close();
    ASSERT_TRUE(QFile::resize(path, onDisk.size() / 2));
    EXPECT_FALSE(ReadProjectFile(path, none, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("손상된 부분"))) << error.toStdString();
}

TEST(ProjectFile, AFailedSaveLeavesTheEarlierFileWhole)
{
    QTemporaryDir dir;
    EditModel m;
    sample::fillEdit(m, 1, 0, 4, 4);
    QString error;
    // The folder of the target does not exist (a file stands in its place).
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(WriteProjectFile(dir.filePath("blocker/edit.vprj"), m, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("프로젝트 파일을 저장하지 못했습니다.")));

    // A write that breaks off: the earlier file stays as it was and no
    // temporary file is left beside it.
    const QString path = dir.filePath("edit.vprj");
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    EditModel big;
    sample::fillEdit(big, 4, 1, 200, 200);
    {
        // Files may grow to 64 KiB only; a larger write fails with EFBIG.
        struct Limit {
            rlimit old{};
            void (*oldHandler)(int) = nullptr;
            Limit()
            {
                getrlimit(RLIMIT_FSIZE, &old);
                oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                rlimit small = old;
                small.rlim_cur = 64 * 1024;
                setrlimit(RLIMIT_FSIZE, &small);
            }
            ~Limit()
            {
                setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, oldHandler);
            }
        } limit;
        EXPECT_FALSE(WriteProjectFile(path, big, &error));
    }
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"blocker", "edit.vprj"}));
}

// A built-in balloon whose content file cannot be found where the project
// says (the saving user's folder, or a path from Windows) is taken from this
// user's content folder; any other balloon keeps its path.
TEST(ProjectFile, BuiltInBalloonsAreFoundInThisUsersContentFolder)
{
    balloontest::BalloonFolder content;
    content.balloon("BALLOON_01.ztxt");
    content.balloon("BALLOON_11.ztxt");
    content.balloon("BALLOON_09.ztxt");  // no built-in balloon has number 9
    std::string folder = content.path("");
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    balloontest::BalloonFolder elsewhere;
    const std::string present = elsewhere.balloon("BALLOON_01.ztxt");
    const std::string own = elsewhere.balloon("mine.ztxt");

    struct Case {
        const char* what;
        std::string stored, contentFolder, found;
    };
    const Case cases[] = {
        {"another user's cache", "/home/other/.cache/lbvideo/tmp/Kinemark/BALLOON_01.ztxt", folder,
         folder + "/BALLOON_01.ztxt"},
        {"the eleventh", "/gone/BALLOON_11.ztxt", folder, folder + "/BALLOON_11.ztxt"},
        {"saved on Windows, in small letters", "C:\\Users\\kim\\AppData\\Local\\Temp\\balloon_11.ztxt", folder,
         folder + "/BALLOON_11.ztxt"},
        {"still where it was", present, folder, present},
        {"a balloon of one's own", "/gone/mine.ztxt", folder, "/gone/mine.ztxt"},
        {"an own balloon present", own, folder, own},
        {"number 9 is no built-in balloon", "/gone/BALLOON_09.ztxt", folder, "/gone/BALLOON_09.ztxt"},
        {"built-in, but not in this content folder", "/gone/BALLOON_05.ztxt", folder, "/gone/BALLOON_05.ztxt"},
        {"no content folder", "/gone/BALLOON_01.ztxt", "", "/gone/BALLOON_01.ztxt"},
        {"no path", "", folder, ""},
        {"a folder of that name", "/gone/BALLOON_01.ztxt/", folder, "/gone/BALLOON_01.ztxt/"},
    };
    for (const Case& c : cases) {
        EditModel m;
        sample::fillEdit(m, 1, 1, 4, 4);  // the cover, then the video cut with a balloon
        auto* b = dynamic_cast<BalloonFrameObj*>(m.basket.at(1)->objects.balloons().at(0).get());
        ASSERT_NE(b, nullptr);
        b->contentPath = c.stored;
        EditModel back;
        const ReadResult r = readBytes(saved(m), back);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.reason;
        const bool moved = c.found != c.stored;
        EXPECT_EQ(FindBuiltInBalloons(back, c.contentFolder), moved ? 1 : 0) << c.what;
        auto* read = dynamic_cast<BalloonFrameObj*>(back.basket.at(1)->objects.balloons().at(0).get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->contentPath, c.found) << c.what;
        // A balloon taken from the content folder has its picture again.
        if (moved) {
            EXPECT_EQ(read->picture.width(), balloontest::kPictureWidth) << c.what;
        }
        // Everything else of the balloon is as it was saved.
        EXPECT_EQ(read->lines, b->lines) << c.what;
        EXPECT_EQ(read->rect, b->rect) << c.what;
        EXPECT_EQ(read->fontName, b->fontName) << c.what;
    }
}

// Every text that the file's code page cannot hold is named with where it
// is; the texts it can hold are not.
TEST(ProjectFile, TextsOutsideTheCodePageAreNamedWithTheirPlace)
{
    const std::string lost = "café — naïve \xF0\x9F\x98\x80 한글";
    EditModel m;
    // The cover, a video cut with a subtitle and a balloon, a picture cut,
    // the ending with two records, a text in the logo: all in Korean and
    // English, which the file holds.
    sample::fillEdit(m, 1, 1, 4, 4);
    ASSERT_TRUE(TextsOutsideCodePage(m).empty());
    CutInfo& video = *m.basket.at(1);
    dynamic_cast<TextFrameObj&>(*video.objects.texts().at(0)).text = lost;
    auto& balloon = dynamic_cast<BalloonFrameObj&>(*video.objects.balloons().at(0));
    balloon.SetText("말풍선\r\n" + lost);
    balloon.fontName = "Ünïcode";
    CutInfo& ending = *m.basket.at(3);
    ASSERT_EQ(ending.endings.size(), 2u);
    ending.endings[0]->content = "홍길동\r\n" + lost;
    ending.endings[1]->contentFont.name = "Ünïcode";
    auto logo = std::make_unique<TextLogo>();
    logo->text = lost;
    logo->fontName = "굴림";
    m.logo.Add(std::move(logo));

    const std::vector<TextOutsideCodePage> texts = TextsOutsideCodePage(m);
    const QStringList all{"é", "—", "ï", QString::fromUtf8("\xF0\x9F\x98\x80")};
    struct Want {
        QString place;
        std::string text;
        QStringList lost;
    };
    const std::vector<Want> want = {
        {"2번째 컷, 자막 1", lost, all},
        {"2번째 컷, 말풍선 1", "말풍선\r\n" + lost + "\r\n", all},
        {"2번째 컷, 말풍선 1의 글꼴", "Ünïcode", {"Ü", "ï"}},
        {"4번째 컷, 엔딩 1의 내용", "홍길동\r\n" + lost, all},
        {"4번째 컷, 엔딩 2의 내용 글꼴", "Ünïcode", {"Ü", "ï"}},
        {"로고 글자 4", lost, all},
    };
    ASSERT_EQ(texts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(texts[i].place, want[i].place) << i;
        EXPECT_EQ(texts[i].text, want[i].text) << i;
        EXPECT_EQ(texts[i].lost, want[i].lost) << i;
    }
}

// A project whose pictures carry a resolution in their headers (2835 pixels
// a metre, as Windows' programs write them) is saved back byte for byte when
// nothing changed: the cuts' pictures, the picture objects, the logo's
// pictures and the border.
TEST(ProjectFile, PicturesKeepTheirHeadersThroughAnUnchangedSave)
{
    EditModel m;
    sample::fillEdit(m, 2, 1, 8, 6);
    std::vector<uint8_t> file = saved(m);
    // Every BMP image of the file: "BM", its size, the pixels at 54, a
    // 40-byte info header.
    auto u32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    int pictures = 0;
    for (size_t at = 0; at + 54 <= file.size(); ++at) {
        if (file[at] != 'B' || file[at + 1] != 'M' || u32(at + 10) != 54 || u32(at + 14) != 40 ||
            at + u32(at + 2) > file.size())
            continue;
        for (size_t field : {at + 38, at + 42})  // biXPelsPerMeter, biYPelsPerMeter
            std::copy_n(std::array<uint8_t, 4>{0x13, 0x0B, 0, 0}.begin(), 4, file.begin() + ptrdiff_t(field));
        ++pictures;
        at += u32(at + 2) - 1;
    }
    EXPECT_EQ(pictures, 5 + 2 + 2 + 1);  // cover, 2 videos, picture, ending; 2 objects; 2 logo items; border

    EditModel read;
    ASSERT_TRUE(readBytes(file, read).ok);
    EXPECT_EQ(saved(read), file);
    // So after the project took the read edit's place, as opening does.
    EditModel opened;
    opened.TakeProject(read);
    EXPECT_EQ(saved(opened), file);
}

// The postal mark ㉾ is a character of code page 949 as Windows has it (A2
// E8): a subtitle typed with it is not named as lost, and the file holds
// its bytes and reads it back.
TEST(ProjectFile, ThePostalMarkIsHeldByTheFile)
{
    EditModel m;
    sample::fillEdit(m, 1, 1, 4, 4);
    dynamic_cast<TextFrameObj&>(*m.basket.at(1)->objects.texts().at(0)).text = "앞㉾뒤";
    EXPECT_TRUE(TextsOutsideCodePage(m).empty());
    const std::vector<uint8_t> file = saved(m);
    const std::vector<uint8_t> bytes = {0xBE, 0xD5, 0xA2, 0xE8, 0xB5, 0xDA};
    EXPECT_NE(std::search(file.begin(), file.end(), bytes.begin(), bytes.end()), file.end());
    EditModel read;
    ASSERT_TRUE(readBytes(file, read).ok);
    EXPECT_EQ(dynamic_cast<TextFrameObj&>(*read.basket.at(1)->objects.texts().at(0)).text, "앞㉾뒤");
}

namespace {

// The bytes with every occurrence of `marker` replaced by `raw` (of the same
// length, so that every count stays right).
std::vector<uint8_t> replaced(std::vector<uint8_t> bytes, const std::string& marker, const std::string& raw)
{
    EXPECT_EQ(marker.size(), raw.size());
    int found = 0;
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), marker.begin(), marker.end())) != bytes.end(); ++found)
        it = std::copy(raw.begin(), raw.end(), it);
    EXPECT_GT(found, 0) << marker;
    return bytes;
}

}  // namespace

// Bytes of a file that are no character of code page 949 (a lead byte
// followed by NUL or by '$', a lead byte at a text's end, bytes the page
// leaves undefined) are kept as read, in paths and in texts: the file is
// written back byte for byte, paths that differed only there stay apart
// through a save and a read, and the save names none of them as lost.
TEST(ProjectFile, BytesOutsideTheCodePageAreKeptAsRead)
{
    struct Field {
        std::string marker, raw;
    };
    const Field fields[] = {
        {"/v/NUL.avi", std::string("/v/\xD9\0x.avi", 10)},
        {"/v/QNU.avi", std::string("/v/?\0x.avi", 10)},  // the same with '?' in its place
        {"/v/DOLLAR", "/v/\xF9$LLAR"},
        {"/v/LEADAT", "/v/LEADA\xB1"},
        {"/m/UNDEF.mp3", "/m/\x80\xFF\xC9\xFE" "F.mp3"},
        {"SUBTEXT", std::string("SUB\xA1\0XT", 7)},
        {"BALLOONLINE", "BALLOON\xFE\x20NE"},
    };
    EditModel m;
    sample::fillEdit(m, 1, 1, 4, 4);
    m.videoPaths = {"/v/NUL.avi", "/v/QNU.avi", "/v/DOLLAR", "/v/LEADAT", "/v/한글.avi"};
    m.musicFiles = {"/m/UNDEF.mp3"};
    CutInfo& video = *m.basket.at(1);
    dynamic_cast<TextFrameObj&>(*video.objects.texts().at(0)).text = "SUBTEXT";
    dynamic_cast<BalloonFrameObj&>(*video.objects.balloons().at(0)).SetText("BALLOONLINE");
    std::vector<uint8_t> file = saved(m);
    for (const Field& f : fields)
        file = replaced(file, f.marker, f.raw);

    EditModel read;
    const ReadResult r = readBytes(file, read);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(read.videoPaths.size(), 5u);
    EXPECT_NE(read.videoPaths[0], read.videoPaths[1]);
    EXPECT_EQ(read.videoPaths[4], "/v/한글.avi");
    // On screen a kept byte shows as U+FFFD.
    EXPECT_TRUE(QString::fromStdString(read.videoPaths[0]).contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(PathsOutsideCodePage(read).empty());
    EXPECT_TRUE(TextsOutsideCodePage(read).empty());
    // Written back byte for byte, and so again after another read.
    EXPECT_EQ(saved(read), file);
    EditModel again;
    ASSERT_TRUE(readBytes(saved(read), again).ok);
    EXPECT_EQ(again.videoPaths, read.videoPaths);
    EXPECT_EQ(saved(again), file);
}

// The file that the project file fuzzer found: two paths that differ only
// in a byte that is no character of the code page, with a NUL after it.
TEST(ProjectFile, TheFuzzersTwoPathsStayApart)
{
    const QByteArray input = QByteArray::fromBase64(
        "EAAAAAAAAAABMNkAYAABCfkkAAAQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAABMNkAYAABCfkkAAAQAAAAAAAAAAEwPwBgAAEJPyQAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAABAuCzAAACAE8AAAAAAAA1");
    const std::vector<uint8_t> bytes(input.begin(), input.end());
    EditModel first;
    ASSERT_TRUE(readBytes(bytes, first).ok);
    const std::vector<uint8_t> written = saved(first);
    EditModel second;
    ASSERT_TRUE(readBytes(written, second).ok);
    EXPECT_EQ(second.videoPaths, first.videoPaths);
    EXPECT_EQ(saved(second), written);
}

// Every font family this system offers, and two that fontconfig may list on
// another (one of double-byte characters), as a subtitle's font and an
// ending record's fonts: the file gives the name back whole, or the save
// names the font with what the file keeps of it.
TEST(ProjectFile, AFontIsNamedExactlyWhenTheFileCutsItsName)
{
    QStringList families = QFontDatabase::families();
    families << QStringLiteral("Noto Sans Display ExtraCondensed ExtraLight")
             << QStringLiteral("AB가나다라마바사아자차카타파하하");
    int named = 0;
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        const std::string name = family.toStdString();
        EditModel m;
        sample::fillEdit(m, 1, 1, 4, 4);
        dynamic_cast<TextFrameObj&>(*m.basket.at(1)->objects.texts().at(0)).font.name = name;
        CutInfo& ending = *m.basket.at(3);
        ending.endings.at(0)->titleFont.name = name;
        ending.endings.at(1)->contentFont.name = name;
        const std::vector<FontNameCut> cut = FontNamesCut(m);

        EditModel back;
        ASSERT_TRUE(readBytes(saved(m), back).ok);
        const std::string subtitleBack =
            dynamic_cast<TextFrameObj&>(*back.basket.at(1)->objects.texts().at(0)).font.name;
        const std::vector<std::string> readBack = {subtitleBack, back.basket.at(3)->endings.at(0)->titleFont.name,
                                                   back.basket.at(3)->endings.at(1)->contentFont.name};
        if (readBack[0] == name) {
            EXPECT_TRUE(cut.empty());
            EXPECT_EQ(readBack[1], name);
            EXPECT_EQ(readBack[2], name);
            continue;
        }
        ++named;
        ASSERT_EQ(cut.size(), 3u);
        const QString places[] = {QStringLiteral("2번째 컷, 자막 1의 글꼴"),
                                  QStringLiteral("4번째 컷, 엔딩 1의 제목 글꼴"),
                                  QStringLiteral("4번째 컷, 엔딩 2의 내용 글꼴")};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(cut[i].place, places[i]);
            EXPECT_EQ(cut[i].name, name);
            EXPECT_EQ(cut[i].kept, readBack[i]);
        }
    }
    EXPECT_GE(named, 2);
}
