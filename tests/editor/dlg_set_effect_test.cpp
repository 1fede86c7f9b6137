// The transition dialog against a recording engine: the engine's calls for
// creation, previews and destruction, the cells' looks, the alternating
// sample pictures, the random effect over the twelve cells it draws from, and the
// seconds field limited to the dialog's range.
#include "editor/dlg_set_effect.h"

#include "transitions/zibeffect.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zib;

namespace {

struct RecordingEngine : DlgSetEffect::Engine {
    struct Call {
        std::string op;
        int32_t a = 0, b = 0;  // init: w, h; set: effect; render: progress
        Bitmap32 picture;      // set: the picture handed over
    };
    std::vector<Call> calls;

    void EffectInit(int32_t w, int32_t h) override { calls.push_back({"init", w, h, {}}); }
    void EffectSetPicture(const Bitmap32& p, int32_t effect) override { calls.push_back({"set", effect, 0, p}); }
    // Each render also replaces the preview frame with a plain picture whose first colour channel
    // is progress & 0xFF. For example, progress 500 gives 500 & 0xFF = 244, so a test can tell
    // which render the dialog kept.
    void EffectRender(Bitmap32& target, int32_t progress) override
    {
        calls.push_back({"render", progress, 0, {}});
        // A frame that tells the progress in its first pixel.
        target = Bitmap32(DlgSetEffect::kPreviewWidth, DlgSetEffect::kPreviewHeight, color32(progress & 0xFF, 1, 2));
    }
    void EffectRelease() override { calls.push_back({"release", 0, 0, {}}); }

    // Returns, in call order, copies of the recorded calls with the given op. A test may clear
    // calls afterwards without changing a result it already holds.
    std::vector<Call> of(const std::string& op) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
};

class SetEffectTest : public ::testing::Test {
protected:
    // Building the dialog here puts its constructor's engine calls into engine.calls before any
    // test body runs. The clock is replaced so that tests move time by changing now and then
    // calling TimerTimer themselves.
    SetEffectTest()
    {
        dlg = std::make_unique<DlgSetEffect>(nullptr, &engine);
        dlg->setClock([this] { return now; });
    }

    // The selected cell hides its over label, so this is false only for the selected cell. The
    // cell's label must exist, because the result of findChild is used without a check.
    bool overVisible(int cell) const
    {
        return !dlg->findChild<QLabel*>(QStringLiteral("imgSelectEffectOver_%1").arg(cell))->isHidden();
    }

    RecordingEngine engine;
    // Previews measure time from the moment of the click, so a start value other than zero shows
    // that absolute time is not used as progress.
    int64_t now = 1000;
    std::unique_ptr<DlgSetEffect> dlg;
};

}  // namespace

// Construction alone makes exactly two calls, init and then set with effect 0 and sample 0.
// Destroying the dialog adds exactly one release.
TEST_F(SetEffectTest, EngineIsSetUpWithSampleZeroAndReleasedOnce)
{
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_EQ(engine.calls[0].op, "init");
    EXPECT_EQ(engine.calls[0].a, 200);
    EXPECT_EQ(engine.calls[0].b, 150);
    EXPECT_EQ(engine.calls[1].op, "set");
    EXPECT_EQ(engine.calls[1].a, 0);
    EXPECT_EQ(engine.calls[1].picture, DlgSetEffect::samplePicture(0));
    EXPECT_EQ(dlg->previewBitmap(), DlgSetEffect::samplePicture(0));
    dlg.reset();
    EXPECT_EQ(engine.of("release").size(), 1u);
}

TEST_F(SetEffectTest, OpeningShowsTheCutsValuesAndNoAnimation)
{
    dlg->setEffect(0);
    dlg->setSeconds(3);
    dlg->show();
    EXPECT_FALSE(overVisible(0));  // the selected look
    for (int cell = 1; cell < DlgSetEffect::kCellCount; ++cell) EXPECT_TRUE(overVisible(cell)) << cell;
    EXPECT_EQ(dlg->secondsEdit()->text(), "3");
    EXPECT_FALSE(dlg->previewRunning());
    EXPECT_TRUE(engine.of("render").empty());

    dlg->hide();
    // Effect 17 belongs to cell 8 in the cell table. The value 250 is above the range and appears
    // as 100.
    dlg->setEffect(17);
    dlg->setSeconds(250);  // shown within the range
    dlg->show();
    EXPECT_FALSE(overVisible(8));
    EXPECT_TRUE(overVisible(0));
    EXPECT_EQ(dlg->secondsEdit()->text(), "100");
}

