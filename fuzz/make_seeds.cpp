// Writes the seed inputs of the record and stream-field fuzzers:
//   OUT/fuzz_model_records/   valid records of every kind the fuzzer reads,
//                             each behind its selector byte
//   OUT/fuzz_stream_readers/  stream strings, stream fonts, bitmap streams
//                             and bitmap files of every depth
// Usage: make_seeds OUT
#include "engine/cut_info.h"
#include "engine/objects/frame_obj.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"
#include "engine/util_common.h"
#include "platform/bmp.h"
#include "platform/stream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zib;
using Bytes = std::vector<uint8_t>;

// Saves one object into a fresh memory stream and returns that stream's bytes. Each call starts
// from an empty stream, so the bytes hold only that object.
template <typename T>
Bytes saved(const T& obj)
{
    MemoryStream s;
    obj.SaveToStream(s);
    return s.data();
}

// Writes one seed file and replaces any file of that name. The selector byte goes first unless
// withSelector is false, then the body. The result is the stream's state after both writes, so a
// failed open or write gives false.
bool writeSeed(const std::filesystem::path& dir, const std::string& name, uint8_t selector, const Bytes& body,
               bool withSelector = true)
{
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    // The stream-reader seeds pass false here and pass selector 0, which is then never written.
    if (withSelector)
        f.put(char(selector));
    f.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    return bool(f);
}

// Builds a font from these four fields; any other field keeps what a default-constructed Font
// holds.
Font font(const char* face, int32_t height, uint32_t style, uint32_t colour)
{
    Font f;
    f.name = face;
    f.height = height;
    f.style = style;
    f.color = colour;
    return f;
}

// The two fonts differ in the sign of their height and combine style flags, so both forms reach
// the saved record.
std::unique_ptr<EndingObj> ending()
{
    auto e = std::make_unique<EndingObj>();
    e->title = "감독";
    e->content = "Kim\r\nLee";
    e->titleFont = font("굴림", 20, fsBold, 0x00FFFF);
    e->contentFont = font("Arial", -14, fsItalic | fsUnderline, 0xFFFFFF);
    return e;
}

std::unique_ptr<BmpFrameObj> picture()
{
    auto p = std::make_unique<BmpFrameObj>();
    p->picture = Bitmap32(3, 2, color32(4, 5, 6, 128));
    p->rect = {10, 20, 74, 84};
    p->start = 5'000'000;
    p->duration = 20'000'000;
    p->appearKind = 2;
    p->appearLength = 5'000'000;
    return p;
}

std::unique_ptr<TextFrameObj> text()
{
    auto t = std::make_unique<TextFrameObj>();
    t->text = "자막 첫 줄\r\nsecond line";
    t->font = font("굴림", -12, fsBold, 0x0000FF);
    t->rect = {20, 400, 620, 460};
    t->duration = 30'000'000;
    t->disappearKind = 4;
    return t;
}

std::unique_ptr<BalloonFrameObj> balloon()
{
    auto b = std::make_unique<BalloonFrameObj>();
    b->contentPath = "no-such-balloon.ztxt";  // nothing to prepare
    b->rect = {0, 0, 400, 200};
    b->textRect = {20, 10, 180, 70};
    b->sourceTextRect = {20, 10, 180, 70};
    b->fontName = "굴림";
    b->SetText("AB\r\nABCD");
    return b;
}

// The region flag is the only thing that differs between calls. fillObjects asks for both values,
// so the filter list holds a local and a non-local region.
std::unique_ptr<FrameFilterObj> filter(bool region)
{
    auto f = std::make_unique<FrameFilterObj>();
    f->brightness = 20;
    f->gamma = 150;
    f->mosaic = true;
    f->mosaicSize = 4;
    f->tile = true;
    f->tileSize = 3;
    f->rgnLocal = region;
    f->regionType = 1;
    f->region = {10, 10, 90, 60};
    return f;
}

// Every object list gets at least one entry: text and balloon through their own adders, and the
// picture and both filters through AddObject with their list kind.
void fillObjects(FrameObjs& o)
{
    o.AddText(text());
    o.AddBalloon(balloon());
    o.AddObject(FrameObjList::Picture, picture());
    o.AddObject(FrameObjList::Filter, filter(false));
    o.AddObject(FrameObjList::Filter, filter(true));
}

// Only non-video cuts get a picture, only ending cuts get endings (two, so the list holds more
// than one), and only video cuts get object lists.
std::unique_ptr<CutInfo> cut(CutKind kind)
{
    auto c = std::make_unique<CutInfo>();
    c->kind = kind;
    c->sourceFile = "clip.avi";
    c->start = 10'000'000;
    c->end = 40'000'000;
    c->transitionEffect = 5;
    c->transitionSeconds = 1;
    c->rotation = 3;
    c->flipHorizontal = true;
    if (kind != CutKind::Video)
        c->picture = Bitmap32(4, 3, color32(200, 100, 50));
    if (kind == CutKind::Ending) {
        c->AddEnding(ending());
        c->AddEnding(ending());
    }
    if (kind == CutKind::Video)
        fillObjects(c->objects);
    return c;
}

