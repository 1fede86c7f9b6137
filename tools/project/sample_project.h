// A sample edit with every cut kind and every object kind, for the project
// file's tests, its fuzz seeds and its benchmark.  Header only: each user
// links the editor library anyway.
#pragma once

#include "editor/model/edit_model.h"
#include "engine/cut_info.h"
#include "engine/logo.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_bmp.h"
#include "engine/objects/obj_filter.h"
#include "engine/objects/obj_text.h"

#include <memory>
#include <string>

namespace zib::sample {

inline Bitmap32 pattern(int w, int h, int seed, bool alpha = false)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y,
                       color32((x * 7 + seed * 31) & 0xFF, (y * 5 + seed * 17) & 0xFF, (x * y + seed) & 0xFF,
                               alpha ? (x * 16 + y * 4 + seed) & 0xFF : 255));
    return b;
}

// One object of each kind on a cut, `round` varying the values.
inline void addObjects(CutInfo& cut, int round, int pictureSide)
{
    const int64_t s = 10'000'000;
    auto t = std::make_unique<TextFrameObj>();
    t->start = cut.start + round * s;
    t->duration = 2 * s;
    t->appearKind = 3;
    t->appearLength = s / 2;
    t->disappearKind = 1;
    t->disappearLength = s / 4;
    t->text = "자막 " + std::to_string(round) + "\r\n두 번째 줄";
    t->font.name = "굴림";
    t->font.height = -16;
    t->font.style = fsBold;
    t->font.color = 0x0000FFFF;
    t->rect = {10, 200 + round, 310, 240 + round};
    cut.objects.AddText(std::move(t));

    auto b = std::make_unique<BalloonFrameObj>();
    b->start = cut.start;
    b->duration = 3 * s;
    b->contentPath = "/no/such/balloon-" + std::to_string(round) + ".ztxt";
    b->rect = {20, 20, 220, 120};
    // As every Prepare leaves it (also without a content file): the text
    // rectangle is the source of the mapping.
    b->sourceTextRect = {10, 10, 180, 80};
    b->textRect = b->sourceTextRect;
    b->fontName = "돋움";
    b->colour = 0x00112233;
    b->italic = round % 2 == 1;
    b->SetText("말풍선\r\nAB");
    cut.objects.AddBalloon(std::move(b));

    auto p = std::make_unique<BmpFrameObj>();
    p->start = cut.start + s;
    p->duration = s;
    p->picture = pattern(pictureSide, pictureSide, round, true);
    p->rect = {100, 50, 100 + pictureSide, 50 + pictureSide};
    cut.objects.AddObject(FrameObjList::Picture, std::move(p));

    auto f = std::make_unique<FrameFilterObj>();
    f->start = cut.start;
    f->duration = 4 * s;
    f->gray = true;
    f->mosaic = round % 2 == 0;
    f->mosaicSize = 4;
    f->rgnLocal = true;
    f->regionType = FrameFilterObj::RegionEllipse;
    f->region = {5, 6, 105, 86};
    cut.objects.AddObject(FrameObjList::Filter, std::move(f));
}

// An edit of `videoCuts` video cuts (each with objectRounds rounds of the
// four object kinds and a thumbnail of thumbW x thumbH), a cover first, a
// picture cut and an ending last; a logo with a text, a picture and a patch
// item; a border; three music files.
inline void fillEdit(EditModel& m, int videoCuts, int objectRounds, int thumbW, int thumbH)
{
    const int64_t s = 10'000'000;
    m.settings = {1, 1400, 640, 480, true};
    m.videoPaths = {"/home/user/동영상/여행.avi", "/home/user/clip two.wmv", "/tmp/x.mpg"};

    auto cover = std::make_unique<CutInfo>();
    cover->kind = CutKind::Cover;
    cover->end = 5 * s;
    cover->checked = true;
    cover->picture = pattern(64, 48, 1);
    m.basket.Append(std::move(cover));

    for (int i = 0; i < videoCuts; ++i) {
        auto v = std::make_unique<CutInfo>();
        v->kind = CutKind::Video;
        v->transitionEffect = i % 2 ? 14 : 3;
        v->transitionSeconds = 1 + i % 5;
        v->rotation = i % 5;
        v->flipHorizontal = i % 2 == 1;
        v->flipVertical = i % 3 == 1;
        v->start = (i + 1) * s;
        v->end = (i + 4) * s + 1234;
        v->sourceFile = m.videoPaths[size_t(i) % m.videoPaths.size()];
        v->checked = i % 4 != 3;
        v->picture = pattern(thumbW, thumbH, i + 2);
        for (int r = 0; r < objectRounds; ++r) addObjects(*v, r, 16);
        m.basket.Append(std::move(v));
    }

    auto picture = std::make_unique<CutInfo>();
    picture->kind = CutKind::Picture;
    picture->end = 3 * s;
    picture->checked = true;
    picture->picture = pattern(40, 30, 9);
    m.basket.Append(std::move(picture));

    auto ending = std::make_unique<CutInfo>();
    ending->kind = CutKind::Ending;
    ending->end = 10 * s;
    ending->transitionEffect = 1;
    ending->picture = pattern(64, 48, 5);
    for (int i = 0; i < 2; ++i) {
        auto e = std::make_unique<EndingObj>();
        e->title = i == 0 ? "감독" : "출연";
        e->content = "홍길동\r\n김철수";
        e->titleFont.name = "바탕";
        e->titleFont.style = fsBold;
        e->contentFont.style = fsItalic;
        ending->AddEnding(std::move(e));
    }
    m.basket.Append(std::move(ending));

    auto text = std::make_unique<TextLogo>();
    text->rect = {10, 10, 200, 40};
    text->text = "우리 채널\r\n";
    text->fontName = "굴림";
    text->colour = 0x00FF8000;
    text->bold = true;
    m.logo.Add(std::move(text));
    auto image = std::make_unique<ImageLogo>();
    image->rect = {500, 400, 600, 460};
    image->picture = pattern(20, 12, 3, true);
    m.logo.Add(std::move(image));
    auto patch = std::make_unique<ImageLogo>();
    patch->patch = true;
    patch->rect = {0, 0, 30, 30};
    patch->picture = Bitmap32(4, 4, color32(10, 20, 30));
    m.logo.Add(std::move(patch));

    m.border = pattern(32, 24, 7, true);
    m.musicFiles = {"/music/봄.mp3", "/music/b.wav", ""};
    m.musicVolume = 0.75f;
    m.clipVolume = 1.5f;
}

}  // namespace zib::sample
