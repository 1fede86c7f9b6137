// The preview player on the FFmpeg playback with clips as users bring them,
// driven through its buttons and markers with the playback's clock in the
// test's hand: a range that ends at the file's end loops and keeps playing;
// after the file's end every command leaves the player and the playback
// agreeing; clips whose timestamps start late, and Matroska files written
// through a pipe, are as long as their pictures in the labels, the gauge,
// the range, the cut and the movie made of it.
#include "editor/wnd_player.h"

#include "av/playback.h"
#include "controls/image_button.h"
#include "editor/basket_strip.h"
#include "editor/dlg_save_video.h"
#include "editor/dlg_setup.h"
#include "editor/dlg_time_range.h"
#include "editor/frm_veditor.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/video_file_list.h"
#include "engine/cut_info.h"
#include "engine/writer/production.h"
#include "movie_check.h"
#include "shell_support.h"
#include "tests/av/late_clips.h"
#include "tests/common/event_wait.h"
#include "tests/common/media_time.h"
#include "tests/common/window_mouse.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zib {
namespace {

using test::kEventTimeoutMs;
using test::kSecond;
using testclips::frameNumberOf;
using State = av::Playback::State;

constexpr int64_t kTick = 2'000'000;  // the player's timer: 200 ms
constexpr int64_t kMs = 10'000;

// Ten seconds: where the clips' pictures end, or their sound when that goes
// on a little (less than a frame) after them.
void expectTenSeconds(int64_t t)
{
    EXPECT_GE(t, 10 * kSecond);
    EXPECT_LT(t, 10 * kSecond + kSecond / 30);
}

// The clips, made once: 2 s of numbered frames (key frames every 10), the
// late-starting and piped ones of 10 s.
class PlayerClips : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        made_ = dir_->isValid() && !test::findProgram("ffprobe").isEmpty() &&
                testclips::makeNumberedClip(dir_->filePath("numbered.mp4"), testclips::kNumberedClips[3].codec);
        for (const testclips::LateClip& c : testclips::kLateClips)
            made_ = made_ && testclips::makeLateClip(dir_->filePath(c.name), c);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "no ffmpeg or ffprobe program";
    }
    static QString path(const char* name) { return dir_->filePath(name); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool made_ = false;
};

// The playback on FFmpeg with a clock that moves when the test moves it.
std::shared_ptr<av::ManualClock>& sharedClock()
{
    static std::shared_ptr<av::ManualClock> clock;
    return clock;
}

std::unique_ptr<av::Playback> manualPlayback()
{
    av::PlaybackOptions o;
    o.sound = av::PlaybackOptions::Sound::Off;
    o.clock = sharedClock();
    return av::createPlayback(o);
}

// While it lives, the editor's players play on the manual clock.
class ScopedManualPlayback {
public:
    ScopedManualPlayback()
    {
        sharedClock() = std::make_shared<av::ManualClock>();
        previous_ = av::setPlaybackFactory(&manualPlayback);
    }
    ~ScopedManualPlayback()
    {
        av::setPlaybackFactory(previous_);
        sharedClock().reset();
    }
    av::ManualClock& clock() { return *sharedClock(); }

private:
    av::PlaybackFactory previous_ = nullptr;
};

void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// A marker dragged with the mouse to x in the player's coordinates.
void dragMarker(WndPlayer& player, QLabel* marker, int toPlayerX)
{
    const QPoint hotSpot(3, marker->height() / 2);
    test::windowPress(marker, hotSpot);
    const QPoint to = marker->mapFrom(&player, QPoint(toPlayerX, marker->y() + marker->height() / 2));
    test::windowMove(marker, to);
    test::windowRelease(marker, to);
}

