// The strip of cut panels: what the panels show, the commands of the strip
// with the player calls they make, the refusal and question texts, the
// transition and cover commands through their dialogs, and the total time
// label after every change of the check marks.
#include "editor/basket_strip.h"

#include "av/zibav_fake.h"
#include "controls/hint.h"
#include "editor/dlg_make_cover.h"
#include "editor/dlg_set_effect.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "engine/layers/text_layer.h"
#include "platform/widgets/image_view.h"
#include "tests/common/event_wait.h"
#include "tests/common/typing.h"
#include "tests/common/window_mouse.h"
#include "tests/common/media_time.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zib;

namespace {

using zib::test::kSecond;

// Stands in for the player and settings the strip calls through BasketHost. Each call appends a
// word to calls, so tests compare the exact sequence of calls. A grab fails when haveFrame is
// false. runSettingsCommand marks the model's settings chosen at 320 x 240 only when
// chooseOnSettings is set.
struct FakeHost : BasketHost {
    std::vector<std::string> calls;
    QString file = QStringLiteral("/clips/a.avi");
    int64_t rangeStart = 2 * kSecond;
    int64_t rangeEnd = 7 * kSecond;
    bool haveFrame = true;
    // An 8 x 6 red frame, unlike the 4 x 3 blue pictures fill gives, so a test can tell a grabbed
    // frame from a filled one.
    Bitmap32 frame{8, 6, color32(200, 10, 10)};
    // Must be set before runSettingsCommand runs; the fixture sets it before building the strip.
    EditModel* model = nullptr;
    bool chooseOnSettings = true;
    bool chosen = true;

    void playerOpen(const QString& path, int64_t start, int64_t end) override
    {
        // Start and end are written in whole seconds by integer division: a cut from 1 s to 4 s
        // gives open /clips/2.avi 1-4.
        calls.push_back("open " + path.toStdString() + " " + std::to_string(start / kSecond) + "-" +
                        std::to_string(end / kSecond));
    }
    void playerClose() override { calls.push_back("close"); }
    void playerPause() override { calls.push_back("pause"); }
    bool playerGrabFrame(Bitmap32& picture) override
    {
        calls.push_back("grab");
        if (!haveFrame) return false;
        picture = frame;
        return true;
    }
    QString playerFileName() const override { return file; }
    int64_t playerRangeStart() const override { return rangeStart; }
    int64_t playerRangeEnd() const override { return rangeEnd; }
    void runSettingsCommand() override
    {
        calls.push_back("settings");
        if (chooseOnSettings) {
            model->settings.chosen = true;
            model->settings.width = 320;
            model->settings.height = 240;
        }
    }
    bool checkSettingsChosen() override
    {
        calls.push_back("check");
        return chosen;
    }
    void readSettingCombos() override { calls.push_back("combos"); }
};

class StripTest : public ::testing::Test {
protected:
    // Settings start chosen at 320 x 240, so commands that need settings go ahead unless a test
    // undoes this.
    StripTest()
    {
        model.settings.chosen = true;
        model.settings.width = 320;
        model.settings.height = 240;
        host.model = &model;
        // model, host and library are declared before strip, so as members they are destroyed
        // after it.
        strip = std::make_unique<BasketStrip>(model, host, library);
        strip->resize(1000, strip->height());  // seven panels fit
        strip->show();
    }

    // Cuts of kinds given by letters (V video, P picture, C cover, E ending),
    // each one second longer than the one before.
    void fill(const std::string& pattern)
    {
        // Cut i lasts i + 1 seconds. For "VVP": /clips/0.avi 1 s to 2 s, /clips/1.avi 1 s to 3 s,
        // and a picture with no file 0 s to 3 s. All are checked, for 1 + 2 + 3 = 6 s.
        for (size_t i = 0; i < pattern.size(); ++i) {
            auto cut = std::make_unique<CutInfo>();
            cut->kind = pattern[i] == 'C'   ? CutKind::Cover
                        : pattern[i] == 'E' ? CutKind::Ending
                        : pattern[i] == 'P' ? CutKind::Picture
                                            : CutKind::Video;
            // Only video cuts get a file and start at 1 s; other kinds start at 0 with an empty
            // file name.
            cut->sourceFile = cut->kind == CutKind::Video ? "/clips/" + std::to_string(i) + ".avi" : "";
            cut->start = cut->kind == CutKind::Video ? kSecond : 0;
            cut->end = cut->start + kSecond * int64_t(i + 1);
            cut->checked = true;
            cut->picture = Bitmap32(4, 3, color32(0, 0, 200));
            model.basket.Append(std::move(cut));
        }
        // The panels are redrawn once, after all cuts are appended.
        strip->DrawCutPanels();
    }

