// From the editor window to a movie, driven as a user would: clips opened,
// ranges marked and cut in the preview player, a cut turned, music chosen,
// the movie saved as WMV and as FLV; each movie decoded again.
#include "editor/frm_veditor.h"

#include "editor/controls/image_button.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_rotate.h"
#include "editor/dlg_save_video.h"
#include "editor/dlg_setup.h"
#include "editor/dlg_time_range.h"
#include "editor/message_box.h"
#include "editor/modal.h"
#include "editor/video_file_list.h"
#include "editor/wnd_player.h"
#include "movie_check.h"
#include "shell_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

namespace {

constexpr int64_t kSecond = av::kTicksPerSecond;

// Two 3-second clips and a tune, made once: clip a is red with a blue right
// half and a 440 Hz tone, clip b green with 880 Hz, the music 660 Hz.
class EditorMovie : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        made_ = ffmpeg({"-f", "lavfi", "-i",
                        "color=c=red:s=320x240:r=30:d=3,drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill", "-f",
                        "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", "mpeg4", "-q:v",
                        "3", "-g", "15", "-c:a", "pcm_s16le", "-ac", "2", dir_->filePath("a.mkv")}) &&
                ffmpeg({"-f", "lavfi", "-i", "color=c=0x00C000:s=320x240:r=30:d=3", "-f", "lavfi", "-i",
                        "sine=frequency=880:sample_rate=44100:duration=3", "-c:v", "mpeg4", "-q:v", "3", "-g",
                        "15", "-c:a", "pcm_s16le", "-ac", "2", dir_->filePath("b.mkv")}) &&
                ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=4", "-ac", "2",
                        dir_->filePath("music.wav")}) &&
                !findProgram("ffprobe").isEmpty();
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

void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

// Types a range into the player's exact range dialog: minutes, seconds and
// hundredths of its start and end.
void markRange(WndPlayer* player, int startSeconds, int startHundredths, int endSeconds, int endHundredths)
{
    ScopedModalAnswer answer([&](QDialog& d) {
        auto& dlg = dynamic_cast<DlgTimeRange&>(d);
        const std::pair<const char*, int> fields[] = {{"edtSTm1", 0},          {"edtSTm2", startSeconds},
                                                      {"edtSTm3", startHundredths}, {"edtETm1", 0},
                                                      {"edtETm2", endSeconds}, {"edtETm3", endHundredths}};
        for (const auto& [name, value] : fields)
            dlg.findChild<QLineEdit*>(name)->setText(QString::number(value));
        dlg.btnOkClick();
        return dlg.result();
    });
    click(player->findChild<QWidget*>("ImageButton6"));
    EXPECT_EQ(answer.shown(), 1);
}

// Saves through the save button into `file` and lets the production dialog
// run as it does for the user.  The message shown afterwards.
QString saveMovie(FrmVEditor& w, const QString& file)
{
    ScopedFileDialogAnswer files({{file}});
    ScopedMessageCatcher messages;
    ScopedModalAnswer answer([](QDialog& d) {
        EXPECT_NE(qobject_cast<DlgSaveVideo*>(&d), nullptr);
        return d.exec();
    });
    click(w.findChild<QPushButton*>("btnSave"));
    EXPECT_EQ(answer.shown(), 1);
    return messages.requests().isEmpty() ? QString() : messages.requests().back().text;
}

}  // namespace