TEST_F(SetEffectTest, CellsCarryTheirEffects)
{
    // These are the tags of the cells in order, so index 7 is 29, the effect checked after the
    // click below.
    const int32_t expected[] = {0, 777, 1, 3, 5, 7, 9, 29, 17, 21, 25, 13, 14, 15, 16};
    for (int cell = 0; cell < DlgSetEffect::kCellCount; ++cell) {
        auto* over = dlg->findChild<QLabel*>(QStringLiteral("imgSelectEffectOver_%1").arg(cell));
        auto* down = dlg->findChild<QLabel*>(QStringLiteral("imgSelectEffectDown_%1").arg(cell));
        ASSERT_NE(over, nullptr);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(over->property("tag").toInt(), expected[cell]);
        // Each down label lies exactly on its over label, so switching between the two looks never
        // moves the cell.
        EXPECT_EQ(down->geometry(), over->geometry());
    }
    dlg->show();
    QTest::mouseClick(dlg->findChild<QLabel*>("imgSelectEffectOver_7"), Qt::LeftButton);
    EXPECT_EQ(dlg->effect(), 29);
    EXPECT_FALSE(overVisible(7));
    EXPECT_TRUE(overVisible(0));
}

TEST_F(SetEffectTest, PreviewsAlternateBetweenTheSamplesAndLastOneSecond)
{
    dlg->show();
    // Three rounds show the sample pictures alternating. The times of 30 ms, then 500 ms, then
    // 1020 ms after the click give renders at 30 and 500, then a last render clamped to 1000.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        engine.calls.clear();
        // The handler takes the cell index, and cell 4 carries effect 5.
        dlg->imgSelectEffectOver_0Click(4);  // effect 5
        ASSERT_EQ(engine.of("set").size(), 1u);
        EXPECT_EQ(engine.of("set")[0].a, 5);
        // Previews end on sample 1, then 0, then 1 again.
        EXPECT_EQ(engine.of("set")[0].picture, DlgSetEffect::samplePicture(round % 2 == 0 ? 1 : 0));
        EXPECT_TRUE(dlg->previewRunning());

        now += 30;
        dlg->TimerTimer();
        now += 470;
        dlg->TimerTimer();
        ASSERT_EQ(engine.of("render").size(), 2u);
        EXPECT_EQ(engine.of("render")[0].a, 30);
        EXPECT_EQ(engine.of("render")[1].a, 500);
        EXPECT_EQ(dlg->previewBitmap().pixel(0, 0), color32(500 & 0xFF, 1, 2));
        EXPECT_TRUE(dlg->previewRunning());

        // Past one second: the finished picture, and the timer stops.
        now += 520;
        // Now 1020 ms have passed, more than one second, so progress is reported as 1000 and not
        // 1020.
        dlg->TimerTimer();
        EXPECT_EQ(engine.of("render").back().a, 1000);
        EXPECT_FALSE(dlg->previewRunning());
    }
}

TEST_F(SetEffectTest, ClickingTheSelectedCellRestartsThePreview)
{
    // Clicking the selected cell again at 400 ms restarts the clock. The next tick, 10 ms later,
    // must render 10 and not 410.
    dlg->imgSelectEffectOver_0Click(6);
    now += 400;
    dlg->TimerTimer();
    dlg->imgSelectEffectOver_0Click(6);
    // Calls are cleared after the restart so that only renders made after it are counted.
    engine.calls.clear();
    now += 10;
    dlg->TimerTimer();
    ASSERT_EQ(engine.of("render").size(), 1u);
    EXPECT_EQ(engine.of("render")[0].a, 10);
}