    template <class T = QWidget>
    T* child(const QString& name) const
    {
        // A missing child fails the test with its name but still returns null.
        T* w = strip->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString& name) const { return child<QLabel>(name)->text(); }
    QString totalTime() const { return text(QStringLiteral("lblClipTotalTime")); }
    // isHidden reads the widget's own hidden flag, so the answer does not depend on whether its
    // parents are shown.
    bool shown(const QString& name) const { return !child(name)->isHidden(); }

    EditModel model;
    FakeHost host;
    av::FakeLibrary library;
    std::unique_ptr<BasketStrip> strip;
};

}  // namespace

TEST_F(StripTest, PanelsShowNumberDurationCheckAndSelection)
{
    // At 1000 pixels wide seven panels fit; an empty basket shows the tip panel and a total of
    // zero.
    EXPECT_EQ(strip->visiblePanels(), 7);
    EXPECT_TRUE(shown("pnlBasketTip"));
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:00"));

    fill("VVP");
    // The model is changed directly, so the panels only follow after the redraw below.
    model.basket.at(1)->checked = false;
    model.basket.selected = 2;
    strip->DrawCutPanels();
    EXPECT_FALSE(shown("pnlBasketTip"));
    EXPECT_EQ(text("lblCut1"), "#1");
    EXPECT_EQ(text("lblCut3"), "#3");
    // The second cut runs from 1 s to 3 s: 2 s.
    EXPECT_EQ(text("lblCutTime2"), "00:00:02");
    EXPECT_TRUE(child<QCheckBox>("chkCut1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkCut2")->isChecked());
    EXPECT_FALSE(shown("shpCut1"));
    EXPECT_TRUE(shown("shpCut3"));
    EXPECT_TRUE(shown("pnlCut3"));
    // Three cuts fill panels 1 to 3; panel 4 stays hidden.
    EXPECT_FALSE(shown("pnlCut4"));
    // Panels 6 and 7 name their delete marks differently.
    EXPECT_NE(strip->findChild<QLabel*>("pnlDelCut6"), nullptr);
    // Panel 8 exists as a child though only seven panels are visible at this width.
    EXPECT_NE(strip->findChild<QLabel*>("lblDelCut8"), nullptr);
    EXPECT_EQ(child("pnlEffect1")->toolTip(), QStringLiteral("전환효과"));
    // Checked cuts 1 and 3: 1 s + 3 s.
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:04"));
}

TEST_F(StripTest, PanelsFollowTheWidthOfTheStrip)
{
    strip->resize(600, strip->height());
    // 600 pixels fit four panels and 2200 fit fourteen.
    EXPECT_EQ(strip->visiblePanels(), 4);
    strip->resize(2200, strip->height());
    EXPECT_EQ(strip->visiblePanels(), 14);
}

