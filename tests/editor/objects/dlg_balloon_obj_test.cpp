// The balloon dialog: the built-in balloon files, adding with the defaults,
// deleting, balloons whose picture is missing, which layers show against the
// play marker, playing and pausing, and editing the selected balloon.
#include "editor/objects/dlg_balloon_obj.h"

#include "controls/image_button.h"
#include "editor/ui/modal.h"
#include "engine/layers/balloon_layer.h"
#include "engine/objects/obj_balloon.h"
#include "tests/editor/objects/obj_dialog_support.h"
#include "tests/av/numbered_clips.h"
#include "tests/engine/balloon_fixtures.h"

#include <QColorDialog>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zib {
namespace {

using namespace objtest;

// A content folder with the ten built-in balloons (the test balloon under
// each name).
struct Content {
    Content()
    {
        for (int n : DlgBalloonObj::kBalloonNumbers) {
            char name[32];
            std::snprintf(name, sizeof name, "BALLOON_%02d.ztxt", n);
            folder.balloon(name);
        }
        path = QString::fromStdString(folder.path(""));
        if (path.endsWith('/'))
            path.chop(1);
    }
    balloontest::BalloonFolder folder;
    QString path;
};

struct BalloonDialogRig {
    explicit BalloonDialogRig(const QString& contentFolder)
    {
        cuts.push_back(videoCut("a", 10 * kSecond, 40 * kSecond));
        dlg = std::make_unique<DlgBalloonObj>(nullptr, fakePlayback(&fake), &contentFolder);
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        dlg->show();
    }
    template <class T>
    T* child(const char* name) const
    {
        return dlg->findChild<T*>(name);
    }
    BalloonFrameObj* balloon(size_t i) const
    {
        return static_cast<BalloonFrameObj*>(cuts[0]->objects.balloons().at(i).get());
    }
    BalloonFrameObj* add(const QString& file, int64_t start, int64_t duration, IntRect rect = {20, 20, 150, 150})
    {
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = file.toStdString();
        b->start = start;
        b->duration = duration;
        b->rect = rect;
        b->SetText("b");
        return static_cast<BalloonFrameObj*>(cuts[0]->objects.AddBalloon(std::move(b)));
    }
    // Puts the play marker (and position) at t.
    void playAt(int64_t t)
    {
        dlg->SeekAndGrab(t);
        dlg->MovePlayMarker(t);
    }
    int rows() const { return dlg->lvBalloon()->topLevelItemCount(); }

    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgBalloonObj> dlg;
};

TEST(DlgBalloonObj, TheBuiltInBalloonFiles)
{
    const QStringList files = DlgBalloonObj::BalloonFilesOf("/c");
    const QStringList want = {"/c/BALLOON_01.ztxt", "/c/BALLOON_02.ztxt", "/c/BALLOON_03.ztxt", "/c/BALLOON_04.ztxt",
                              "/c/BALLOON_05.ztxt", "/c/BALLOON_06.ztxt", "/c/BALLOON_07.ztxt", "/c/BALLOON_08.ztxt",
                              "/c/BALLOON_11.ztxt", "/c/BALLOON_10.ztxt"};
    EXPECT_EQ(files, want);
    // No content folder: every balloon is missing, none lies at the root.
    for (const QString& f : DlgBalloonObj::BalloonFilesOf(QString()))
        EXPECT_TRUE(f.isEmpty());

    Content content;
    BalloonDialogRig r(content.path);
    EXPECT_EQ(r.dlg->balloonPath(), content.path + "/BALLOON_01.ztxt");
    r.dlg->btnBalloonClick(8);
    EXPECT_EQ(r.dlg->balloonPath(), content.path + "/BALLOON_11.ztxt");
    r.dlg->btnBalloonClick(9);
    EXPECT_EQ(r.dlg->balloonPath(), content.path + "/BALLOON_10.ztxt");
    // Exactly one button looks pressed.
    int pressed = 0;
    for (int i = 0; i < 10; ++i)
        pressed += r.dlg->balloonButton(i)->imageUp() == r.dlg->balloonButton(i)->imageDown();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(r.dlg->balloonButton(9)->imageUp(), r.dlg->balloonButton(9)->imageDown());
}

TEST(DlgBalloonObj, AddingWithTheDefaultsAndDeletingTheLast)
{
    Content content;
    BalloonDialogRig r(content.path);
    EXPECT_TRUE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    EXPECT_EQ(r.child<QComboBox>("cbFont")->currentText(), QString::fromUtf8("굴림"));
    EXPECT_EQ(r.child<QComboBox>("cbStyle")->currentIndex(), 2);
    r.dlg->btnAddBalloonClick();
    ASSERT_EQ(r.cuts[0]->objects.balloons().size(), 1u);
    BalloonFrameObj* b = r.balloon(0);
    EXPECT_EQ(b->contentPath, (content.path + "/BALLOON_01.ztxt").toStdString());
    EXPECT_EQ(b->rect, (IntRect{20, 20, 150, 150}));
    EXPECT_EQ(b->lines, std::vector<std::string>{"말풍선"});
    EXPECT_EQ(b->fontName, "굴림");
    EXPECT_EQ(b->colour, 0u);
    EXPECT_TRUE(b->bold);
    EXPECT_FALSE(b->italic);
    EXPECT_EQ(b->start, 10 * kSecond);
    EXPECT_EQ(b->duration, 30 * kSecond);
    EXPECT_EQ(b->appearKind, 0u);
    EXPECT_EQ(b->appearLength, 0);
    EXPECT_FALSE(b->picture.empty());  // prepared
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.dlg->lvBalloon()->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(r.dlg->lvBalloon()->topLevelItem(0)->text(1), QString::fromUtf8("말풍선"));
    EXPECT_FALSE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    ASSERT_NE(r.dlg->selLayer(), nullptr);
    EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), b);
    EXPECT_EQ(r.dlg->imgView()->selected(), r.dlg->selLayer());
    EXPECT_EQ(r.dlg->curObject(), b);
    EXPECT_EQ(r.dlg->selLayer()->pictureWidth, balloontest::kPictureWidth);

    r.dlg->btnDelBalloonClick();
    EXPECT_TRUE(r.cuts[0]->objects.balloons().empty());
    EXPECT_EQ(r.rows(), 0);
    EXPECT_TRUE(r.dlg->pnlTip()->isVisibleTo(r.dlg->body()));
    EXPECT_EQ(r.dlg->curObject(), nullptr);
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    // Nothing selected: deleting does nothing.
    r.dlg->btnDelBalloonClick();
}