// The player's pieces by name.
struct PlayerView {
    explicit PlayerView(WndPlayer& p) : player(p) {}
    QString rangeText() const { return player.findChild<QLabel*>("lblRangeTime")->text(); }
    QString playTime() const { return player.findChild<QLabel*>("lblPlayTime")->text(); }
    QWidget* button(const char* name) const { return player.findChild<QWidget*>(name); }
    av::Playback& core() const { return player.playback(); }
    // What the window would show now: every frame due decoded and shown.
    void settle() const { ASSERT_TRUE(core().waitForFrame(kEventTimeoutMs)); }
    // One tick of the player's timer after the clock moved on by dt.
    void tick(av::ManualClock& clock, int64_t dt = kTick) const
    {
        clock.advance(dt);
        settle();
        player.TimerTimer();
        settle();
    }
    // Types a range into the exact range dialog (seconds and hundredths).
    void typeRange(int s0, int h0, int s1, int h1) const
    {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgTimeRange&>(d);
            const std::pair<const char*, int> fields[] = {{"edtSTm1", 0}, {"edtSTm2", s0}, {"edtSTm3", h0},
                                                          {"edtETm1", 0}, {"edtETm2", s1}, {"edtETm3", h1}};
            for (const auto& [name, value] : fields)
                dlg.findChild<QLineEdit*>(name)->setText(QString::number(value));
            dlg.btnOkClick();
            return dlg.result();
        });
        click(button("ImageButton6"));
        EXPECT_EQ(answer.shown(), 1);
    }

    WndPlayer& player;
};

// ---- the loop at the file's end ------------------------------------------------------

TEST_F(PlayerClips, ARangeEndingAtTheFilesEndLoopsAndKeepsPlaying)
{
    // The clip is 2.00 s long; its last frame is shown from 1.967 s on.
    struct Case {
        int endHundredths;  // of the range end, after 1 s
    };
    const Case cases[] = {{99}, {97}, {90}, {81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endHundredths);
        ScopedManualPlayback manual;
        WndPlayer player;
        PlayerView v(player);
        player.show();
        ASSERT_TRUE(player.OpenFile(path("numbered.mp4")));
        ASSERT_EQ(player.duration(), 2 * kSecond);
        v.settle();
        v.typeRange(1, 0, 1, c.endHundredths);
        const int64_t end = kSecond + c.endHundredths * kSecond / 100;
        ASSERT_EQ(player.GetRangeStart(), kSecond);
        ASSERT_EQ(player.GetRangeEnd(), end);
        click(v.button("ImageButton2"));  // the dialog paused it: play
        v.settle();
        ASSERT_TRUE(player.playing());
        ASSERT_EQ(frameNumberOf(v.core().frame()), 30);

        int loops = 0;
        for (int i = 0; i < 40 && loops < 3; ++i) {
            manual.clock().advance(kTick);
            v.settle();
            const bool past = v.core().position() > end;
            player.TimerTimer();
            v.settle();
            if (!past)
                continue;
            // Back at the range's start, playing on from there.
            ++loops;
            EXPECT_EQ(frameNumberOf(v.core().frame()), 30);
            EXPECT_TRUE(player.playing());
            EXPECT_EQ(v.core().state(), State::Playing);
        }
        EXPECT_EQ(loops, 3);
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(v.core().state(), State::Playing);
        player.StopFile();
    }
}

// ---- after the end -------------------------------------------------------------------------

TEST_F(PlayerClips, AfterTheEndEveryCommandLeavesPlayerAndPlaybackAgreeing)
{
    struct Command {
        const char* name;
        std::function<void(WndPlayer&, PlayerView&)> run;
        bool playsOn;  // it puts the playback elsewhere, where playing goes on
    };
    auto clicks = [](const char* button) {
        return [button](WndPlayer&, PlayerView& v) { click(v.button(button)); };
    };
    const int mid = 223;  // the gauge's middle: 1 s
    const Command commands[] = {
        {"뒤로", clicks("ImageButton4"), true},
        {"앞으로", clicks("ImageButton5"), true},
        {"초기화", clicks("btnInit"), true},
        {"시작", clicks("ImageButton2"), false},
        {"멈춤", clicks("ImageButton3"), false},
        {"시작점", clicks("ImageButton9"), false},
        {"끝점", clicks("ImageButton1"), false},
        {"play marker",
         [&](WndPlayer& p, PlayerView&) { dragMarker(p, p.imgProgress(), p.gauge()->x() + mid); }, true},
        {"end marker",
         [&](WndPlayer& p, PlayerView&) { dragMarker(p, p.imgRightRange(), p.gauge()->x() + mid); }, true},
        {"start marker",
         [&](WndPlayer& p, PlayerView&) { dragMarker(p, p.imgLeftRange(), p.gauge()->x() + mid); }, false},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        ScopedManualPlayback manual;
        WndPlayer player;
        PlayerView v(player);
        player.resize(462, 392);
        player.show();
        ASSERT_TRUE(player.OpenFile(path("numbered.mp4")));
        v.settle();
        // Played to the end of the whole file: it stays there, playing.
        for (int i = 0; i < 20 && v.core().state() != State::Ended; ++i)
            v.tick(manual.clock());
        ASSERT_EQ(v.core().state(), State::Ended);
        ASSERT_TRUE(player.playing());
        ASSERT_EQ(frameNumberOf(v.core().frame()), 59);
        EXPECT_EQ(v.playTime(), "00:00:02 / 00:00:02");

        c.run(player, v);
        v.settle();
        // A player that plays has a playback that plays (or holds at the
        // file's end); a paused player's playback does not play.
        if (player.playing())
            EXPECT_NE(v.core().state(), State::Paused);
        else
            EXPECT_NE(v.core().state(), State::Playing);
        if (c.playsOn) {
            EXPECT_TRUE(player.playing());
            ASSERT_EQ(v.core().state(), State::Playing);
            const int shown = frameNumberOf(v.core().frame());
            manual.clock().advance(kSecond / 10);
            v.settle();
            EXPECT_EQ(frameNumberOf(v.core().frame()), shown + 3);
        }
        player.StopFile();
    }
}