// A cut's number and its duration stand apart, each whole, between the
// check box and the transition mark, however many digits the number has.
TEST_F(StripTest, NumberAndDurationNeverRunTogether)
{
    struct Case {
        int cuts;
        int scrolls;  // clicks on the right scroll button
    };
    // Seven cuts with no scrolling; twelve scrolled five times, to the last seven; and 120 plus
    // the player's cut, for three-digit numbers.
    const Case cases[] = {{7, 0}, {12, 5}, {120, 0}};
    for (const Case& c : cases) {
        model.basket.Clear();
        fill(std::string(size_t(c.cuts), 'V'));
        // 121 cuts with the new one in the last panel: firstShown is 121 - 7 = 114.
        if (c.cuts > 100) {
            // The cut from the player is shown in the last panel: #115 .. #121.
            strip->AddCutFromPlayer();
        }
        for (int i = 0; i < c.scrolls; ++i) QTest::mouseClick(child("imgClipRight"), Qt::LeftButton);
        for (int n = 1; n <= strip->visiblePanels(); ++n) {
            const QLabel* number = child<QLabel>(QStringLiteral("lblCut%1").arg(n));
            const QLabel* time = child<QLabel>(QStringLiteral("lblCutTime%1").arg(n));
            const QWidget* check = child(QStringLiteral("chkCut%1").arg(n));
            const QWidget* effect = child(QStringLiteral("pnlEffect%1").arg(n));
            const std::string what = number->text().toStdString() + " " + time->text().toStdString();
            // firstShown counts from zero, so panel n shows cut number firstShown + n.
            EXPECT_EQ(number->text(), QStringLiteral("#%1").arg(model.basket.firstShown + n)) << what;
            EXPECT_LE(number->fontMetrics().horizontalAdvance(number->text()), number->width()) << what;
            EXPECT_LE(time->fontMetrics().horizontalAdvance(time->text()), time->width()) << what;
            // The number starts right of the check box.
            EXPECT_GE(number->x(), check->geometry().right() + 1) << what;
            // At least 3 pixels between the end of the number and the start of the duration.
            EXPECT_GE(time->x() - (number->geometry().right() + 1), 3) << what;
            // The duration ends before the transition mark begins.
            EXPECT_LT(time->geometry().right(), effect->x()) << what;
        }
    }
}

// A strip narrowed until no panel fits and widened again shows its cuts at
// once, whatever happened while it was narrow, and no panel stays empty
// while cuts before the first one shown could fill it.
TEST_F(StripTest, WidenedStripShowsItsCutsAgain)
{
    struct Case {
        const char* what;
        std::function<void()> whileNarrow;
        int firstShown;  // after widening to seven panels
    };
    // firstShown after widening: with nothing done it stays 2 (#3 to #9). The player's cut makes
    // 11 cuts shown last, so 11 - 7 = 4. After scrolling it is 10 - 7 = 3, the furthest that
    // leaves panel 7 filled.
    const Case cases[] = {
        {"nothing", [] {}, 2},
        {"a cut from the player", [this] { strip->AddCutFromPlayer(); }, 4},
        {"scrolled right twice",
         [this] {
             for (int i = 0; i < 2; ++i) QTest::mouseClick(child("imgClipRight"), Qt::LeftButton);
         },
         3},
    };
    for (const Case& c : cases) {
        model.basket.Clear();
        fill("VVVVVVVVVV");
        // Two scrolls from the start give firstShown 2.
        QTest::mouseClick(child("imgClipRight"), Qt::LeftButton);
        QTest::mouseClick(child("imgClipRight"), Qt::LeftButton);
        ASSERT_EQ(model.basket.firstShown, 2) << c.what;
        // 100 pixels fit no panel at all.
        strip->resize(100, strip->height());
        ASSERT_EQ(strip->visiblePanels(), 0) << c.what;
        // The action runs while no panel is visible.
        c.whileNarrow();
        strip->resize(1000, strip->height());
        ASSERT_EQ(strip->visiblePanels(), 7) << c.what;
        EXPECT_EQ(model.basket.firstShown, c.firstShown) << c.what;
        for (int n = 1; n <= 7; ++n) {
            EXPECT_TRUE(shown(QStringLiteral("pnlCut%1").arg(n))) << c.what << " " << n;
            EXPECT_EQ(text(QStringLiteral("lblCut%1").arg(n)), QStringLiteral("#%1").arg(c.firstShown + n))
                << c.what << " " << n;
        }
    }
    // Wider still: the cut before the first one shown moves in.
    strip->resize(1300, strip->height());
    // 1300 pixels fit nine panels.
    const int wide = strip->visiblePanels();
    ASSERT_EQ(wide, 9);
    // Ten cuts in nine panels: firstShown 10 - 9 = 1, so the cut before the one first shown moves
    // in and the last panel shows #10.
    EXPECT_EQ(model.basket.firstShown, model.basket.count() - wide);
    EXPECT_EQ(text(QStringLiteral("lblCut%1").arg(wide)), QStringLiteral("#%1").arg(model.basket.count()));
}

