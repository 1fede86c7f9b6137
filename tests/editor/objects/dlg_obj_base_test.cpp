// The object dialog base against the scripted playback: the cut list, the
// clip's span, time and pixel mapping, marker drags, zoom, the loop at the
// clip's end, span entry and reset, and composition of the shown frame.
#include "editor/objects/dlg_obj_base.h"

#include "av/zibav_fake.h"
#include "controls/image_button.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/modal.h"
#include "engine/objects/obj_text.h"
#include "tests/editor/objects/obj_dialog_support.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace zib {
namespace {

using namespace objtest;

// A base dialog that counts what the subclass hooks see.
class Probe : public DlgObjBase {
public:
    explicit Probe(std::unique_ptr<av::Playback> p) : DlgObjBase(nullptr, std::move(p)) {}
    void DrawPreview(int64_t time, Bitmap32& bitmap) override
    {
        drawn.push_back(time);
        bitmap.setPixel(0, 0, 0xFF123456);
    }
    void OpenCut(CutInfo* cut) override
    {
        DlgObjBase::OpenCut(cut);
        opened.push_back(cut);
    }
    std::vector<int64_t> drawn;
    std::vector<CutInfo*> opened;
};

struct ObjBaseRig {
    explicit ObjBaseRig(std::vector<std::unique_ptr<CutInfo>> c = {})
    {
        cuts = std::move(c);
        dlg = std::make_unique<Probe>(fakePlayback(&fake));
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
    }
    int left() const { return dlg->gauge()->x(); }
    int width() const { return dlg->gauge()->width(); }

    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<Probe> dlg;
};

std::vector<std::unique_ptr<CutInfo>> cutsOf(std::initializer_list<std::tuple<const char*, int64_t, int64_t>> list)
{
    std::vector<std::unique_ptr<CutInfo>> v;
    for (const auto& [f, s, e] : list)
        v.push_back(videoCut(f, s, e));
    return v;
}

TEST(DlgObjBase, TakesTheVideoCutsOfTheBasket)
{
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut());
    cuts.push_back(videoCut("a", 0, 10 * kSecond));
    cuts.push_back(pictureCut());
    cuts.push_back(videoCut("b", kSecond, 5 * kSecond));
    ObjBaseRig r(std::move(cuts));
    ASSERT_EQ(r.dlg->cuts().size(), 2u);
    EXPECT_EQ(r.dlg->cuts()[0], r.cuts[1].get());
    EXPECT_EQ(r.dlg->cuts()[1], r.cuts[3].get());
    EXPECT_EQ(r.dlg->cutIndex(), 0);
    r.dlg->FormShow();
    ASSERT_EQ(r.dlg->opened.size(), 1u);
    EXPECT_EQ(r.dlg->curCut(), r.cuts[1].get());
    // Stepping: next, next again stays at the last, previous.
    r.dlg->btnNextClick();
    r.dlg->btnNextClick();
    EXPECT_EQ(r.dlg->cutIndex(), 1);
    EXPECT_EQ(r.dlg->curCut(), r.cuts[3].get());
    EXPECT_EQ(r.fake->path(), "b");
    r.dlg->btnPrevClick();
    r.dlg->btnPrevClick();
    EXPECT_EQ(r.dlg->cutIndex(), 0);
    EXPECT_EQ(r.dlg->opened.size(), 5u);  // re-opened at either end
    // The first show happens once.
    r.dlg->FormShow();
    EXPECT_EQ(r.dlg->opened.size(), 5u);
}

TEST(DlgObjBase, ABasketWithoutVideoCuts)
{
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut());
    ObjBaseRig r(std::move(cuts));
    EXPECT_TRUE(r.dlg->cuts().empty());
    EXPECT_EQ(r.dlg->cutIndex(), -1);
    r.dlg->FormShow();
    r.dlg->btnNextClick();
    r.dlg->btnPrevClick();
    EXPECT_TRUE(r.dlg->opened.empty());
    EXPECT_FALSE(r.dlg->clipOpen());
    EXPECT_EQ(r.dlg->imgView()->bitmap(), Bitmap32(640, 480, 0));
}