TEST(DlgBalloonObj, ABalloonWhosePictureIsMissingCanBeSelectedAndDeleted)
{
    Content content;
    BalloonDialogRig r(content.path);
    r.add(content.path + "/BALLOON_01.ztxt", 10 * kSecond, 30 * kSecond);
    r.add(content.path + "/gone.ztxt", 10 * kSecond, 30 * kSecond);
    r.dlg->SelectCut(0);
    ASSERT_EQ(r.rows(), 2);
    ASSERT_NE(r.dlg->layerOf(r.balloon(1)), nullptr);
    // Chosen by its row.
    r.dlg->lvBalloon()->setCurrentItem(r.dlg->lvBalloon()->topLevelItem(1));
    ASSERT_NE(r.dlg->selLayer(), nullptr);
    EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), r.balloon(1));
    r.dlg->btnDelBalloonClick();
    ASSERT_EQ(r.cuts[0]->objects.balloons().size(), 1u);
    EXPECT_EQ(r.balloon(0)->contentPath, (content.path + "/BALLOON_01.ztxt").toStdString());

    // Without a content folder a new balloon is a missing one, and still
    // gets its row.
    BalloonDialogRig empty(QString{});
    empty.dlg->btnAddBalloonClick();
    ASSERT_EQ(empty.cuts[0]->objects.balloons().size(), 1u);
    EXPECT_TRUE(empty.balloon(0)->contentPath.empty());
    EXPECT_EQ(empty.rows(), 1);
    EXPECT_NE(empty.dlg->selLayer(), nullptr);
}