TEST_F(StripTest, CheckMarksRecountTheTotalTimeWhoeverSetsThem)
{
    // The three cuts last 1, 2 and 3 seconds.
    fill("VVV");  // 1 + 2 + 3 s
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:06"));
    // Unticking cut 2 by mouse clears the model's mark and takes 2 s off the total: 4 s.
    QTest::mouseClick(child<QCheckBox>("chkCut2"), Qt::LeftButton);
    EXPECT_FALSE(model.basket.at(1)->checked);
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:04"));
    // Unticking everything clears the check boxes as well as the total.
    strip->CheckAll(false);
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:00"));
    EXPECT_FALSE(child<QCheckBox>("chkCut1")->isChecked());
    strip->CheckAll(true);
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:06"));
    // A dialog that changed a cut and has the panels redrawn.
    model.basket.at(2)->checked = false;
    // Cut 3 was unticked in the model directly; the redraw recounts to 1 + 2 = 3 s.
    strip->DrawCutPanels();
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:03"));
}

TEST_F(StripTest, CutFromThePlayer)
{
    // A 1 s video cut and an ending running 0 s to 2 s.
    fill("VE");
    strip->AddCutFromPlayer();
    ASSERT_EQ(model.basket.count(), 3);
    // The player's range is 2 s to 7 s; the new cut goes in front of the ending, at index 1.
    const CutInfo* cut = model.basket.at(1);  // in front of the ending
    EXPECT_EQ(cut->sourceFile, "/clips/a.avi");
    EXPECT_EQ(cut->start, 2 * kSecond);
    EXPECT_EQ(cut->end, 7 * kSecond);
    EXPECT_EQ(cut->picture, host.frame);
    EXPECT_EQ(model.basket.selected, 1);
    EXPECT_TRUE(shown("shpCut2"));
    EXPECT_EQ(text("lblCutTime2"), "00:00:05");
    // 1 s + 5 s + 2 s of ending = 8 s.
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:08"));
}

TEST_F(StripTest, CutFromThePlayerIsShownInTheLastUsedPanel)
{
    // Ten cuts plus the player's makes eleven; with seven panels firstShown is 11 - 7 = 4, so the
    // panels show #5 to #11.
    fill("VVVVVVVVVV");
    strip->AddCutFromPlayer();
    EXPECT_EQ(model.basket.firstShown, 4);
    EXPECT_EQ(text("lblCut1"), "#5");
    EXPECT_EQ(text("lblCut7"), "#11");
}

TEST_F(StripTest, ThumbnailOfANewCutFallsBackToGrabsThenBlack)
{
    // With the player's grab failing, the thumbnail must come from the library.
    host.haveFrame = false;
    // A file the library can grab from: its frame at the range start.
    library.clips["/clips/a.avi"] = av::FakeClip::regular(10 * kSecond, 32, 24);
    // The library's clip is 32 x 24; its grab is taken at the range start, 2 s.
    strip->AddCutFromPlayer();
    ASSERT_EQ(model.basket.count(), 1);
    EXPECT_EQ(model.basket.at(0)->picture.width(), 32);
    ASSERT_FALSE(library.eventsOf(av::FakeEvent::Kind::Grab).empty());
    EXPECT_EQ(library.eventsOf(av::FakeEvent::Kind::Grab).front()->time, 2 * kSecond);

    // Nothing can be grabbed: black, 128 x 128.
    host.file = QStringLiteral("/clips/missing.avi");
    // The library has no clip for this file, so neither grab can give a picture.
    strip->AddCutFromPlayer();
    const Bitmap32& black = model.basket.at(1)->picture;
    // The fallback is a 128 x 128 black picture.
    EXPECT_EQ(black.width(), 128);
    EXPECT_EQ(black.height(), 128);
    EXPECT_EQ(black.pixel(64, 64), color32(0, 0, 0));
}

TEST_F(StripTest, CutFromThePlayerWaitsForTheSettings)
{
    // Settings are unchosen, and running the settings command does not choose them.
    model.settings.chosen = false;
    host.chooseOnSettings = false;
    strip->AddCutFromPlayer();
    EXPECT_TRUE(model.basket.empty());
    // Only the settings command runs: no check, grab or open.
    EXPECT_EQ(host.calls, std::vector<std::string>{"settings"});

    host.chooseOnSettings = true;
    // This time running the settings command chooses them, so the cut is added in the same call.
    strip->AddCutFromPlayer();
    EXPECT_EQ(model.basket.count(), 1);
}