TEST(DlgObjBase, FrameSizeAndScale)
{
    ObjBaseRig r;
    EXPECT_EQ(r.dlg->lblRes()->text(), "640 x 480");
    // Larger than the 450 x 300 view: it opens fitted.
    EXPECT_DOUBLE_EQ(r.dlg->fitScale(), std::min(450.0 / 640, 300.0 / 480));
    EXPECT_DOUBLE_EQ(r.dlg->imgView()->scale(), r.dlg->fitScale());
    EXPECT_EQ(r.dlg->previewBitmap().width(), 640);
    // Equal or smaller: at 1.0.
    r.dlg->SetVideoSize(320, 240);
    EXPECT_DOUBLE_EQ(r.dlg->imgView()->scale(), 1.0);
    EXPECT_EQ(r.dlg->lblRes()->text(), "320 x 240");
    EXPECT_EQ(r.dlg->imgView()->bitmap(), Bitmap32(320, 240, 0));
}

TEST(DlgObjBase, ZoomLimits)
{
    ObjBaseRig r;
    r.dlg->SetVideoSize(320, 240);
    const double in[] = {0.8, 0.6, 0.4, 0.2, 0.2};
    for (double s : in) {
        r.dlg->btnZoomInClick();
        EXPECT_NEAR(r.dlg->imgView()->scale(), s, 1e-6);
    }
    r.dlg->btnActualClick();
    EXPECT_DOUBLE_EQ(r.dlg->imgView()->scale(), 1.0);
    const double out[] = {1.2, 1.4, 1.6, 1.8, 2.0, 2.0};
    for (double s : out) {
        r.dlg->btnZoomOutClick();
        EXPECT_NEAR(r.dlg->imgView()->scale(), s, 1e-6);
    }
    r.dlg->btnFitClick();
    EXPECT_DOUBLE_EQ(r.dlg->imgView()->scale(), r.dlg->fitScale());
}

TEST(DlgObjBase, TheClipsSpanAndItsFirstFrame)
{
    struct Case {
        int64_t start, end, wantStart, wantEnd;
    };
    const Case cases[] = {
        {10 * kSecond, 20 * kSecond, 10 * kSecond, 20 * kSecond},
        {-1, -1, 0, 60 * kSecond},                                // the whole file
        {10 * kSecond, 90 * kSecond, 10 * kSecond, 60 * kSecond}, // an end beyond the file
        {70 * kSecond, 80 * kSecond, 60 * kSecond, 60 * kSecond}, // a cut wholly beyond it
    };
    for (const Case& c : cases) {
        ObjBaseRig r(cutsOf({{"a", c.start, c.end}}));
        r.dlg->FormShow();
        EXPECT_EQ(r.dlg->clipStart(), c.wantStart);
        EXPECT_EQ(r.dlg->clipEnd(), c.wantEnd);
        EXPECT_EQ(r.dlg->rangeStart(), c.wantStart);
        EXPECT_EQ(r.dlg->rangeEnd(), c.wantEnd);
        // Paused at the clip's start, its frame composed with the objects.
        EXPECT_FALSE(r.dlg->playing());
        EXPECT_FALSE(r.fake->playing());
        ASSERT_FALSE(r.fake->seeks.empty());
        EXPECT_EQ(r.fake->seeks.back().time, c.wantStart);
        ASSERT_FALSE(r.dlg->drawn.empty());
        EXPECT_EQ(r.dlg->drawn.back(), r.fake->frameTime());
        const Color32 colour = av::FakeClip::frameColour(r.fake->frameNumber());
        EXPECT_EQ(r.dlg->imgView()->bitmap().pixel(0, 0), 0xFF123456u);
        EXPECT_EQ(r.dlg->imgView()->bitmap().pixel(320, 240), colour);
    }
    // A clip that cannot be opened: no picture, a 0..0 gauge.
    ObjBaseRig r(cutsOf({{"missing", 0, 10 * kSecond}}));
    r.dlg->FormShow();
    EXPECT_FALSE(r.dlg->clipOpen());
    EXPECT_EQ(r.dlg->clipStart(), 0);
    EXPECT_EQ(r.dlg->clipEnd(), 0);
    EXPECT_TRUE(r.dlg->drawn.empty());
    EXPECT_EQ(r.dlg->opened.size(), 1u);
}

