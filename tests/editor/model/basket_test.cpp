// The basket's ordering, moves, refusals, deleting, scrolling and total time,
// as tables of baskets written as letters: C cover, V video, P picture,
// E ending.  Every cut carries its position in the pattern as its source
// file name ("0", "1", ...), so the order after an operation reads back as a
// string of those names.
#include "editor/model/basket.h"
#include "editor/model/edit_model.h"
#include "tests/common/media_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace zib;

namespace {

using zib::test::kSecond;

CutKind kindOf(char c)
{
    switch (c) {
    case 'C': return CutKind::Cover;
    case 'P': return CutKind::Picture;
    case 'E': return CutKind::Ending;
    default: return CutKind::Video;
    }
}

void fill(Basket& b, const std::string& pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        auto cut = std::make_unique<CutInfo>();
        cut->kind = kindOf(pattern[i]);
        cut->sourceFile = std::to_string(i);
        cut->end = kSecond * int64_t(i + 1);
        cut->checked = true;
        b.Append(std::move(cut));
    }
}

// The names of the cuts in basket order, e.g. "0213".
std::string order(const Basket& b)
{
    std::string s;
    for (const CutInfo* c : b.list()) s += c->sourceFile.empty() ? "n" : c->sourceFile;
    return s;
}

std::string kinds(const Basket& b)
{
    static const char letters[] = "VPCE";
    std::string s;
    for (const CutInfo* c : b.list()) s += letters[int(c->kind)];
    return s;
}

}  // namespace