TEST_F(StripTest, SelectingACutShowsItInThePlayer)
{
    // The third cut is /clips/2.avi from 1 s to 4 s; the second is a picture with no file.
    fill("VPV");
    // Selecting the video cut opens its file and range in the player.
    QTest::mouseClick(child("imgCut3"), Qt::LeftButton);
    EXPECT_EQ(model.basket.selected, 2);
    EXPECT_TRUE(shown("shpCut3"));
    // Selecting the picture cut, which has no file, closes the player.
    QTest::mouseClick(child("imgCut2"), Qt::LeftButton);
    EXPECT_EQ(model.basket.selected, 1);
    // Pressing the selected cut again does nothing more.
    QTest::mouseClick(child("shpCut2"), Qt::LeftButton);
    // A click on the selected cut's frame adds no player call.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open /clips/2.avi 1-4", "close"}));
}

TEST_F(StripTest, DeleteMarkDeletesAndShowsTheCutBefore)
{
    // A cover, /clips/1.avi from 1 s to 3 s, and /clips/2.avi from 1 s to 4 s.
    fill("CVV");
    model.basket.selected = 2;
    strip->DrawCutPanels();
    // Deleting the selected third cut closes the player and opens the cut before it.
    QTest::mouseClick(child("lblDelCut3"), Qt::LeftButton);
    EXPECT_EQ(model.basket.count(), 2);
    EXPECT_EQ(model.basket.selected, 1);
    // Left are the 1 s cover and the 2 s video: 3 s.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "open /clips/1.avi 1-3"}));
    EXPECT_TRUE(shown("shpCut2"));
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:03"));

    // The cut before is the cover: the player stays closed.
    host.calls.clear();
    // The second close comes from selecting the cover, which has no file to open.
    QTest::mouseClick(child("lblDelCut2"), Qt::LeftButton);
    EXPECT_EQ(model.basket.selected, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "close"}));

    // Deleting the last cut leaves an empty basket: the tip panel shows again and the panels hide.
    QTest::mouseClick(child("lblDelCut1"), Qt::LeftButton);
    EXPECT_TRUE(model.basket.empty());
    EXPECT_TRUE(shown("pnlBasketTip"));
    EXPECT_FALSE(shown("pnlCut1"));
}

// A double click (press, release, double-click press, release, as the
// window system delivers it) on a cut's delete mark deletes that cut alone,
// on the transition mark opens the transition dialog once, on a check box
// toggles it once.
TEST_F(StripTest, DoubleClickIsOneClick)
{
    fill("VVVE");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    // Only the third cut goes; the second and the ending stay in place.
    zib::test::windowDoubleClick(child("lblDelCut3"));
    ASSERT_EQ(model.basket.count(), 3);
    EXPECT_EQ(model.basket.at(1)->sourceFile, "/clips/1.avi");
    EXPECT_EQ(model.basket.at(2)->kind, CutKind::Ending);
    // The mark of panel 6 is named apart.
    strip->ClearCuts();
    fill("VVVVVVV");
    // Seven cuts; panel 6's mark deletes /clips/5.avi, so /clips/6.avi moves to index 5.
    zib::test::windowDoubleClick(child("pnlDelCut6"));
    EXPECT_EQ(model.basket.count(), 6);
    EXPECT_EQ(model.basket.at(5)->sourceFile, "/clips/6.avi");

    {
        // Answers each modal dialog with 2 and counts how many were shown.
        ScopedModalAnswer answer([](QDialog&) { return 2; });
        zib::test::windowDoubleClick(child("pnlEffect2"));
        EXPECT_EQ(answer.shown(), 1);
    }

    // The second panel's check box, starting ticked.
    QCheckBox* check = strip->checkBox(2);
    ASSERT_TRUE(check->isChecked());
    const QString before = totalTime();
    // Toggled once: the model's mark and the total both change.
    zib::test::windowDoubleClick(check);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(model.basket.at(1)->checked);
    EXPECT_NE(totalTime(), before);
}