TEST_F(EditorMovie, CutsRotationAndMusicBecomeWmvAndFlv)
{
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
    EditorOptions o;
    o.tempFolder = folders.path() + "/Kinemark";
    FrmVEditor w(nullptr, o);
    w.resize(1200, 760);
    w.show();
    QCoreApplication::processEvents();

    // Settings: 240 x 160, WMV.
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            dlg.sizeButton(0)->click();
            dlg.rbWMV()->click();
            dlg.btnOkClick();
            return dlg.result();
        });
        click(w.findChild<QPushButton*>("btnSetup"));
    }
    ASSERT_TRUE(w.model().settings.chosen);
    ASSERT_EQ(w.model().settings.width, 240);

    // Open both clips.
    {
        ScopedFileDialogAnswer files({{path("a.mkv"), path("b.mkv")}});
        click(w.findChild<QPushButton*>("btnOpen"));
    }
    ASSERT_EQ(w.lvVideoFile()->count(), 2);

    // Mark and cut 0.50 - 1.50 s of clip a and 1.00 - 2.00 s of clip b.
    auto* player = w.findChild<WndPlayer*>();
    ASSERT_NE(player, nullptr);
    struct Range {
        int row, s, sh, e, eh;
    };
    for (const Range& r : {Range{0, 0, 50, 1, 50}, Range{1, 1, 0, 2, 0}}) {
        w.lvVideoFile()->selectRow(r.row);
        ASSERT_TRUE(player->active());
        markRange(player, r.s, r.sh, r.e, r.eh);
        click(player->btnCut());
    }
    ScopedMessageCatcher noMessages;
    const Basket& b = w.model().basket;
    ASSERT_EQ(b.count(), 2);
    EXPECT_EQ(b.at(0)->sourceFile, path("a.mkv").toStdString());
    EXPECT_EQ(b.at(0)->start, kSecond / 2);
    EXPECT_EQ(b.at(0)->end, 3 * kSecond / 2);
    EXPECT_EQ(b.at(1)->sourceFile, path("b.mkv").toStdString());
    EXPECT_EQ(b.at(1)->start, kSecond);
    EXPECT_EQ(b.at(1)->end, 2 * kSecond);

    // Turn the first cut 90 degrees to the left.
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgRotate&>(d);
            dlg.rotationButton(1)->click();
            dlg.btnOkClick();
            return dlg.result();
        });
        click(w.findChild<QPushButton*>("btnRotate"));
    }
    EXPECT_EQ(b.at(0)->rotation, 1);

    // The music.
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgBGM&>(d);
            dlg.fileName()->setText(path("music.wav"));
            dlg.btnAddClick();
            dlg.btnOkClick();
            return dlg.result();
        });
        click(w.findChild<QPushButton*>("btnBGM"));
    }
    ASSERT_EQ(w.model().musicFiles.size(), 1u);
    EXPECT_TRUE(noMessages.requests().isEmpty());

    // WMV, then FLV chosen in the format box.
    struct Made {
        QString file, container, video;
    };
    std::vector<Made> made;
    QTemporaryDir out;
    EXPECT_EQ(saveMovie(w, out.filePath("movie")), QStringLiteral("동영상 제작이 완료 되었습니다."));
    made.push_back({out.filePath("movie.wmv"), "asf", "wmv2"});
    w.cbCodecType()->setCurrentIndex(1);
    EXPECT_EQ(saveMovie(w, out.filePath("movie.flv")), QStringLiteral("동영상 제작이 완료 되었습니다."));
    made.push_back({out.filePath("movie.flv"), "flv", "flv1"});

    for (const Made& m : made) {
        SCOPED_TRACE(m.file.toStdString());
        MovieProbe p;
        ASSERT_TRUE(probeMovie(m.file, p));
        EXPECT_TRUE(p.container.startsWith(m.container)) << p.container.toStdString();
        EXPECT_EQ(p.videoCodec, m.video);
        EXPECT_EQ(p.width, 240);
        EXPECT_EQ(p.height, 160);
        EXPECT_NEAR(p.fps, 30.0, 0.01);
        // Two ranges of one second, each with the frames at both its ends:
        // 31 frames each.
        EXPECT_NEAR(p.frames, 62, 1);
        EXPECT_FALSE(p.audioCodec.isEmpty());

        const DecodedMovie d = decodeMovie(m.file);
        ASSERT_TRUE(d.ok);
        EXPECT_NEAR(int(d.frames.size()), 62, 1);
        // The first cut turned left: its blue half on top, red below, black
        // bars at the sides (a 240 x 320 picture fitted into 240 x 160).
        const Bitmap32* first = d.frameAt(kSecond / 2);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->width(), 240);
        const Color32 top = first->pixel(120, 30), bottom = first->pixel(120, 130), side = first->pixel(10, 80);
        EXPECT_GT(blueOf(top), 150);
        EXPECT_LT(redOf(top), 90);
        EXPECT_GT(redOf(bottom), 150);
        EXPECT_LT(blueOf(bottom), 90);
        EXPECT_LT(redOf(side) + greenOf(side) + blueOf(side), 60);
        // The second cut: green, fitted between bars (213 x 160).
        const Bitmap32* second = d.frameAt(3 * kSecond / 2);
        ASSERT_NE(second, nullptr);
        EXPECT_GT(greenOf(second->pixel(120, 80)), 150);
        EXPECT_LT(redOf(second->pixel(120, 80)), 80);
        EXPECT_LT(greenOf(second->pixel(3, 80)), 30);
        // Sound: each cut's own tone with the music's under it.
        const double a440 = toneLevel(d.samples, 0.2, 0.6, 440), a880 = toneLevel(d.samples, 0.2, 0.6, 880);
        const double b880 = toneLevel(d.samples, 1.2, 0.6, 880), b440 = toneLevel(d.samples, 1.2, 0.6, 440);
        const double m1 = toneLevel(d.samples, 0.2, 0.6, 660), m2 = toneLevel(d.samples, 1.2, 0.6, 660);
        EXPECT_GT(a440, 0.05);
        EXPECT_GT(b880, 0.05);
        EXPECT_GT(m1, 0.05);
        EXPECT_GT(m2, 0.05);
        EXPECT_LT(a880, a440 / 5);
        EXPECT_LT(b440, b880 / 5);
    }
}