TEST(DlgObjBase, TimeAndPixelMapping)
{
    // A clip far into a long file (beyond 214.7 s, where milliseconds times
    // 10,000 leave 32 bits).
    ObjBaseRig r(cutsOf({{"long", 300 * kSecond, 400 * kSecond}}));
    r.dlg->FormShow();
    const int w = r.width(), l = r.left();
    ASSERT_EQ(w, 428);
    EXPECT_EQ(r.dlg->TimeToX(300 * kSecond), 0);
    EXPECT_EQ(r.dlg->TimeToX(400 * kSecond), w);
    EXPECT_EQ(r.dlg->TimeToX(350 * kSecond), w / 2);
    EXPECT_EQ(r.dlg->XToTime(l), 300 * kSecond);
    EXPECT_EQ(r.dlg->XToTime(l + w), 400 * kSecond);
    EXPECT_EQ(r.dlg->XToTime(l + 1), 300 * kSecond + int64_t(1'000'000'000 / 428.0));
    // Markers: the span's ends at the gauge's ends, hot spots at +3.
    EXPECT_EQ(r.dlg->imgLeftRange()->x() + 3, l);
    EXPECT_EQ(r.dlg->imgRightRange()->x() + 3, l + w);
    EXPECT_EQ(r.dlg->imgProgress()->x(), r.dlg->imgLeftRange()->x());

    // A clip of no length maps everything to its start and never divides.
    ObjBaseRig z(cutsOf({{"a", 5 * kSecond, 5 * kSecond}}));
    z.dlg->FormShow();
    EXPECT_EQ(z.dlg->TimeToX(7 * kSecond), 0);
    EXPECT_EQ(z.dlg->XToTime(z.left() + 100), 5 * kSecond);
}

TEST(DlgObjBase, MarkerDragsTheirLimitsAndTheCurrentObject)
{
    ObjBaseRig r(cutsOf({{"a", 0, 60 * kSecond}}));
    r.dlg->FormShow();
    QLabel* start = r.dlg->imgLeftRange();
    QLabel* end = r.dlg->imgRightRange();
    const int l = r.left(), w = r.width();

    // Without a current object only the markers and the span move.
    dragMarker(end, l + 200);
    EXPECT_EQ(end->x() + 3, l + 200);
    EXPECT_EQ(r.dlg->rangeEnd(), r.dlg->XToTime(l + 200));
    dragMarker(start, l + 300);  // held at the end marker's hot spot
    EXPECT_EQ(start->x() + 3, l + 200);
    dragMarker(start, l + 50);
    dragMarker(end, l + 10);     // held at the start marker's hot spot
    EXPECT_EQ(end->x() + 3, l + 50);
    dragMarker(end, l + w + 100);
    EXPECT_EQ(end->x() + 3, l + w);
    dragMarker(start, l - 40);
    EXPECT_EQ(start->x() + 3, l);
    EXPECT_EQ(r.dlg->dragTag(), 0);

    // With a current object the release writes its span.
    TextFrameObj obj;
    obj.start = 10 * kSecond;
    obj.duration = 5 * kSecond;
    r.dlg->SelectObject(&obj);
    EXPECT_EQ(start->x() + 3, l + r.dlg->TimeToX(10 * kSecond));
    EXPECT_EQ(end->x() + 3, l + r.dlg->TimeToX(15 * kSecond));
    dragMarker(end, l + 214);
    EXPECT_EQ(obj.start, 10 * kSecond);
    EXPECT_EQ(obj.duration, r.dlg->XToTime(l + 214) - 10 * kSecond);
    // The reset shows the whole clip and leaves the object alone.
    const int64_t before = obj.duration;
    r.dlg->btnInitClick();
    EXPECT_EQ(r.dlg->rangeStart(), 0);
    EXPECT_EQ(r.dlg->rangeEnd(), 60 * kSecond);
    EXPECT_EQ(obj.duration, before);
    // No current object: the span markers hide and nothing is written.
    r.dlg->SelectObject(nullptr);
    EXPECT_FALSE(start->isVisibleTo(r.dlg->body()));
    dragMarker(r.dlg->imgProgress(), l + 100);
    EXPECT_EQ(obj.duration, before);
    // The play marker's release seeks there, paused.
    EXPECT_EQ(r.fake->seeks.back().time, r.dlg->XToTime(l + 100));
    EXPECT_EQ(r.fake->seeks.back().mode, av::SeekMode::Exact);
    EXPECT_FALSE(r.fake->playing());
}

TEST(DlgObjBase, AnObjectOutsideTheClipShowsItsSpanInsideIt)
{
    ObjBaseRig r(cutsOf({{"a", 20 * kSecond, 40 * kSecond}}));
    r.dlg->FormShow();
    TextFrameObj obj;
    obj.start = 5 * kSecond;
    obj.duration = 50 * kSecond;
    r.dlg->SelectObject(&obj);
    EXPECT_EQ(r.dlg->rangeStart(), 20 * kSecond);
    EXPECT_EQ(r.dlg->rangeEnd(), 40 * kSecond);
    EXPECT_EQ(r.dlg->imgLeftRange()->x() + 3, r.left());
    // Its times change only when the user moves the span.
    EXPECT_EQ(obj.start, 5 * kSecond);
}

TEST(DlgObjBase, PlayingToTheClipsEndShowsItsStartPaused)
{
    ObjBaseRig r(cutsOf({{"a", 10 * kSecond, 20 * kSecond}}));
    r.dlg->FormShow();
    r.dlg->PlayPreview();
    EXPECT_TRUE(r.dlg->playing());
    EXPECT_TRUE(r.dlg->positionTimer().isActive());
    r.fake->clock().advance(5 * kSecond);
    r.fake->pump();
    r.dlg->TimerTimer();
    EXPECT_TRUE(r.dlg->playing());
    EXPECT_EQ(r.dlg->imgProgress()->x(), r.left() + r.dlg->TimeToX(r.fake->position()) - 3);
    r.fake->clock().advance(6 * kSecond);
    r.fake->pump();
    r.dlg->TimerTimer();
    EXPECT_FALSE(r.dlg->playing());
    EXPECT_FALSE(r.fake->playing());
    EXPECT_EQ(r.fake->seeks.back().time, 10 * kSecond);
    EXPECT_EQ(r.dlg->imgProgress()->x(), r.left() - 3);
    // Playing again from there.
    r.dlg->btnPlayClick();
    EXPECT_TRUE(r.fake->playing());
}

TEST(DlgObjBase, FramesPastTheClipsEndAreNotComposed)
{
    ObjBaseRig r(cutsOf({{"a", 10 * kSecond, 11 * kSecond}}));
    r.dlg->FormShow();
    r.dlg->PlayPreview();
    const size_t drawn = r.dlg->drawn.size();
    r.fake->clock().advance(2 * kSecond);
    r.fake->pump();  // a frame past the end
    EXPECT_EQ(r.dlg->drawn.size(), drawn);
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.dlg->playing());
    EXPECT_EQ(r.fake->seeks.back().time, 10 * kSecond);
    EXPECT_EQ(r.dlg->drawn.back(), r.fake->frameTime());
}

TEST(DlgObjBase, ExactSpanEntry)
{
    ObjBaseRig r(cutsOf({{"a", 10 * kSecond, 40 * kSecond}}));
    r.dlg->FormShow();
    TextFrameObj obj;
    obj.start = 12 * kSecond;
    obj.duration = 3 * kSecond;
    r.dlg->SelectObject(&obj);
    {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& t = dynamic_cast<DlgTimeRange&>(d);
            EXPECT_EQ(t.lowerBound(), 10 * kSecond);
            EXPECT_EQ(t.upperBound(), 40 * kSecond);
            // Relative to the clip's start.
            EXPECT_EQ(t.findChild<QLineEdit*>("edtSTm2")->text(), "2");
            t.findChild<QLineEdit*>("edtETm2")->setText("20");
            t.btnOkClick();
            return t.result();
        });
        r.dlg->btnCutHandClick();
        EXPECT_EQ(answer.shown(), 1);
    }
    EXPECT_EQ(obj.start, 12 * kSecond);
    EXPECT_EQ(obj.duration, 18 * kSecond);
    EXPECT_EQ(r.dlg->rangeEnd(), 30 * kSecond);
    EXPECT_EQ(r.dlg->imgRightRange()->x() + 3, r.left() + r.dlg->TimeToX(30 * kSecond));
    // Cancelling changes nothing.
    ScopedModalAnswer cancel([](QDialog&) { return 0; });
    r.dlg->btnCutHandClick();
    EXPECT_EQ(obj.duration, 18 * kSecond);
}

}  // namespace
}  // namespace zib