TEST_F(StripTest, MovesAndTheirRefusals)
{
    // A cover, two videos, and an ending.
    fill("CVVE");
    struct Case {
        int selected;
        void (BasketStrip::*command)();
        const char* message;  // nullptr: none
    } cases[] = {
        {0, &BasketStrip::actClipNextExecute, "\"표지\"는 이동할 수 없습니다."},
        {3, &BasketStrip::actClipPrevExecute, "\"엔딩크레딧\"은 이동할 수 없습니다."},
        {0, &BasketStrip::actClipFirstExecute, nullptr},  // already first: nothing at all
        {1, &BasketStrip::actClipPrevExecute, nullptr},   // right after the cover
    };
    for (const Case& c : cases) {
        ScopedMessageCatcher catcher;
        model.basket.selected = c.selected;
        (strip.get()->*c.command)();
        // Neither a refused move nor a move with nowhere to go changes the selection.
        EXPECT_EQ(model.basket.selected, c.selected);
        if (c.message) {
            ASSERT_EQ(catcher.requests().size(), 1);
            EXPECT_EQ(catcher.requests().front().text, QString::fromUtf8(c.message));
            EXPECT_EQ(catcher.requests().front().kind, MessageKind::Information);
        } else {
            // Moving the first cut to the front, or the cut right after the cover back, is
            // silently ignored.
            EXPECT_TRUE(catcher.requests().isEmpty());
        }
    }
    // "Last" on the first video cut puts it just before the ending.
    model.basket.selected = 1;
    host.calls.clear();
    // The cut moves from index 1 to index 2, just before the ending, and the selection follows it.
    strip->actClipLastExecute();
    EXPECT_EQ(model.basket.selected, 2);
    EXPECT_EQ(model.basket.at(2)->sourceFile, "/clips/1.avi");
    // The only player call is a pause.
    EXPECT_EQ(host.calls, std::vector<std::string>{"pause"});
    EXPECT_TRUE(shown("shpCut3"));
}

TEST_F(StripTest, ClearingAsksFirst)
{
    fill("VV");
    {
        // Answering No leaves both cuts in place.
        ScopedMessageCatcher no(QMessageBox::No);
        strip->btnClearBasketClick();
        ASSERT_EQ(no.requests().size(), 1);
        EXPECT_EQ(no.requests().front().text, QStringLiteral("바구니를 모두 비우겠습니까?"));
        EXPECT_EQ(no.requests().front().kind, MessageKind::Question);
    }
    EXPECT_EQ(model.basket.count(), 2);
    {
        // Answering Yes empties the basket.
        ScopedMessageCatcher yes(QMessageBox::Yes);
        strip->btnClearBasketClick();
    }
    EXPECT_TRUE(model.basket.empty());
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:00"));
    EXPECT_TRUE(shown("pnlBasketTip"));
    // Each asking pauses the player; only the clearing also closes it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pause", "pause", "close"}));
}

TEST_F(StripTest, ScrollButtonsStopAtBothEnds)
{
    fill("VVVVVVVVVV");
    for (int i = 0; i < 5; ++i) QTest::mouseClick(child("imgClipRight"), Qt::LeftButton);
    EXPECT_EQ(model.basket.firstShown, 3);
    EXPECT_EQ(text("lblCut7"), "#10");
    for (int i = 0; i < 5; ++i) QTest::mouseClick(child("imgClipLeft"), Qt::LeftButton);
    EXPECT_EQ(model.basket.firstShown, 0);
    EXPECT_EQ(text("lblCut1"), "#1");
}