// ---- late-starting and piped clips -------------------------------------------------------

// The movie of one cut, made as the editor makes it, judged by ffprobe.
void expectMovieOfCut(const QString& source, int64_t start, int64_t end, const QString& movie, int frames)
{
    CutInfo cut;
    cut.kind = CutKind::Video;
    cut.sourceFile = source.toStdString();
    cut.start = start;
    cut.end = end;
    cut.transitionEffect = 0;
    cut.checked = true;
    ProductionSettings s;
    s.outputPath = movie.toStdString();
    s.format = 4;  // MP4
    s.width = 160;
    s.height = 120;
    s.bitRate = 500;
    s.tempDir = QFileInfo(movie).path().toStdString();
    Production production;
    const ProductionResult r = production.run({&cut}, s);
    ASSERT_TRUE(r.ok()) << r.message;
    test::MovieProbe p;
    ASSERT_TRUE(test::probeMovie(QString::fromStdString(r.path), p));
    EXPECT_EQ(p.frames, frames);
    EXPECT_NEAR(p.videoDuration, frames / 30.0, 0.001);
}

TEST_F(PlayerClips, LateAndPipedClipsAreAsLongAsTheirPictures)
{
    for (const testclips::LateClip& c : testclips::kLateClips) {
        SCOPED_TRACE(c.name);
        ScopedManualPlayback manual;
        WndPlayer player;
        PlayerView v(player);
        player.resize(462, 392);
        player.show();
        ASSERT_TRUE(player.OpenFile(path(c.name)));
        v.settle();
        expectTenSeconds(player.GetRangeEnd());
        EXPECT_EQ(player.GetRangeStart(), 0);
        EXPECT_EQ(v.rangeText(), "00:00:10");
        // The whole clip fills the gauge; its middle is 5 s (to the pixel
        // that the truncation leaves).
        EXPECT_NEAR(player.imgRightRange()->x() + 3, player.gauge()->x() + player.gauge()->width(), 1);
        EXPECT_NEAR(player.PosToX(5 * kSecond), player.gauge()->width() / 2, 1);

        // It plays past 2 s, with the length beside the position.
        for (int i = 0; i < 13; ++i)
            v.tick(manual.clock());
        EXPECT_EQ(v.core().state(), State::Playing);
        EXPECT_GT(v.core().position(), 2 * kSecond);
        EXPECT_EQ(v.playTime(), "00:00:02 / 00:00:10");
        EXPECT_EQ(player.imgProgress()->x() + 3, player.gauge()->x() + player.PosToX(v.core().position()));

        // The range's end set there, then the whole clip again.
        click(v.button("ImageButton1"));
        EXPECT_EQ(player.GetRangeEnd(), v.core().position());
        EXPECT_EQ(v.rangeText(), "00:00:02");
        click(v.button("btnInit"));
        EXPECT_EQ(v.rangeText(), "00:00:10");

        // The cut is the whole clip, and so is its movie.
        int64_t cutStart = -1, cutEnd = -1;
        QObject::connect(&player, &WndPlayer::cutRequested, [&](WndPlayer* p) {
            cutStart = p->GetRangeStart();
            cutEnd = p->GetRangeEnd();
        });
        click(player.btnCut());
        EXPECT_EQ(cutStart, 0);
        expectTenSeconds(cutEnd);
        QTemporaryDir out;
        expectMovieOfCut(path(c.name), cutStart, cutEnd, out.filePath("movie.mp4"), 300);
        player.StopFile();
    }
}