bool modelSeeds(const std::filesystem::path& dir)
{
    // The results are collected with &=, so every seed is attempted even after one fails, and the
    // result is false if any write failed.
    bool ok = true;
    ok &= writeSeed(dir, "ending", 0, saved(*ending()));
    ok &= writeSeed(dir, "picture-object", 1, saved(*picture()));
    ok &= writeSeed(dir, "balloon-object", 6, saved(*balloon()));
    FrameObjs lists;
    fillObjects(lists);
    // The same list bytes go out under selectors 2 and 3, with the file names marking 1000 and
    // 1010; an empty FrameObjs is written under 3 only.
    ok &= writeSeed(dir, "object-lists-1000", 2, saved(lists));
    ok &= writeSeed(dir, "object-lists-1010", 3, saved(lists));
    ok &= writeSeed(dir, "object-lists-empty", 3, saved(FrameObjs()));
    const std::pair<const char*, CutKind> kinds[] = {
        {"video", CutKind::Video}, {"picture", CutKind::Picture}, {"cover", CutKind::Cover}, {"ending", CutKind::Ending}};
    // Each of the four cut kinds is saved once, and the same bytes are written under both
    // selectors 4 and 5.
    for (const auto& [name, kind] : kinds) {
        const Bytes c = saved(*cut(kind));
        ok &= writeSeed(dir, std::string("cut-") + name + "-1000", 4, c);
        ok &= writeSeed(dir, std::string("cut-") + name + "-1010", 5, c);
    }
    // Damage of the built-in valid record: a length and a few patches.
    ok &= writeSeed(dir, "damaged-cut", 7, {0x40, 0x01, 0x10, 0x00, 0xFF, 0x80, 0x00, 0x7F});
    ok &= writeSeed(dir, "damaged-lists", 8, {0xFF, 0xFF, 0x04, 0x00, 0x02, 0x20, 0x00, 0xFF});
    return ok;
}

bool streamSeeds(const std::filesystem::path& dir)
{
    bool ok = true;
    MemoryStream strings;
    for (const char* t : {"", "abc", "굴림", "자막\r\n두 줄"})
        WriteStreamString(strings, t);
    // The pair that glibc's table lacks (its decoder takes it and fails at
    // the byte after it), and bytes that begin no character of the code
    // page, which a text keeps: pairs the page leaves undefined before a
    // syllable and with a letter for their trail byte, a lead byte before a
    // letter, undefined bytes.
    for (const std::string ansi :
         {"x\xA2\xE8y", "x\xC9\xA1\xB0\xA1y", "\xC9" "A\xFE\xFE", "\xB1" "a\xC7\xD1", "\x80\xFF"}) {
        // These strings are written by hand as a 32-bit length followed by the raw bytes, so
        // exactly these bytes reach the stream.
        strings.writeI32(int32_t(ansi.size()));
        strings.write(ansi.data(), ansi.size());
    }
    // All nine strings sit back to back in a single seed file, with no selector byte.
    ok &= writeSeed(dir, "stream-strings", 0, strings.data(), false);

    MemoryStream fonts;
    WriteStreamFont(fonts, font("굴림", -13, fsBold | fsItalic, 0x336699));
    // The colour sets its top byte, which the first font's colour leaves zero.
    WriteStreamFont(fonts, font("Arial", 20, fsStrikeOut | fsUnderline, 0xFF00000F));
    ok &= writeSeed(dir, "stream-fonts", 0, fonts.data(), false);

    // Every pixel gets its own values from x and y. For example, x 4, y 2 gives color32(200, 160,
    // 95, 55), and every channel stays within 0 to 255.
    Bitmap32 pic(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pic.setPixel(x, y, color32(x * 50, y * 80, 255 - x * 40, 255 - y * 100));
    MemoryStream bitmapStream;
    writeBitmapStream(bitmapStream, pic);
    ok &= writeSeed(dir, "bitmap-stream", 0, bitmapStream.data(), false);
    // The same picture goes out as both a 32-bit and a 24-bit bitmap file.
    ok &= writeSeed(dir, "bitmap-file-32", 0, encodeBmp32(pic), false);
    ok &= writeSeed(dir, "bitmap-file-24", 0, encodeBmp24(pic), false);
    // Inputs of the synthesised bitmap file: six header bytes (info size,
    // width, height, depth and compression, colours used, offset), then
    // masks, colour table and rows.
    for (uint8_t depth = 0; depth < 8; ++depth) {
        // The first byte cycles 0 to 3 twice over the eight depths. Depth 5 gives the header {1,
        // 7, 5, 5, 4, 0}.
        Bytes b = {uint8_t(depth & 3), 7, 5, depth, 4, 0};
        // The 200 filler bytes are i * 37 + depth kept to their low byte; for depth 5, i = 7 gives
        // 264, which is stored as 8.
        for (int i = 0; i < 200; ++i)
            b.push_back(uint8_t(i * 37 + depth));
        ok &= writeSeed(dir, "synth-bitmap-" + std::to_string(depth), 0, b, false);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Any argument count other than exactly one folder exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    const std::filesystem::path models = out / "fuzz_model_records", streams = out / "fuzz_stream_readers";
    std::error_code ec;
    // A failure is kept in ec and not checked, so a folder that cannot be made shows up later as a
    // failed seed write.
    std::filesystem::create_directories(models, ec);
    std::filesystem::create_directories(streams, ec);
    // Because of &&, the stream seeds are not written at all once any model seed has failed. The
    // exit code is then 1.
    bool ok = modelSeeds(models) && streamSeeds(streams);
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds into %s\n", argv[1]);
    return ok ? 0 : 1;
}