TEST_F(StripTest, TransitionCommandCopiesBothValuesBackOnOkOnly)
{
    fill("VV");
    // The dialog should open with these values.
    model.basket.at(1)->transitionEffect = 9;
    model.basket.at(1)->transitionSeconds = 4;
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgSetEffect*>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return 2;
            // The dialog is preset from the cut's current values.
            EXPECT_EQ(dlg->effect(), 9);
            EXPECT_EQ(dlg->seconds(), 4);
            dlg->imgSelectEffectOver_0Click(4);  // effect 5
            dlg->secondsEdit()->setText("7");
            dlg->btnOkClick();
            return dlg->result();
        });
        // A click on the second panel's mark edits the second cut's transition.
        QTest::mouseClick(child("pnlEffect2"), Qt::LeftButton);
        EXPECT_EQ(answer.shown(), 1);
    }
    EXPECT_EQ(model.basket.at(1)->transitionEffect, 5);
    EXPECT_EQ(model.basket.at(1)->transitionSeconds, 7);
    {
        ScopedModalAnswer cancel([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgSetEffect*>(&d);
            // A choice made and then cancelled must not reach the cut.
            dlg->imgSelectEffectOver_0Click(2);
            dlg->btnCancelClick();
            return dlg->result();
        });
        strip->pnlEffectClick(1);
    }
    // Still 5 from the accepted dialog, not the cancelled choice.
    EXPECT_EQ(model.basket.at(1)->transitionEffect, 5);
}

TEST_F(StripTest, CoverCommand)
{
    fill("VV");
    // The cover dialog's picture takes the output size from the settings.
    model.settings.width = 64;
    model.settings.height = 48;
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgMakeCover*>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return 2;
            EXPECT_EQ(dlg->view()->bitmap().width(), 64);
            dlg->pnCommonColorClick(qRgb(0xEE, 0x1D, 0x23));
            dlg->delayEdit()->setValue(7);
            // 1 accepts the dialog, as OK would.
            return 1;
        });
        strip->actMakeCoverExecute();
    }
    ASSERT_EQ(model.basket.count(), 3);
    const CutInfo* cover = model.basket.at(0);
    EXPECT_EQ(cover->kind, CutKind::Cover);
    // The cover lasts the 7 s typed as its delay.
    EXPECT_EQ(cover->end, 7 * kSecond);
    EXPECT_TRUE(cover->checked);
    EXPECT_EQ(cover->picture.width(), 64);
    EXPECT_EQ(cover->picture.pixel(10, 10), color32(0xEE, 0x1D, 0x23));
    EXPECT_EQ(model.coverSeconds, 7);
    EXPECT_EQ(model.coverPicture, cover->picture);
    EXPECT_EQ(model.basket.selected, 0);
    EXPECT_TRUE(shown("shpCut1"));
    // The 7 s cover plus the videos' 1 s and 2 s: 10 s.
    EXPECT_EQ(totalTime(), QStringLiteral("편집시간 00:00:10"));

    // A second cover is refused before any dialog.
    ScopedModalAnswer never([](QDialog&) { return 1; });
    ScopedMessageCatcher catcher;
    // The existing cover is found before any dialog opens, so never counts no dialog.
    strip->actMakeCoverExecute();
    EXPECT_EQ(never.shown(), 0);
    ASSERT_EQ(catcher.requests().size(), 1);
    EXPECT_EQ(catcher.requests().front().text,
              QStringLiteral("이미 제작한 표지가 있습니다.\r\n\r\n새로 작업하려면 기존표지를 삭제 하십시오."));
    EXPECT_EQ(model.basket.count(), 3);

    // Without settings nothing happens (the check shows its own message).
    model.basket.Clear();
    // The settings check fails, so the command stops before any dialog.
    host.chosen = false;
    strip->actMakeCoverExecute();
    EXPECT_EQ(never.shown(), 0);
    EXPECT_TRUE(model.basket.empty());
}