TEST(DlgBalloonObj, LayersShowWhereThePlayMarkerIs)
{
    Content content;
    BalloonDialogRig r(content.path);
    const QString file = content.path + "/BALLOON_01.ztxt";
    BalloonFrameObj* early = r.add(file, 10 * kSecond, 5 * kSecond);
    BalloonFrameObj* late = r.add(file, 25 * kSecond, 10 * kSecond, {300, 200, 450, 350});
    r.dlg->SelectCut(0);
    ZibBalloonLayer* a = r.dlg->layerOf(early);
    ZibBalloonLayer* b = r.dlg->layerOf(late);
    ASSERT_TRUE(a && b);
    // Right after opening all layers show.
    EXPECT_TRUE(a->visible() && b->visible());
    r.playAt(12 * kSecond);
    r.dlg->UpdateLayerVisibility();
    EXPECT_TRUE(a->visible());
    EXPECT_FALSE(b->visible());
    r.playAt(30 * kSecond);
    r.dlg->UpdateLayerVisibility();
    EXPECT_FALSE(a->visible());
    EXPECT_TRUE(b->visible());

    // Playing: no layer shows, the balloons are in the frames.
    r.dlg->btnPlayClick();
    r.fake->clock().advance(kSecond);
    r.fake->pump();
    EXPECT_FALSE(a->visible() || b->visible());
    EXPECT_FALSE(r.dlg->showLayers());
    const Bitmap32& shown = r.dlg->imgView()->bitmap();
    EXPECT_EQ(shown.pixel(375, 275), balloontest::kBody);  // the late balloon's middle
    // Paused: those whose span holds the position show as layers again.
    r.dlg->btnStopClick();
    EXPECT_TRUE(r.dlg->showLayers());
    EXPECT_FALSE(a->visible());
    EXPECT_TRUE(b->visible());
    EXPECT_NE(r.dlg->imgView()->bitmap().pixel(375, 275), balloontest::kBody);  // the layer shows it now
}

TEST(DlgBalloonObj, ASpanDragPullsThePlayPositionIntoTheBalloon)
{
    Content content;
    BalloonDialogRig r(content.path);
    BalloonFrameObj* b = r.add(content.path + "/BALLOON_01.ztxt", 20 * kSecond, 10 * kSecond);
    r.dlg->SelectCut(0);
    r.playAt(35 * kSecond);
    r.dlg->SelectLayer(r.dlg->layerOf(b));
    // Selecting pulled the position to 0.1 s before the span's end.
    EXPECT_EQ(r.fake->seeks.back().time, 30 * kSecond - 1'000'000);
    // Moving the span's end before the position pulls it to 0.1 s before
    // the new end, and the balloon stays shown there.
    const int l = r.dlg->gauge()->x();
    dragMarker(r.dlg->imgRightRange(), l + r.dlg->TimeToX(25 * kSecond));
    EXPECT_EQ(b->endTime(), r.dlg->rangeEnd());
    EXPECT_EQ(r.fake->seeks.back().time, b->endTime() - 1'000'000);
    EXPECT_TRUE(r.dlg->layerOf(b)->visible());
    // Moving its start after the position pulls it to the start.
    r.playAt(21 * kSecond);
    dragMarker(r.dlg->imgLeftRange(), l + r.dlg->TimeToX(23 * kSecond));
    EXPECT_EQ(b->start, r.dlg->rangeStart());
    EXPECT_EQ(r.fake->seeks.back().time, b->start);
    EXPECT_TRUE(r.dlg->layerOf(b)->visible());
}

