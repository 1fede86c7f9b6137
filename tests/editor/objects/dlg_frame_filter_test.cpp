// The filter dialog: its list and numbering, the controls-to-fields mapping
// both ways with the value labels, the centred region, the span markers, and
// switching cuts.
#include "editor/objects/dlg_frame_filter.h"

#include "av/zibav_fake.h"
#include "engine/layers/region_layer.h"
#include "engine/objects/obj_filter.h"
#include "tests/editor/objects/obj_dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

namespace zib {
namespace {

using namespace objtest;

struct FilterRig {
    // Builds two video cuts, cut 0 on `file` with the given span and cut 1 on "b" from 0 to 10 s,
    // then a shown dialog on them; the defaults give cut 0 a 10 s to 40 s span, and -1 for both
    // ends stands for the whole file.
    explicit FilterRig(int64_t start = 10 * kSecond, int64_t end = 40 * kSecond, const char* file = "a")
    {
        cuts.push_back(videoCut(file, start, end));
        cuts.push_back(videoCut("b", 0, 10 * kSecond));
        // fakePlayback receives &fake so each test can later reach the scripted playback through
        // `fake` to read seeks, frame numbers and play state.
        dlg = std::make_unique<DlgFrameFilter>(nullptr, fakePlayback(&fake));
        // The frame size is set before the cuts, since a new filter's default region is centred on
        // this 640 x 480 frame.
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        // Showing the dialog opens cut 0, which the later expectations on rangeStart, rangeEnd and
        // the tip panel rely on.
        dlg->show();
    }
    template <class T>
    T* child(const char* name) const
    {
        // Looks up a child by object name; callers dereference the result directly, so every name
        // a test uses must exist in the dialog.
        return dlg->findChild<T*>(name);
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    FrameFilterObj* filter(size_t i, size_t cut = 0) const
    {
        // The cast takes every entry of the cut's filter list as a FrameFilterObj; `cut` defaults
        // to 0, the cut open after construction.
        return static_cast<FrameFilterObj*>(cuts[cut]->objects.filters().at(i).get());
    }
    QStringList lines() const
    {
        QStringList l;
        // Collects the list's rows top to bottom, so comparisons also check order and numbering.
        for (int i = 0; i < dlg->lbFilterList()->count(); ++i)
            l << dlg->lbFilterList()->item(i)->text();
        return l;
    }

    // Members are destroyed in reverse order, so `dlg` goes before `cuts` and never outlives the
    // CutInfo pointers it was given.
    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgFrameFilter> dlg;
};

TEST(DlgFrameFilter, AddingTheFirstFilter)
{
    FilterRig r;
    // With no filter the tip panel shows and the play button is hidden.
    EXPECT_TRUE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    EXPECT_FALSE(r.dlg->btnPlay()->isVisibleTo(r.dlg->body()));
    // Before any filter the labels show their scroll bars.
    EXPECT_EQ(r.label("lblGamma"), "1.00");  // the scroll bar's own default is shown
    r.dlg->btnAddFilterClick();
    ASSERT_EQ(r.cuts[0]->objects.filters().size(), 1u);
    EXPECT_FALSE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    // Rows carry a number starting at 1 while selFilter counts from 0.
    EXPECT_EQ(r.lines(), QStringList{QString::fromUtf8("편집효과 1")});
    EXPECT_EQ(r.dlg->lbFilterList()->currentRow(), 0);
    EXPECT_EQ(r.dlg->selFilter(), 0);
    EXPECT_EQ(r.label("lblGamma"), "1.00");
    EXPECT_EQ(r.label("lblTileSize"), "4");
    EXPECT_EQ(r.label("lblBin"), "100");
    EXPECT_EQ(r.label("lblMosaicSize"), "5");
    EXPECT_EQ(r.label("lblNoiseSize"), "128");
    EXPECT_EQ(r.label("lblBrightness"), "0");
    // The region layer stays hidden because a new filter starts with the full-frame region.
    EXPECT_FALSE(r.dlg->regionLayer()->visible());
    // The whole cut, a 100 x 100 region in the frame's middle.
    const FrameFilterObj* f = r.filter(0);
    EXPECT_EQ(f->start, 10 * kSecond);
    EXPECT_EQ(f->duration, 30 * kSecond);
    // Worked example: a 100 x 100 box centred on 640 x 480 starts at (640-100)/2 = 270 and
    // (480-100)/2 = 190, giving {270, 190, 370, 290}.
    EXPECT_EQ(f->region, (IntRect{270, 190, 370, 290}));
    EXPECT_EQ(r.dlg->curObject(), f);
    // The span markers take the new filter's span, here the cut's 10 s to 40 s.
    EXPECT_EQ(r.dlg->rangeStart(), 10 * kSecond);
    EXPECT_EQ(r.dlg->rangeEnd(), 40 * kSecond);
}

TEST(DlgFrameFilter, AFilterOnACutOfTheWholeFileSpansTheFile)
{
    // The fake file "a" is 60 s long, so a whole-file cut gives start 0 and duration 60 s.
    FilterRig r(-1, -1);
    r.dlg->btnAddFilterClick();
    EXPECT_EQ(r.filter(0)->start, 0);
    EXPECT_EQ(r.filter(0)->duration, 60 * kSecond);
}

TEST(DlgFrameFilter, ControlsAndFieldsBothWays)
{
    FilterRig r;
    r.dlg->btnAddFilterClick();
    struct Case {
        const char* control;
        std::function<void(FilterRig&)> set;
        std::function<bool(const FrameFilterObj&)> stored;
        const char* label;
        const char* labelText;
    };
    auto bar = [](const char* name, int v) { return [name, v](FilterRig& r) { r.child<QScrollBar>(name)->setValue(v); }; };
    auto box = [](const char* name) { return [name](FilterRig& r) { r.child<QCheckBox>(name)->setChecked(true); }; };
    // Each case changes one control and checks the stored field and, for scroll bars, the label;
    // gamma 250 reads "2.50" and tile size 3 reads "9", so a label is not always the raw bar
    // value.
    const Case cases[] = {
        {"sbBrightness", bar("sbBrightness", -40), [](auto& f) { return f.brightness == -40; }, "lblBrightness", "-40"},
        {"sbContrast", bar("sbContrast", 55), [](auto& f) { return f.contrast == 55; }, "lblContrast", "55"},
        {"sbGamma", bar("sbGamma", 250), [](auto& f) { return f.gamma == 250; }, "lblGamma", "2.50"},
        {"sbMosaicSize", bar("sbMosaicSize", 9), [](auto& f) { return f.mosaicSize == 9; }, "lblMosaicSize", "9"},
        {"sbTileSize", bar("sbTileSize", 3), [](auto& f) { return f.tileSize == 3; }, "lblTileSize", "9"},
        {"sbNoiseSize", bar("sbNoiseSize", 700), [](auto& f) { return f.noiseSize == 700; }, "lblNoiseSize", "700"},
        {"sbBin", bar("sbBin", 200), [](auto& f) { return f.binThreshold == 200; }, "lblBin", "200"},
        {"chkAutoContrast", box("chkAutoContrast"), [](auto& f) { return f.autoContrast; }, nullptr, nullptr},
        {"chkMosaic", box("chkMosaic"), [](auto& f) { return f.mosaic; }, nullptr, nullptr},
        {"chkGray", box("chkGray"), [](auto& f) { return f.gray; }, nullptr, nullptr},
        {"chkTile", box("chkTile"), [](auto& f) { return f.tile; }, nullptr, nullptr},
        {"chkKuwahara", box("chkKuwahara"), [](auto& f) { return f.kuwahara; }, nullptr, nullptr},
        {"chkNoise", box("chkNoise"), [](auto& f) { return f.noise; }, nullptr, nullptr},
        {"chkBlueTone", box("chkBlueTone"), [](auto& f) { return f.blueTone; }, nullptr, nullptr},
        {"chkSepiaTone", box("chkSepiaTone"), [](auto& f) { return f.sepiaTone; }, nullptr, nullptr},
        {"chkSpray", box("chkSpray"), [](auto& f) { return f.spray; }, nullptr, nullptr},
        {"chkBin", box("chkBin"), [](auto& f) { return f.bin; }, nullptr, nullptr},
        {"chkRgnLocal", [](FilterRig& r) { r.child<QRadioButton>("chkRgnLocal")->setChecked(true); },
         [](auto& f) { return f.rgnLocal; }, nullptr, nullptr},
        {"cbRegionType", [](FilterRig& r) { r.child<QComboBox>("cbRegionType")->setCurrentIndex(1); },
         [](auto& f) { return f.regionType == FrameFilterObj::RegionEllipse; }, nullptr, nullptr},
    };
    // The cases run in order on the same filter, so each later case sees all earlier settings
    // still in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.set(r);
        EXPECT_TRUE(c.stored(*r.filter(0)));
        if (c.label) {
            EXPECT_EQ(r.label(c.label), QString::fromUtf8(c.labelText));
        }
    }
    // And back: a second filter shows its defaults, the first its settings.
    r.dlg->btnAddFilterClick();
    EXPECT_EQ(r.child<QScrollBar>("sbBrightness")->value(), 0);
    EXPECT_FALSE(r.child<QCheckBox>("chkGray")->isChecked());
    EXPECT_TRUE(r.child<QRadioButton>("chkRgnFull")->isChecked());
    EXPECT_FALSE(r.child<QComboBox>("cbRegionType")->isEnabled());
    EXPECT_EQ(r.label("lblTileSize"), "4");
    // Selecting row 0 reloads every control, label and the region layer from filter 0.
    r.dlg->lbFilterList()->setCurrentRow(0);
    EXPECT_EQ(r.dlg->selFilter(), 0);
    EXPECT_EQ(r.child<QScrollBar>("sbBrightness")->value(), -40);
    EXPECT_EQ(r.child<QScrollBar>("sbGamma")->value(), 250);
    EXPECT_EQ(r.child<QScrollBar>("sbTileSize")->value(), 3);
    EXPECT_TRUE(r.child<QCheckBox>("chkSpray")->isChecked());
    EXPECT_TRUE(r.child<QRadioButton>("chkRgnLocal")->isChecked());
    EXPECT_EQ(r.child<QComboBox>("cbRegionType")->currentIndex(), 1);
    EXPECT_TRUE(r.child<QComboBox>("cbRegionType")->isEnabled());
    EXPECT_EQ(r.label("lblGamma"), "2.50");
    EXPECT_EQ(r.label("lblTileSize"), "9");
    EXPECT_TRUE(r.dlg->regionLayer()->visible());
    EXPECT_EQ(r.dlg->regionLayer()->regionType(), RegionLayer::Ellipse);
    // Nothing of the first went into the second.
    EXPECT_EQ(r.filter(1)->brightness, 0);
    EXPECT_FALSE(r.filter(1)->spray);
}

TEST(DlgFrameFilter, FiltersApplyInListOrderToThePreview)
{
    FilterRig r;
    r.dlg->btnAddFilterClick();
    r.child<QCheckBox>("chkGray")->setChecked(true);
    r.dlg->btnAddFilterClick();
    r.child<QCheckBox>("chkBin")->setChecked(true);
    ASSERT_TRUE(r.filter(0)->gray);
    ASSERT_TRUE(r.filter(1)->bin);
    // The frame composed by hand: the clip's frame, then both filters.
    Bitmap32 want(640, 480, av::FakeClip::frameColour(r.fake->frameNumber()));
    r.filter(0)->Apply(want);
    r.filter(1)->Apply(want);
    EXPECT_EQ(r.dlg->previewBitmap(), want);
}

TEST(DlgFrameFilter, TheLocalRegion)
{
    FilterRig r;
    r.dlg->btnAddFilterClick();
    r.child<QCheckBox>("chkGray")->setChecked(true);
    // Only a local region shows the region layer and enables the shape combo.
    r.child<QRadioButton>("chkRgnLocal")->setChecked(true);
    EXPECT_TRUE(r.dlg->regionLayer()->visible());
    EXPECT_TRUE(r.child<QComboBox>("cbRegionType")->isEnabled());
    EXPECT_EQ(r.dlg->regionOfLayer(), (IntRect{270, 190, 370, 290}));
    // Outside the region the frame keeps its colour.
    const Color32 plain = av::FakeClip::frameColour(r.fake->frameNumber());
    // (100, 100) lies outside the 270..370 by 190..290 region, (320, 240) inside it.
    EXPECT_EQ(r.dlg->previewBitmap().pixel(100, 100), plain);
    EXPECT_NE(r.dlg->previewBitmap().pixel(320, 240), plain);
    // Dragging the region moves the filtered area; the region stored is
    // where the drag ended.
    ImageView* view = r.dlg->imgView();
    // Worked example: a drag from the centre (320, 240) to (120, 140) shifts the box by (-200,
    // -100), so left 270 becomes 70 and top 190 becomes 90; the tolerance of 2 covers rounding in
    // the control-to-picture mapping.
    const QPoint from = view->pictureToControl({320, 240}).toPoint();
    const QPoint to = view->pictureToControl({120, 140}).toPoint();
    mouse(view->viewport(), QEvent::MouseButtonPress, from);
    mouse(view->viewport(), QEvent::MouseMove, to);
    mouse(view->viewport(), QEvent::MouseButtonRelease, to);
    const IntRect moved = r.filter(0)->region;
    EXPECT_EQ(moved, r.dlg->regionOfLayer());
    EXPECT_EQ(moved.width(), 100);
    EXPECT_NEAR(moved.left, 70, 2);
    EXPECT_NEAR(moved.top, 90, 2);
    // The filtered area follows the region: the new spot changes colour, the old centre returns to
    // the plain frame colour.
    EXPECT_NE(r.dlg->previewBitmap().pixel(120, 140), plain);
    EXPECT_EQ(r.dlg->previewBitmap().pixel(320, 240), plain);
}

TEST(DlgFrameFilter, DeletingRenumbersAndKeepsTheOthersSettings)
{
    FilterRig r;
    // Each add selects the new filter, so the brightness set right after it goes to that filter,
    // giving 10, 20 and 30.
    for (int i = 0; i < 3; ++i) {
        r.dlg->btnAddFilterClick();
        r.child<QScrollBar>("sbBrightness")->setValue(10 * (i + 1));
    }
    r.dlg->lbFilterList()->setCurrentRow(0);
    // Deleting row 0 leaves 20 and 30, renumbered 1 and 2, with the selection on row 1 and its
    // controls loaded.
    r.dlg->btnDelFilterClick();
    ASSERT_EQ(r.cuts[0]->objects.filters().size(), 2u);
    EXPECT_EQ(r.lines(), (QStringList{QString::fromUtf8("편집효과 1"), QString::fromUtf8("편집효과 2")}));
    EXPECT_EQ(r.filter(0)->brightness, 20);
    EXPECT_EQ(r.filter(1)->brightness, 30);
    EXPECT_EQ(r.dlg->lbFilterList()->currentRow(), 1);
    EXPECT_EQ(r.dlg->selFilter(), 1);
    EXPECT_EQ(r.child<QScrollBar>("sbBrightness")->value(), 30);
    // Deleting the rest leaves the tip and nothing selected.
    r.dlg->btnDelFilterClick();
    r.dlg->btnDelFilterClick();
    EXPECT_TRUE(r.cuts[0]->objects.filters().empty());
    EXPECT_TRUE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    EXPECT_FALSE(r.dlg->regionLayer()->visible());
    EXPECT_EQ(r.dlg->selFilter(), -1);
    EXPECT_EQ(r.dlg->curObject(), nullptr);
    // A delete on an empty list must leave the dialog unchanged.
    r.dlg->btnDelFilterClick();  // nothing to delete
}

TEST(DlgFrameFilter, ASpanMarkerReleasedAwayFromThePlayPositionPullsItIn)
{
    // Also far into a long file.
    for (int64_t base : {int64_t(0), int64_t(300) * kSecond}) {
        FilterRig r(base + 10 * kSecond, base + 40 * kSecond, base ? "long" : "a");
        r.dlg->btnAddFilterClick();
        const int l = r.dlg->gauge()->x();
        // The start marker goes to 20 s while the play position sits at the span's old start of 10
        // s, which is now outside the span.
        dragMarker(r.dlg->imgLeftRange(), l + r.dlg->TimeToX(base + 20 * kSecond));
        EXPECT_EQ(r.filter(0)->start, r.dlg->rangeStart());
        // The play marker went to three pixels after the span's start.
        EXPECT_EQ(r.dlg->imgProgress()->x(), r.dlg->imgLeftRange()->x() + 3);
        // The seek goes to the time under the play marker's hot spot, which lies past the span's
        // start, and leaves playback paused.
        const int64_t t = r.dlg->XToTime(r.dlg->imgProgress()->x() + 3);
        EXPECT_EQ(r.fake->seeks.back().time, t);
        EXPECT_GT(t, r.dlg->rangeStart());
        EXPECT_FALSE(r.fake->playing());
    }
}

TEST(DlgFrameFilter, SwitchingCutsKeepsEachCutsFilters)
{
    FilterRig r;
    r.dlg->btnAddFilterClick();
    r.child<QScrollBar>("sbBrightness")->setValue(33);
    // Two filters are added straight to cut 1 so the dialog must read them when it opens that cut.
    r.cuts[1]->objects.AddObject(FrameObjList::Filter, std::make_unique<FrameFilterObj>());
    r.cuts[1]->objects.AddObject(FrameObjList::Filter, std::make_unique<FrameFilterObj>());
    // Opening cut 1 lists its two filters and selects the last one, index 1.
    r.dlg->btnNextClick();
    EXPECT_EQ(r.lines().size(), 2);
    EXPECT_EQ(r.dlg->selFilter(), 1);
    EXPECT_EQ(r.filter(0, 1)->brightness, 0);
    EXPECT_EQ(r.filter(1, 1)->brightness, 0);
    EXPECT_EQ(r.child<QScrollBar>("sbBrightness")->value(), 0);
    // The value goes to filter 1 of cut 1 only; going back shows cut 0's stored 33.
    r.child<QScrollBar>("sbBrightness")->setValue(-5);
    r.dlg->btnPrevClick();
    EXPECT_EQ(r.filter(0)->brightness, 33);
    EXPECT_EQ(r.filter(1, 1)->brightness, -5);
    EXPECT_EQ(r.child<QScrollBar>("sbBrightness")->value(), 33);
    // Closing stores the last settings.
    r.child<QScrollBar>("sbBrightness")->blockSignals(true);
    r.child<QScrollBar>("sbBrightness")->setValue(44);
    r.child<QScrollBar>("sbBrightness")->blockSignals(false);
    r.dlg->btnOkClick();
    EXPECT_EQ(r.filter(0)->brightness, 44);
}

}  // namespace
}  // namespace zib