TEST_F(SetEffectTest, RandomDrawsFromTwelveCellsAndNeverSixteen)
{
    // Every value the generator can give, 0 to n - 1: n is twelve, and the
    // effects are those of the cells 2 to 13.
    std::set<int32_t> seen;
    int next = 0;
    // Each call returns the next of 0 to 11 in turn, so twelve draws cover every index exactly
    // once.
    dlg->setRandom([&](int n) {
        EXPECT_EQ(n, 12);
        return next++ % n;
    });
    for (int i = 0; i < 12; ++i) seen.insert(dlg->RandomEffect());
    std::set<int32_t> offered(EffectEngine::kOfferedEffects.begin(), EffectEngine::kOfferedEffects.end());
    // Effect 16 is among the offered effects, but the random choice must never produce it, so it
    // is removed before the comparison.
    offered.erase(16);
    EXPECT_EQ(seen, offered);

    // The dialog's own generator reaches them all too, and never 16.
    DlgSetEffect plain(nullptr, &engine);
    std::set<int32_t> drawn;
    // With twelve equally likely values, 3000 draws miss one with a chance of about
    // 12·(11/12)^3000, which is negligible.
    for (int i = 0; i < 3000; ++i) drawn.insert(plain.RandomEffect());
    EXPECT_EQ(drawn, offered);
}

TEST_F(SetEffectTest, RandomPreviewsAConcreteEffectAndOkStoresOne)
{
    // The largest value the generator gives: the twelfth cell, effect 15.
    int value = 11;
    dlg->setRandom([&](int n) { return value < n ? value : n - 1; });
    dlg->imgSelectEffectOver_0Click(1);
    EXPECT_EQ(dlg->effect(), DlgSetEffect::kRandomEffect);
    // The preview is given a concrete effect, while effect() still reports the random choice.
    EXPECT_EQ(engine.of("set").back().a, 15);
    // At OK the generator gives 0, the first cell it draws from, and that cell's effect is 1. This
    // becomes the stored effect.
    value = 0;
    dlg->btnOkClick();
    EXPECT_EQ(dlg->effect(), 1);
    EXPECT_EQ(dlg->result(), 1);
}

TEST_F(SetEffectTest, TypedSecondsAreLimitedToTheRange)
{
    struct Case {
        const char* typed;
        int32_t stored;
    } cases[] = {{"7", 7}, {" 12 ", 12}, {"0", 0}, {"100", 100}, {"150", 100}, {"-5", 0},
                 {"99999999999", 1}, {"abc", 1}, {"", 1}, {"3.5", 1}};
    for (const Case& c : cases) {
        // A fresh dialog for each case keeps an earlier stored value from carrying over.
        DlgSetEffect d(nullptr, &engine);
        d.show();
        d.secondsEdit()->setText(QString::fromUtf8(c.typed));
        d.btnOkClick();
        EXPECT_EQ(d.seconds(), c.stored) << c.typed;
    }
}

TEST_F(SetEffectTest, UpDownStepsWithinTheRange)
{
    dlg->setSeconds(99);
    dlg->show();
    auto* up = dlg->findChild<QToolButton*>("UpDownUp");
    auto* down = dlg->findChild<QToolButton*>("UpDownDown");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // Starting at 99, the first click reaches 100 and the second stays there. Starting at 1, two
    // down clicks stop at 0.
    up->click();
    up->click();
    EXPECT_EQ(dlg->secondsEdit()->text(), "100");
    dlg->secondsEdit()->setText("1");
    down->click();
    down->click();
    EXPECT_EQ(dlg->secondsEdit()->text(), "0");
}

TEST_F(SetEffectTest, CancelClosesWithTwo)
{
    dlg->btnCancelClick();
    EXPECT_EQ(dlg->result(), 2);
}

TEST(SetEffectPreview, TheRealEngineEndsOnTheSamplePicture)
{
    // Without an engine argument the dialog uses its real engine. The first preview hands over
    // sample 1, so the finished frame must equal that sample.
    DlgSetEffect dlg;
    int64_t now = 0;
    dlg.setClock([&] { return now; });
    dlg.imgSelectEffectOver_0Click(2);  // crossfade
    now = 500;
    dlg.TimerTimer();
    // Halfway through the crossfade the frame differs from sample 1.
    EXPECT_NE(dlg.previewBitmap(), DlgSetEffect::samplePicture(1));
    now = 1200;
    dlg.TimerTimer();
    EXPECT_EQ(dlg.previewBitmap(), DlgSetEffect::samplePicture(1));
}