// A balloon that lies (partly) outside its cut -- as a project can hold it,
// made on a longer cut -- is sought where the cut shows it: the part of its
// span inside the cut, or the cut's end nearest to it; the play marker stays
// on the gauge and the balloon stays chosen, shown there.
TEST(DlgBalloonObj, ChoosingABalloonOutsideItsCutStaysInTheCut)
{
    struct Case {
        const char* what;
        int64_t start, duration;  // the balloon's span; the cut is 10 s .. 40 s of "a"
        int64_t playFrom;         // where the play marker stands before
        int64_t seekTo;           // where choosing the balloon seeks
    };
    const Case cases[] = {
        {"wholly after the cut", 45 * kSecond, 5 * kSecond, 20 * kSecond, 40 * kSecond - 1'000'000},
        {"wholly before the cut", 2 * kSecond, 3 * kSecond, 20 * kSecond, 10 * kSecond},
        {"from inside to beyond the cut's end", 35 * kSecond, 15 * kSecond, 20 * kSecond, 35 * kSecond},
        {"from before the cut into it", 5 * kSecond, 10 * kSecond, 30 * kSecond, 15 * kSecond - 1'000'000},
        {"around the whole cut", 5 * kSecond, 50 * kSecond, 30 * kSecond, -1},
    };
    Content content;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BalloonDialogRig r(content.path);
        BalloonFrameObj* b = r.add(content.path + "/BALLOON_01.ztxt", c.start, c.duration);
        r.dlg->SelectCut(0);
        userDragMarker(r.dlg->imgProgress(), r.dlg->gauge()->x() + r.dlg->TimeToX(c.playFrom));
        const int64_t before = r.dlg->playback().position();
        ASSERT_GE(before, 10 * kSecond);
        const size_t seeks = r.fake->seeks.size();

        QTreeWidget* rows = r.dlg->lvBalloon();
        ASSERT_EQ(rows->topLevelItemCount(), 1);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
        EXPECT_EQ(r.dlg->curObject(), b);
        if (c.seekTo < 0) {
            EXPECT_EQ(r.fake->seeks.size(), seeks);  // the position was inside already
        } else {
            ASSERT_GT(r.fake->seeks.size(), seeks);
            EXPECT_EQ(r.fake->seeks.back().time, c.seekTo);
        }
        const int64_t at = r.dlg->playback().position();
        EXPECT_GE(at, 10 * kSecond);
        EXPECT_LE(at, 40 * kSecond);
        // The marker's hot point on the gauge.
        const int hot = r.dlg->imgProgress()->x() + 3 - r.dlg->gauge()->x();
        EXPECT_GE(hot, 0);
        EXPECT_LE(hot, r.dlg->gauge()->width());
        EXPECT_EQ(hot, r.dlg->TimeToX(at));
        // Still chosen and shown, to be edited or moved into the cut.
        ASSERT_NE(r.dlg->selLayer(), nullptr);
        EXPECT_EQ(r.dlg->objectOf(r.dlg->selLayer()), b);
        EXPECT_TRUE(r.dlg->selLayer()->visible());
    }
}