// The user adds a box, double-clicks it, types and presses 확인 at once:
// the cover cut holds the typed text, drawn as a box with that text draws.
TEST_F(StripTest, CoverHoldsTheTextTypedInPlaceWhenOkComesAtOnce)
{
    // The cover is drawn at the output size, 640 x 480.
    model.settings.width = 640;
    model.settings.height = 480;
    const QString typed = QStringLiteral("표지 Cover");
    QRectF box;
    {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto* dlg = dynamic_cast<DlgMakeCover*>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return 2;
            dlg->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
            QTest::mouseClick(dlg->findChild<QWidget*>("spSkinXFormButton1"), Qt::LeftButton);  // 글추가
            // The added box is selected right after the add button.
            TextLayer* t = dlg->selectedBox();
            EXPECT_NE(t, nullptr);
            if (!t) return 2;
            // Its place is kept so the expected picture can draw a box at the same location.
            box = t->location();
            // The box's centre in picture coordinates is mapped to the view's coordinates for the
            // double click.
            const QPoint at = dlg->view()->pictureToControl(box.center()).toPoint();
            QTest::mouseDClick(dlg->view()->viewport(), Qt::LeftButton, {}, at);
            // The text editor opens in place only after the double click is handled, so the test
            // waits for it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return t->editor() && t->editor()->isVisible(); },
                                        test::kEventTimeoutMs));
            if (!t->editor()) return 2;
            // Ctrl+A selects the hint lines the new box holds, so the typed text replaces them.
            QTest::keyClick(t->editor(), Qt::Key_A, Qt::ControlModifier);
            test::typeText(t->editor(), typed);
            // OK comes at once, without clicking elsewhere to apply the typing first.
            QTest::mouseClick(dlg->findChild<QWidget*>("btnOk"), Qt::LeftButton);
            return dlg->result();
        });
        strip->actMakeCoverExecute();
        ASSERT_EQ(answer.shown(), 1);
    }
    ASSERT_EQ(model.basket.count(), 1);
    const CutInfo* cover = model.basket.at(0);
    ASSERT_EQ(cover->kind, CutKind::Cover);

    // The same box, never edited, holding the typed text, over black.
    auto expected = [&](std::vector<std::string> lines) {
        // The cover's own drawing is rebuilt: a black 640 x 480 picture with one scaled white text
        // box at the same place.
        Bitmap32 out(640, 480, color32(0, 0, 0));
        LayerCollection layers;
        auto* t = layers.create<TextLayer>();
        t->setScaled(true);
        t->lines = std::move(lines);
        t->colour = 0xFFFFFF;
        t->setLocation(box);
        layers.render(out);
        return out;
    };
    const Bitmap32 withText = expected({typed.toStdString()});
    // The text must leave ink, or comparing with a plain black picture would prove nothing.
    EXPECT_NE(withText, Bitmap32(640, 480, color32(0, 0, 0)));
    // The cover equals the box drawn with the typed text, pixel for pixel.
    EXPECT_EQ(cover->picture, withText);
    // Not the new box's hint lines.
    EXPECT_NE(cover->picture, expected({"이 곳을 더블클릭해 문자를 입력한 후", "화면의 빈 곳을 클릭하면 적용됩니다."}));
    // The model keeps the same picture as the cover cut.
    EXPECT_EQ(model.coverPicture, cover->picture);
}

TEST_F(StripTest, CancelledCoverMakesNoCut)
{
    // Answering 2 cancels the cover dialog.
    ScopedModalAnswer cancel([](QDialog&) { return 2; });
    strip->actMakeCoverExecute();
    EXPECT_TRUE(model.basket.empty());
    // Settings are checked, the player paused and the setting combos read; no cut follows.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"check", "pause", "combos"}));
}

TEST(StripHelpers, TimeTextAndHints)
{
    // Negative ticks show as zero.
    EXPECT_EQ(hmsOfTicks(0), "00:00:00");
    // 36,000,000,000 ticks make one hour, so a second is 10,000,000 ticks.
    EXPECT_EQ(hmsOfTicks(36'000'000'000), "01:00:00");
    EXPECT_EQ(hmsOfTicks(-5), "00:00:00");
    // 596:31:23 is 2,147,483 s, the whole seconds in 2^31 - 1 milliseconds, far less than
    // INT64_MAX ticks would span.
    EXPECT_EQ(hmsOfTicks(INT64_MAX), "596:31:23");

    QWidget w;
    // The text before the bar becomes the tool tip and the text after it the status tip; hintOf
    // gives back the whole text.
    setHint(&w, QStringLiteral("short|long"));
    EXPECT_EQ(hintOf(&w), "short|long");
    EXPECT_EQ(w.toolTip(), "short");
    EXPECT_EQ(w.statusTip(), "long");
    setHint(&w, QStringLiteral("whole"));
    EXPECT_EQ(w.toolTip(), "whole");
    EXPECT_EQ(w.statusTip(), "whole");
    // A leading bar leaves the tool tip empty; with no bar both tips get the whole text.
    setHint(&w, QStringLiteral("|long only"));
    EXPECT_EQ(w.toolTip(), "");
    EXPECT_EQ(w.statusTip(), "long only");
}