TEST(Basket, NewVideoCutGoesInFrontOfATrailingEnding)
{
    struct Case {
        const char* before;
        int index;           // where the new cut lands
        const char* after;   // kinds afterwards
    } cases[] = {
        {"", 0, "V"},
        {"V", 1, "VV"},
        {"VE", 1, "VVE"},
        {"E", 0, "VE"},
        {"C", 1, "CV"},
        {"CVE", 2, "CVVE"},
        {"EV", 2, "EVV"},  // an ending that is not last is not looked for
        {"VP", 2, "VPV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Basket b;
        fill(b, c.before);
        b.selected = -1;
        const int i = b.InsertCut("new.avi", nullptr, kSecond, 3 * kSecond);
        EXPECT_EQ(i, c.index);
        EXPECT_EQ(kinds(b), c.after);
        EXPECT_EQ(b.selected, c.index);
        EXPECT_EQ(b.at(i)->sourceFile, "new.avi");
        EXPECT_TRUE(b.at(i)->checked);
    }
}

TEST(Basket, InsertCutSwapsAReversedRangeAndCopiesThePicture)
{
    Basket b;
    const Bitmap32 pic(4, 3, color32(10, 20, 30));
    b.InsertCut("a.avi", &pic, 9 * kSecond, 2 * kSecond);
    const CutInfo* c = b.at(0);
    EXPECT_EQ(c->start, 2 * kSecond);
    EXPECT_EQ(c->end, 9 * kSecond);
    EXPECT_EQ(c->picture, pic);
    EXPECT_EQ(c->kind, CutKind::Video);
    EXPECT_EQ(c->transitionSeconds, 3);

    const Bitmap32 none;
    b.InsertCut("b.avi", &none, 0, kSecond);
    EXPECT_TRUE(b.at(1)->picture.empty());
    // Equal ends stay as they are; the extreme values do not overflow.
    b.InsertCut("c.avi", nullptr, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(b.at(2)->start, std::numeric_limits<int64_t>::min());
}

TEST(Basket, NewCutIsShownInTheLastUsedPanel)
{
    struct Case {
        int visible, cutsBefore, firstShown;
    } cases[] = {
        {7, 10, 4},  // appended as index 10: panels show cuts 5 to 11
        {7, 3, 0},
        {7, 6, 0},
        {7, 7, 1},
        {14, 20, 7},
        {0, 2, 2},   // no panel laid out: the new cut comes first
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        Basket b;
        b.visiblePanels = c.visible;
        fill(b, std::string(size_t(c.cutsBefore), 'V'));
        b.ShowNewCut(b.InsertCut("x", nullptr, 0, 1));
        EXPECT_EQ(b.firstShown, c.firstShown) << c.visible << " " << c.cutsBefore;
    }
}

// The panels that fit the strip change with its width: the first shown cut
// moves back only as far as needed to fill panels that would stay empty.
TEST(Basket, PanelsThatFitKeepTheirCutsShown)
{
    struct Case {
        int cuts, firstShown, panels, expected;
    } cases[] = {
        {10, 3, 7, 3},   // cut 10 in panel 7 already
        {10, 3, 4, 3},   // narrower: nothing moves
        {10, 3, 8, 2},   // wider: cut 3 moves in
        {10, 3, 14, 0},  // every cut fits
        {10, 11, 7, 3},  // shown past the last cut (as while no panel fitted)
        {10, 5, 0, 5},   // no panel: nothing to fill
        {3, 2, 7, 0},
        {0, 4, 7, 0},
    };
    for (const Case& c : cases) {
        Basket b;
        fill(b, std::string(size_t(c.cuts), 'V'));
        b.firstShown = c.firstShown;
        b.SetVisiblePanels(c.panels);
        EXPECT_EQ(b.visiblePanels, c.panels);
        EXPECT_EQ(b.firstShown, c.expected) << c.cuts << " " << c.firstShown << " " << c.panels;
    }
}

TEST(Basket, Moves)
{
    using M = Basket::Move;
    using R = Basket::MoveResult;
    struct Case {
        const char* pattern;
        int selected;
        M move;
        R result;
        const char* order;  // afterwards
        int selectedAfter;
    } cases[] = {
        // first
        {"VVV", 2, M::First, R::Moved, "201", 0},
        {"VVV", 0, M::First, R::None, "012", 0},
        {"CVV", 1, M::First, R::Moved, "012", 1},   // stays behind the cover
        {"CVV", 2, M::First, R::Moved, "021", 1},
        {"CVV", 0, M::First, R::None, "012", 0},    // at index 0: nothing, not even a refusal
        {"VVE", 2, M::First, R::RefusedEnding, "012", 2},
        // prev
        {"VVV", 1, M::Prev, R::Moved, "102", 0},
        {"CVV", 1, M::Prev, R::None, "012", 1},     // right after a cover
        {"CVV", 2, M::Prev, R::Moved, "021", 1},
        {"VVE", 2, M::Prev, R::RefusedEnding, "012", 2},
        // next
        {"VVV", 0, M::Next, R::Moved, "102", 1},
        {"VVE", 1, M::Next, R::None, "012", 1},     // right before a trailing ending
        {"VVV", 2, M::Next, R::None, "012", 2},
        {"CVV", 0, M::Next, R::RefusedCover, "012", 0},
        {"VEV", 0, M::Next, R::None, "012", 0},     // an ending is never passed
        // last
        {"VVV", 0, M::Last, R::Moved, "120", 2},
        {"VVVE", 0, M::Last, R::Moved, "1203", 2},  // just before the ending
        {"VVVE", 3, M::Last, R::None, "0123", 3},
        {"CVVE", 0, M::Last, R::RefusedCover, "0123", 0},
        {"VEVV", 1, M::Last, R::RefusedEnding, "0123", 1},
        // no selection
        {"VVV", -1, M::Next, R::None, "012", -1},
        {"VVV", 3, M::Prev, R::None, "012", 3},
        {"", -1, M::First, R::None, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " sel " + std::to_string(c.selected) + " move " +
                     std::to_string(int(c.move)));
        Basket b;
        fill(b, c.pattern);
        b.selected = c.selected;
        EXPECT_EQ(b.MoveSelected(c.move), c.result);
        EXPECT_EQ(order(b), c.order);
        EXPECT_EQ(b.selected, c.selectedAfter);
    }
}

TEST(Basket, Delete)
{
    struct Case {
        const char* pattern;
        int visible, firstShown, selected, index;
        // afterwards
        const char* order;
        int selectedAfter, firstShownAfter;
        bool closePlayer;
        int showInPlayer;
    } cases[] = {
        // The selected cut: the one before it is selected and shown.
        {"VVV", 7, 0, 2, 2, "01", 1, 0, true, 1},
        // The cut before it is the cover: it is selected, the player is told
        // to show it (and stays closed for a cover).
        {"CVV", 7, 0, 1, 1, "02", 0, 0, true, 0},
        // The first cut while selected: no selection left.
        {"VVV", 7, 0, 0, 0, "12", -1, 0, true, -1},
        // A cut before the selection: the selection follows its cut.
        {"VVVV", 7, 0, 3, 1, "023", 2, 0, false, -1},
        // A cut after the selection: nothing else changes.
        {"VVVV", 7, 0, 1, 3, "012", 1, 0, false, -1},
        // No selection.
        {"VVV", 7, 0, -1, 1, "02", -1, 0, false, -1},
        // Everything left fits the panels: back to the first cut.
        {"VVVVVVVV", 7, 1, -1, 0, "1234567", -1, 0, false, -1},
        // Still one more than fits: the strip stays where it was.
        {"VVVVVVVVV", 7, 2, -1, 0, "12345678", -1, 2, false, -1},
        // A bad index deletes nothing.
        {"VV", 7, 0, 1, 5, "01", 1, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " delete " + std::to_string(c.index));
        Basket b;
        fill(b, c.pattern);
        b.visiblePanels = c.visible;
        b.firstShown = c.firstShown;
        b.selected = c.selected;
        const Basket::DeleteResult r = b.Delete(c.index);
        EXPECT_EQ(order(b), c.order);
        EXPECT_EQ(r.deleted, std::string(c.order).size() < std::string(c.pattern).size());
        EXPECT_EQ(b.selected, c.selectedAfter);
        EXPECT_EQ(b.firstShown, c.firstShownAfter);
        EXPECT_EQ(r.closePlayer, c.closePlayer);
        EXPECT_EQ(r.showInPlayer, c.showInPlayer);
    }
}

TEST(Basket, ScrollingStopsAtBothEnds)
{
    Basket b;
    fill(b, std::string(10, 'V'));
    b.visiblePanels = 7;
    for (int i = 0; i < 6; ++i) b.ScrollNext();
    EXPECT_EQ(b.firstShown, 3);  // cut 10 stands in panel 7
    EXPECT_EQ(b.indexOfPanel(6), 9);
    for (int i = 0; i < 6; ++i) b.ScrollPrev();
    EXPECT_EQ(b.firstShown, 0);

    Basket few;
    fill(few, "VVV");
    few.visiblePanels = 7;
    few.ScrollNext();
    EXPECT_EQ(few.firstShown, 0);
}

TEST(Basket, CoverStandsFirstAndIsMadeOnce)
{
    Basket b;
    fill(b, "VVE");
    b.firstShown = 1;
    b.selected = 2;
    auto cover = std::make_unique<CutInfo>();
    cover->kind = CutKind::Cover;
    EXPECT_TRUE(b.InsertCover(std::move(cover)));
    EXPECT_EQ(kinds(b), "CVVE");
    EXPECT_EQ(b.selected, 0);
    EXPECT_EQ(b.firstShown, 0);
    EXPECT_TRUE(b.hasCover());

    auto second = std::make_unique<CutInfo>();
    second->kind = CutKind::Cover;
    EXPECT_FALSE(b.InsertCover(std::move(second)));
    EXPECT_EQ(kinds(b), "CVVE");
}

TEST(Basket, FindEndingCut)
{
    struct Case {
        const char* pattern;
        int index;
    } cases[] = {{"", -1}, {"VVP", -1}, {"VVE", 2}, {"EVE", 0}, {"CE", 1}};
    for (const Case& c : cases) {
        Basket b;
        fill(b, c.pattern);
        EXPECT_EQ(b.FindEndingCut(), c.index) << c.pattern;
    }
}

TEST(Basket, TotalTimeFollowsEveryChangeOfTheCheckMarks)
{
    Basket b;
    fill(b, "VVV");  // lengths 1, 2 and 3 seconds
    EXPECT_EQ(b.SelectedTime(), 6 * kSecond);
    b.SetChecked(1, false);
    EXPECT_EQ(b.SelectedTime(), 4 * kSecond);
    b.SetAllChecked(false);
    EXPECT_EQ(b.SelectedTime(), 0);
    b.SetAllChecked(true);
    EXPECT_EQ(b.SelectedTime(), 6 * kSecond);
    // A dialog that changes a cut directly is counted too.
    b.at(2)->checked = false;
    EXPECT_EQ(b.SelectedTime(), 3 * kSecond);
    b.SetChecked(7, false);  // no such cut
    EXPECT_EQ(b.SelectedTime(), 3 * kSecond);

    // Damaged ranges saturate instead of wrapping.
    b.at(0)->start = std::numeric_limits<int64_t>::min();
    b.at(0)->end = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(b.SelectedTime(), std::numeric_limits<int64_t>::max());

    b.Clear();
    EXPECT_EQ(b.SelectedTime(), 0);
    EXPECT_EQ(b.selected, -1);
    EXPECT_EQ(b.firstShown, 0);
    EXPECT_TRUE(b.empty());
}

TEST(EditModel, TakeProjectKeepsTheCoverAndThePanels)
{
    EditModel shown;
    fill(shown.basket, "CVV");
    shown.basket.visiblePanels = 7;
    shown.basket.selected = 2;
    shown.basket.firstShown = 1;
    shown.coverPicture = Bitmap32(2, 2, color32(1, 2, 3));
    shown.coverSeconds = 5;
    shown.videoPaths = {"old.avi"};

    EditModel loaded;
    fill(loaded.basket, "VE");
    loaded.videoPaths = {"a.avi", "b.avi"};
    loaded.settings.width = 640;
    loaded.settings.height = 480;
    loaded.musicFiles = {"m.mp3"};
    loaded.musicVolume = 0.5f;
    loaded.border = Bitmap32(3, 3);

    shown.TakeProject(loaded);
    EXPECT_EQ(kinds(shown.basket), "VE");
    EXPECT_EQ(shown.basket.selected, -1);
    EXPECT_EQ(shown.basket.firstShown, 0);
    EXPECT_EQ(shown.basket.visiblePanels, 7);
    EXPECT_EQ(shown.videoPaths.size(), 2u);
    EXPECT_EQ(shown.settings.width, 640);
    EXPECT_TRUE(shown.settings.chosen);
    EXPECT_EQ(shown.musicFiles.size(), 1u);
    EXPECT_FLOAT_EQ(shown.musicVolume, 0.5f);
    EXPECT_EQ(shown.border.width(), 3);
    EXPECT_EQ(shown.coverSeconds, 5);
    EXPECT_EQ(shown.coverPicture.width(), 2);
    EXPECT_EQ(kinds(loaded.basket), "CVV");  // the replaced edit
}