TEST(DlgBalloonObj, ChoosingABalloonLandsInsideItsSpanWhateverTheFrameRate)
{
    // A clip of one frame a second (frames at 0, 1, 2, ... s) and a balloon
    // from 2 s to 3.5 s: 0.1 s before its end has no frame of its own.
    const QString ffmpeg = testclips::ffmpegProgram();
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString clip = dir.filePath("sparse.avi");
    ASSERT_TRUE(makeClip(ffmpeg, "testsrc=size=96x64:rate=1:duration=8", "2", clip));

    Content content;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(videoCut(clip.toStdString(), 0, 8 * kSecond));
    auto b = std::make_unique<BalloonFrameObj>();
    b->contentPath = (content.path + "/BALLOON_01.ztxt").toStdString();
    b->start = 2 * kSecond;
    b->duration = 15'000'000;
    b->rect = {20, 20, 150, 150};
    b->SetText("b");
    BalloonFrameObj* balloon = static_cast<BalloonFrameObj*>(cuts[0]->objects.AddBalloon(std::move(b)));

    DlgBalloonObj dlg(nullptr, av::createPlayback(stillPlayback()), &content.path);
    dlg.SetVideoSize(320, 240);
    dlg.SetCuts(raw(cuts));
    dlg.show();
    ASSERT_TRUE(dlg.clipOpen());

    // The play marker to 6 s: the balloon hides.
    userDragMarker(dlg.imgProgress(), dlg.gauge()->x() + dlg.TimeToX(6 * kSecond));
    ASSERT_GT(dlg.playback().position(), balloon->endTime());
    ZibBalloonLayer* layer = dlg.layerOf(balloon);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->visible());

    // Its row clicked: the play position lands inside its span, and the
    // balloon stays shown and selected.
    QTreeWidget* rows = dlg.lvBalloon();
    const QRect row = rows->visualItemRect(rows->topLevelItem(0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_GE(dlg.playback().position(), balloon->start);
    EXPECT_LE(dlg.playback().position(), balloon->endTime());
    EXPECT_EQ(dlg.curObject(), balloon);
    EXPECT_EQ(dlg.selLayer(), layer);
    EXPECT_TRUE(layer->visible());
}

TEST(DlgBalloonObj, EditingTheSelectedBalloon)
{
    Content content;
    BalloonDialogRig r(content.path);
    BalloonFrameObj* b = r.add(content.path + "/BALLOON_01.ztxt", 10 * kSecond, 30 * kSecond);
    b->SetText("first\r\nline two");
    BalloonFrameObj* other = r.add(content.path + "/BALLOON_01.ztxt", 10 * kSecond, 30 * kSecond, {300, 300, 400, 400});
    r.dlg->SelectCut(0);
    r.dlg->SelectLayer(r.dlg->layerOf(b));
    EXPECT_EQ(r.child<QPlainTextEdit>("memoText")->toPlainText(), "first\nline two");
    // Selecting another balloon does not write the memo's old text to it.
    r.dlg->SelectLayer(r.dlg->layerOf(other));
    EXPECT_EQ(other->lines, std::vector<std::string>{"b"});
    EXPECT_EQ(b->lines, (std::vector<std::string>{"first", "line two"}));
    r.dlg->SelectLayer(r.dlg->layerOf(b));

    r.child<QPlainTextEdit>("memoText")->setPlainText("new\ntext");
    EXPECT_EQ(b->lines, (std::vector<std::string>{"new", "text"}));
    EXPECT_EQ(r.dlg->selLayer()->lines, (std::vector<std::string>{"new", "text"}));
    r.child<QComboBox>("cbStyle")->setCurrentIndex(1);
    EXPECT_FALSE(b->bold);
    EXPECT_TRUE(b->italic);
    ScopedModalAnswer answer([](QDialog& d) {
        auto& c = dynamic_cast<QColorDialog&>(d);
        EXPECT_EQ(c.windowTitle(), "Set color");
        c.setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Accepted);
    });
    r.dlg->shpColorMouseDown();
    EXPECT_EQ(b->colour, 0x1E140Au);
    EXPECT_EQ(r.dlg->selLayer()->colour, 0x1E140Au);
    EXPECT_EQ(other->colour, 0u);
    // Moving the layer moves the balloon.
    r.dlg->selLayer()->setLocation(QRectF(50, 60, 200, 100));
    emit r.dlg->imgView()->layerMoved(r.dlg->selLayer());
    EXPECT_EQ(b->rect, (IntRect{50, 60, 250, 160}));
    // Without a selection the colour choice changes only the colour well.
    r.dlg->SelectLayer(nullptr);
    r.dlg->shpColorMouseDown();
    EXPECT_EQ(other->colour, 0u);
}

}  // namespace
}  // namespace zib