// A clip that states no length is found longer as it plays: a range that
// ended at its end so far goes on with it, and it plays to its real end
// without jumping back.
TEST_F(PlayerClips, TheRangeOfAClipMeasuredByPlayingGrowsWithIt)
{
    const QString raw = path("noise.h264");
    ASSERT_TRUE(testclips::makeUnmeasuredClip(raw));
    ScopedManualPlayback manual;
    WndPlayer player;
    PlayerView v(player);
    player.resize(462, 392);
    player.show();
    ASSERT_TRUE(player.OpenFile(raw));
    v.settle();
    ASSERT_LT(player.GetRangeEnd(), kSecond);
    int64_t last = -1;
    for (int i = 0; i < 40 && v.core().state() != State::Ended; ++i) {
        v.tick(manual.clock());
        EXPECT_GT(v.core().position(), last);  // never back to the start
        last = v.core().position();
        EXPECT_GE(player.GetRangeEnd(), v.core().position());
        EXPECT_LE(player.GetRangeEnd(), v.core().duration());
        EXPECT_EQ(player.imgRightRange()->x() + 3, player.gauge()->x() + player.PosToX(player.GetRangeEnd()));
    }
    ASSERT_EQ(v.core().state(), State::Ended);
    EXPECT_EQ(player.GetRangeEnd(), v.core().duration());
    EXPECT_NEAR(double(player.GetRangeEnd()), double(45 * kSecond / 10), double(kMs));
    EXPECT_EQ(v.rangeText(), "00:00:04");
    EXPECT_EQ(v.playTime(), "00:00:04 / 00:00:04");
    EXPECT_TRUE(player.playing());
}

// In the editor: the clips in the file list, each cut whole into the basket,
// the edit time and the movie as long as the clips.
TEST_F(PlayerClips, TheEditorCutsLateAndPipedClipsWhole)
{
    test::ScopedUserFolders folders;
    test::ScopedPluginFolder plugins(test::pluginCase("no_such_plugin"));
    ScopedManualPlayback manual;
    EditorOptions o;
    o.tempFolder = folders.path() + "/Kinemark";
    FrmVEditor w(nullptr, o);
    w.resize(1200, 760);
    w.show();
    QCoreApplication::processEvents();
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            dlg.sizeButton(0)->click();  // 240 x 160
            dlg.rbWMV()->click();
            dlg.btnOkClick();
            return dlg.result();
        });
        click(w.findChild<QPushButton*>("btnSetup"));
    }
    const QStringList clips = {path("late.mp4"), path("late.mkv"), path("piped.mkv")};
    {
        ScopedFileDialogAnswer files({clips});
        click(w.findChild<QPushButton*>("btnOpen"));
    }
    ASSERT_EQ(w.lvVideoFile()->count(), clips.size());
    auto* player = w.findChild<WndPlayer*>();
    ASSERT_NE(player, nullptr);
    PlayerView v(*player);
    for (int i = 0; i < clips.size(); ++i) {
        w.lvVideoFile()->selectRow(i);
        ASSERT_TRUE(player->active());
        EXPECT_EQ(player->GetFileName(), clips[i]);
        v.settle();
        EXPECT_EQ(v.rangeText(), "00:00:10");
        click(player->btnCut());
    }
    const Basket& b = w.model().basket;
    ASSERT_EQ(b.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.at(i)->start, 0);
        expectTenSeconds(b.at(i)->end);
    }
    EXPECT_EQ(w.findChild<QLabel*>("lblClipTotalTime")->text(), QStringLiteral("편집시간 00:00:30"));

    QTemporaryDir out;
    {
        ScopedFileDialogAnswer files({{out.filePath("movie")}});
        ScopedMessageCatcher messages;
        ScopedModalAnswer answer([](QDialog& d) { return d.exec(); });
        click(w.findChild<QPushButton*>("btnSave"));
        ASSERT_FALSE(messages.requests().isEmpty());
        EXPECT_EQ(messages.requests().back().text, QStringLiteral("동영상 제작이 완료 되었습니다."));
    }
    test::MovieProbe p;
    ASSERT_TRUE(test::probeMovie(out.filePath("movie.wmv"), p));
    EXPECT_EQ(p.frames, 900);
}

}  // namespace
}  // namespace zib
