// From the editor window to a movie, driven as a user would: clips opened,
// ranges marked and cut in the preview player, a cut turned, music chosen,
// the movie saved as WMV and as FLV; each movie decoded again.
#include "editor/frm_veditor.h"

#include "editor/basket_strip.h"
#include "editor/content/dlg_web_contents.h"
#include "controls/image_button.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_ins_image.h"
#include "editor/dlg_logo_obj.h"
#include "editor/dlg_make_cover.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_rotate.h"
#include "editor/dlg_save_video.h"
#include "editor/dlg_set_effect.h"
#include "editor/dlg_setup.h"
#include "editor/dlg_time_range.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_deco_contents.h"
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_text_obj2.h"
#include "editor/video_file_list.h"
#include "editor/wnd_player.h"
#include "editor/content_export.h"
#include "engine/layers/balloon_layer.h"
#include "engine/objects/obj_balloon.h"
#include "movie_check.h"
#include "shell_support.h"
#include "tests/common/media_time.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace zib;
using namespace zib::test;

namespace {

using zib::test::kSecond;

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

// Presses `button` and works the dialog it opens with `steps`; OK closes it.
// The number of dialogs shown.
template <class Dialog>
int throughDialog(QWidget* button, const std::function<void(Dialog&)>& steps)
{
    ScopedModalAnswer answer([&](QDialog& d) {
        auto& dlg = dynamic_cast<Dialog&>(d);
        steps(dlg);
        dlg.btnOkClick();
        return dlg.result();
    });
    click(button);
    return answer.shown();
}

// Types a range into the player's exact range dialog: minutes, seconds and
// hundredths of its start and end.
void markRange(WndPlayer* player, int startSeconds, int startHundredths, int endSeconds, int endHundredths)
{
    const int shown = throughDialog<DlgTimeRange>(player->findChild<QWidget*>("ImageButton6"), [&](DlgTimeRange& dlg) {
        const std::pair<const char*, int> fields[] = {{"edtSTm1", 0},          {"edtSTm2", startSeconds},
                                                      {"edtSTm3", startHundredths}, {"edtETm1", 0},
                                                      {"edtETm2", endSeconds}, {"edtETm3", endHundredths}};
        for (const auto& [name, value] : fields)
            dlg.findChild<QLineEdit*>(name)->setText(QString::number(value));
    });
    EXPECT_EQ(shown, 1);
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

void chooseSmallSettings(FrmVEditor& w)
{
    throughDialog<DlgSetup>(w.findChild<QPushButton*>("btnSetup"), [](DlgSetup& dlg) {
        dlg.sizeButton(0)->click();  // 240 x 160
        dlg.rbWMV()->click();
    });
}

// Opens the clips and cuts one range of each (seconds and hundredths).
void openAndCut(FrmVEditor& w, const QStringList& clips, const std::vector<std::array<int, 4>>& ranges)
{
    {
        ScopedFileDialogAnswer files({clips});
        click(w.findChild<QPushButton*>("btnOpen"));
    }
    auto* player = w.findChild<WndPlayer*>();
    ASSERT_NE(player, nullptr);
    for (size_t i = 0; i < ranges.size(); ++i) {
        w.lvVideoFile()->selectRow(int(i));
        ASSERT_TRUE(player->active());
        markRange(player, ranges[i][0], ranges[i][1], ranges[i][2], ranges[i][3]);
        click(player->btnCut());
    }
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
    chooseSmallSettings(w);
    ASSERT_TRUE(w.model().settings.chosen);
    ASSERT_EQ(w.model().settings.width, 240);

    // Open both clips; mark and cut 0.50 - 1.50 s of clip a and 1.00 - 2.00 s
    // of clip b.
    openAndCut(w, {path("a.mkv"), path("b.mkv")}, {{0, 50, 1, 50}, {1, 0, 2, 0}});
    ASSERT_EQ(w.lvVideoFile()->count(), 2);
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
    throughDialog<DlgRotate>(w.findChild<QPushButton*>("btnRotate"),
                             [](DlgRotate& dlg) { dlg.rotationButton(1)->click(); });
    EXPECT_EQ(b.at(0)->rotation, 1);

    // The music.
    throughDialog<DlgBGM>(w.findChild<QPushButton*>("btnBGM"), [](DlgBGM& dlg) {
        dlg.fileName()->setText(path("music.wav"));
        dlg.btnAddClick();
    });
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
        // Two ranges of one second, each with the frames before its end: 30
        // frames each.
        EXPECT_EQ(p.frames, 60);
        EXPECT_FALSE(p.audioCodec.isEmpty());

        const DecodedMovie d = decodeMovie(m.file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(int(d.frames.size()), 60);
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

// ---- every kind of cut and object, through a project, to every format ---------

namespace {

bool yellow(Color32 c) { return redOf(c) > 180 && greenOf(c) > 180 && blueOf(c) < 100; }
bool bright(Color32 c) { return redOf(c) > 170 && greenOf(c) > 170; }
bool grey(Color32 c)
{
    return std::abs(redOf(c) - greenOf(c)) < 24 && std::abs(greenOf(c) - blueOf(c)) < 24;
}

int countPixels(const Bitmap32& f, const QRect& r, const std::function<bool(Color32)>& test)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(f.pixel(x, y)))
                ++n;
    return n;
}

}  // namespace

TEST_F(EditorMovie, EveryKindOfCutAndObjectThroughAProjectToEveryFormat)
{
    ScopedUserFolders folders;
    // The editor's own plugins: the content with its speech balloons.
    ScopedPluginFolder plugins(pluginCase(""));
    QTemporaryDir out;
    const QString project = out.filePath("edit.vprj");
    const QString picture = out.filePath("picture.png");
    {
        // The picture for the picture cut: red above blue, the frame's size.
        QImage img(240, 160, QImage::Format_RGB32);
        img.fill(QColor(0, 0, 255));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 240; ++x)
                img.setPixelColor(x, y, QColor(255, 0, 0));
        ASSERT_TRUE(img.save(picture));
    }
    const QRect logoBox(200, 8, 28, 16);
    {
        EditorOptions o;
        o.tempFolder = folders.path() + "/Kinemark";
        FrmVEditor w(nullptr, o);
        w.resize(1200, 760);
        w.show();
        QCoreApplication::processEvents();
        chooseSmallSettings(w);
        ASSERT_TRUE(w.model().settings.chosen);
        // Two video cuts of one second.
        openAndCut(w, {path("a.mkv"), path("b.mkv")}, {{0, 50, 1, 50}, {1, 0, 2, 0}});
        Basket& b = w.model().basket;
        ASSERT_EQ(b.count(), 2);

        // The cover, two seconds, in front.
        {
            ScopedModalAnswer answer([](QDialog& d) {
                auto& dlg = dynamic_cast<DlgMakeCover&>(d);
                dlg.pnCommonColorClick(qRgb(0x20, 0x40, 0x80));
                dlg.delayEdit()->setValue(2);
                return 1;
            });
            click(w.findChild<QPushButton*>("btnCover"));
        }
        ASSERT_EQ(b.count(), 3);
        ASSERT_EQ(b.at(0)->kind, CutKind::Cover);

        // A subtitle on the first video cut, typed in the subtitle dialog.
        throughDialog<DlgTextObj2>(w.findChild<QPushButton*>("btnSubText"), [](DlgTextObj2& dlg) {
            dlg.FormShow();
            dlg.findChild<QPlainTextEdit*>("memoText")->setPlainText(QStringLiteral("자막 SUB"));
            dlg.btnAddClick();
        });
        ASSERT_EQ(b.at(1)->objects.texts().size(), 1u);

        // A balloon and a filter (grey) on the second video cut.
        throughDialog<DlgBalloonObj>(w.findChild<QPushButton*>("btnBalloon"), [](DlgBalloonObj& dlg) {
            dlg.FormShow();
            dlg.btnNextClick();
            dlg.btnBalloonClick(0);
            EXPECT_FALSE(dlg.balloonPath().isEmpty());
            dlg.btnAddBalloonClick();
        });
        ASSERT_EQ(b.at(2)->objects.balloons().size(), 1u);
        throughDialog<DlgFrameFilter>(w.findChild<QPushButton*>("btnFilterEffect"), [](DlgFrameFilter& dlg) {
            dlg.FormShow();
            dlg.btnNextClick();
            dlg.btnAddFilterClick();
            dlg.findChild<QCheckBox*>("chkGray")->setChecked(true);
        });
        ASSERT_EQ(b.at(2)->objects.filters().size(), 1u);

        // A decoration on the second video cut, as a picked icon gives one.
        throughDialog<DlgDecoContents>(w.findChild<QPushButton*>("btnIcon"), [](DlgDecoContents& dlg) {
            dlg.FormShow();
            dlg.btnNextClick();
            EXPECT_NE(dlg.AddIcon(Bitmap32(16, 16, 0xFFFFFFFF)), nullptr);
        });
        ASSERT_EQ(b.at(2)->objects.list(FrameObjList::Picture).size(), 1u);

        // A picture cut of two seconds.
        {
            ScopedFileDialogAnswer files({{picture}});
            throughDialog<DlgInsImage>(w.findChild<QPushButton*>("btnAddImage"), [](DlgInsImage& dlg) {
                dlg.btnBrowseClick();
                dlg.edtDelay()->setValue(2);
            });
        }
        ASSERT_EQ(b.count(), 4);
        ASSERT_EQ(b.at(3)->kind, CutKind::Picture);

        // The credits, three seconds.
        throughDialog<DlgMakeEnding>(w.findChild<QPushButton*>("btnEnding"), [](DlgMakeEnding& dlg) {
            dlg.findChild<QLineEdit*>("edtSubject")->setText(QStringLiteral("감독 DIRECTOR"));
            dlg.findChild<QPlainTextEdit*>("memoContent")->setPlainText(QStringLiteral("홍길동 HONG\nKIM LEE PARK"));
            dlg.btnAddClick();
            dlg.edtDur()->setValue(3);
        });
        ASSERT_EQ(b.count(), 5);
        ASSERT_EQ(b.at(4)->kind, CutKind::Ending);

        // A magenta fill box as the logo, top right.
        {
            ScopedModalAnswer answer([&](QDialog& d) {
                if (auto* colour = qobject_cast<QColorDialog*>(&d)) {
                    colour->setCurrentColor(QColor(255, 0, 255));
                    return int(QDialog::Accepted);
                }
                auto& dlg = dynamic_cast<DlgLogoObj&>(d);
                dlg.btnAddFillClick();
                EXPECT_NE(dlg.selected(), nullptr);
                if (dlg.selected())
                    dlg.selected()->setLocation(QRectF(logoBox));
                dlg.btnImgColorClick();
                dlg.btnOkClick();
                return dlg.result();
            });
            click(w.findChild<QPushButton*>("btnLogo"));
        }
        ASSERT_EQ(w.model().logo.items.size(), 1u);

        // A border: a cyan edge of 3 pixels with a clear middle.
        {
            Bitmap32 border(240, 160, 0x00000000);
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 240; ++x)
                    if (x < 3 || y < 3 || x >= 237 || y >= 157)
                        border.setPixel(x, y, 0xFF00FFFF);
            border.setDrawMode(DrawMode::Blend);
            ScopedModalAnswer answer([&](QDialog& d) {
                dynamic_cast<DlgWebContents&>(d).setPicture(border);
                return int(DlgContents::ResultOk);
            });
            click(w.findChild<QPushButton*>("btnBoder"));
        }
        ASSERT_FALSE(w.model().border.empty());

        // The music.
        throughDialog<DlgBGM>(w.findChild<QPushButton*>("btnBGM"), [](DlgBGM& dlg) {
            dlg.fileName()->setText(path("music.wav"));
            dlg.btnAddClick();
        });

        // A one-second transition into the picture cut (panel 4).
        throughDialog<DlgSetEffect>(w.basketStrip()->findChild<QWidget*>("pnlEffect4"), [](DlgSetEffect& dlg) {
            dlg.imgSelectEffectOver_0Click(4);  // effect 5
            dlg.secondsEdit()->setText("1");
        });
        ASSERT_NE(b.at(3)->transitionEffect, 0);

        // Saved as a project.
        ScopedFileDialogAnswer files({{project}});
        ScopedMessageCatcher messages;
        click(w.findChild<QPushButton*>("btnPrjSave"));
        ASSERT_TRUE(messages.requests().isEmpty()) << messages.requests()[0].text.toStdString();
    }

    // Reopened in a fresh editor window.
    EditorOptions o;
    o.tempFolder = folders.path() + "/Kinemark2";
    FrmVEditor w(nullptr, o);
    w.resize(1200, 760);
    w.show();
    {
        ScopedFileDialogAnswer files({{project}});
        ScopedMessageCatcher messages;
        click(w.findChild<QPushButton*>("btnPrjOpen"));
        ASSERT_TRUE(messages.requests().isEmpty()) << messages.requests()[0].text.toStdString();
    }
    const Basket& b = w.model().basket;
    ASSERT_EQ(b.count(), 5);
    EXPECT_EQ(b.at(1)->objects.texts().size(), 1u);
    EXPECT_EQ(b.at(2)->objects.balloons().size(), 1u);
    EXPECT_EQ(b.at(2)->objects.filters().size(), 1u);
    EXPECT_EQ(b.at(2)->objects.list(FrameObjList::Picture).size(), 1u);
    EXPECT_EQ(w.model().logo.items.size(), 1u);
    EXPECT_EQ(w.model().musicFiles.size(), 1u);
    EXPECT_EQ(w.model().settings.width, 240);

    struct Format {
        int index;
        const char* file;
        const char* container;
        const char* video;
    };
    const Format formats[] = {{0, "movie.wmv", "asf", "wmv2"},
                              {1, "movie.flv", "flv", "flv1"},
                              {2, "movie.avi", "avi", "mpeg4"},
                              {3, "movie.mpg", "mpeg", "mpeg1video"},
                              {4, "movie.mp4", "mov,mp4", "h264"}};
    // Cover 60 frames, the video cuts 30 each, the picture 60, the ending 90.
    constexpr int kFrames = 60 + 30 + 30 + 60 + 90;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const QString file = out.filePath(f.file);
        if (f.index <= 1) {
            // The editor offers these two.
            w.cbCodecType()->setCurrentIndex(f.index);
            EXPECT_EQ(saveMovie(w, file), QStringLiteral("동영상 제작이 완료 되었습니다."));
        } else {
            // The other three from the same edit, set up as the save command
            // sets up the production dialog.
            DlgSaveVideo dlg(&w);
            for (CutInfo* c : b.list())
                dlg.AddCut(c);
            const OutputSettings& s = w.model().settings;
            dlg.SetOutput(f.index, s.bitRate, s.width, s.height);
            dlg.setBorder(&w.model().border);
            dlg.setLogo(&w.model().logo);
            dlg.setUploadMode(false);
            dlg.setOutputPath(file);
            dlg.setMusicList({QString::fromStdString(w.model().musicFiles[0])});
            dlg.setVolumes(w.model().musicVolume, w.model().clipVolume);
            ScopedMessageCatcher messages;
            EXPECT_EQ(dlg.exec(), DlgSaveVideo::ResultOk) << dlg.failure().toStdString();
        }
        MovieProbe p;
        ASSERT_TRUE(probeMovie(file, p));
        EXPECT_TRUE(p.container.startsWith(f.container)) << p.container.toStdString();
        EXPECT_EQ(p.videoCodec, f.video);
        EXPECT_EQ(p.width, 240);
        EXPECT_EQ(p.height, 160);
        EXPECT_NEAR(p.fps, 30.0, 0.01);
        EXPECT_EQ(p.frames, kFrames);

        const DecodedMovie d = decodeMovie(file);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(int(d.frames.size()), kFrames);
        const QRect inside(6, 6, 228, 148);
        // Every sampled frame: the border at the edge, the logo's box.
        for (int i : {30, 75, 106, 170, 227}) {
            SCOPED_TRACE(i);
            const Bitmap32& fr = d.frames[size_t(i)];
            const Color32 edge = fr.pixel(1, 80), logo = fr.pixel(logoBox.center().x(), logoBox.center().y());
            EXPECT_GT(greenOf(edge), 180);
            EXPECT_GT(blueOf(edge), 180);
            EXPECT_LT(redOf(edge), 80);
            EXPECT_GT(redOf(logo), 180);
            EXPECT_GT(blueOf(logo), 180);
            EXPECT_LT(greenOf(logo), 80);
        }
        // The subtitle on the first video cut.
        EXPECT_GT(countPixels(d.frames[75], inside, yellow), 20);
        EXPECT_EQ(countPixels(d.frames[30], inside, yellow), 0);
        // The second video cut, grey under its filter (green without it).
        EXPECT_TRUE(grey(d.frames[106].pixel(200, 130))) << std::hex << d.frames[106].pixel(200, 130);
        // The picture cut after its transition: red above blue.
        const Bitmap32& pic = d.frames[170];
        EXPECT_GT(redOf(pic.pixel(120, 40)), 180);
        EXPECT_LT(blueOf(pic.pixel(120, 40)), 80);
        EXPECT_GT(blueOf(pic.pixel(120, 120)), 180);
        EXPECT_LT(redOf(pic.pixel(120, 120)), 80);
        // The credits over the black ending.
        EXPECT_GT(countPixels(d.frames[227], inside, bright), 20);
        // The music under everything, the cover included.
        EXPECT_GT(toneLevel(d.samples, 0.5, 1.0, 660), 0.05);
        EXPECT_GT(toneLevel(d.samples, 7.0, 1.0, 660), 0.05);
    }
}

// ---- a project with balloons, opened by another user ---------------------------

namespace {

bool white(Color32 c) { return redOf(c) > 200 && greenOf(c) > 200 && blueOf(c) > 200; }

// Opens the project through "PRJ열기" in a window whose content folder is
// `temp`, produces the movie through "동영상 저장" and returns the
// completion message; the window's balloons and the movie's middle frame go
// to the caller.
struct Reopened {
    std::vector<std::string> balloonPaths;
    bool balloonPictures = false;
    int dialogPictures = -1;  // balloons that the balloon dialog shows with their picture
    QString message;
    int whiteInBalloon = -1;
};

Reopened reopenAndProduce(const QString& temp, const QString& project, const QString& movie)
{
    Reopened r;
    EditorOptions o;
    o.tempFolder = temp;
    FrmVEditor w(nullptr, o);
    w.resize(1200, 760);
    w.show();
    QCoreApplication::processEvents();
    {
        ScopedFileDialogAnswer files({{project}});
        ScopedMessageCatcher messages;
        click(w.findChild<QPushButton*>("btnPrjOpen"));
        EXPECT_TRUE(messages.requests().isEmpty()) << messages.requests()[0].text.toStdString();
    }
    EXPECT_EQ(w.model().basket.count(), 1);
    if (w.model().basket.count() != 1)
        return r;
    r.balloonPictures = true;
    for (const FrameObjPtr& obj : w.model().basket.at(0)->objects.balloons()) {
        const auto* b = dynamic_cast<const BalloonFrameObj*>(obj.get());
        r.balloonPaths.push_back(b ? b->contentPath : "");
        r.balloonPictures = r.balloonPictures && b && !b->picture.empty();
    }
    // The balloon dialog shows each balloon with its picture (or a marked
    // box in its place).
    throughDialog<DlgBalloonObj>(w.findChild<QPushButton*>("btnBalloon"), [&](DlgBalloonObj& dlg) {
        dlg.FormShow();
        r.dialogPictures = 0;
        for (const FrameObjPtr& obj : w.model().basket.at(0)->objects.balloons()) {
            const auto* layer = static_cast<const ZibBalloonLayer*>(obj->layerLink);
            if (layer && layer->pictureWidth > 0)
                ++r.dialogPictures;
        }
    });
    r.message = saveMovie(w, movie);
    const DecodedMovie d = decodeMovie(movie);
    EXPECT_TRUE(d.ok);
    if (d.frames.size() > 15)
        r.whiteInBalloon = countPixels(d.frames[15], QRect(60, 34, 50, 10), white);
    return r;
}

}  // namespace

// A built-in balloon is saved with the path of the saving user's content
// folder, which another user cannot read (or which is gone by the time the
// project is opened): the project opens with the built-in balloon of the
// opening user's content folder, and the movie shows it.  A balloon whose
// picture cannot be found at all is named in the completion message.
TEST_F(EditorMovie, BuiltInBalloonsComeFromTheContentOfTheUserWhoOpensTheProject)
{
    QTemporaryDir out;
    const QString project = out.filePath("edit.vprj");
    std::string savedPath;
    {
        ScopedUserFolders saver;
        ScopedPluginFolder plugins(pluginCase(""));
        EditorOptions o;
        o.tempFolder = saver.path() + "/Kinemark";
        FrmVEditor w(nullptr, o);
        w.resize(1200, 760);
        w.show();
        QCoreApplication::processEvents();
        chooseSmallSettings(w);
        openAndCut(w, {path("a.mkv")}, {{0, 50, 1, 50}});
        throughDialog<DlgBalloonObj>(w.findChild<QPushButton*>("btnBalloon"), [](DlgBalloonObj& dlg) {
            dlg.FormShow();
            dlg.btnBalloonClick(0);
            dlg.btnAddBalloonClick();
        });
        const auto& balloons = w.model().basket.at(0)->objects.balloons();
        ASSERT_EQ(balloons.size(), 1u);
        savedPath = dynamic_cast<const BalloonFrameObj&>(*balloons[0]).contentPath;
        EXPECT_EQ(savedPath, (o.tempFolder + "/BALLOON_01.ztxt").toStdString());
        ScopedFileDialogAnswer files({{project}});
        ScopedMessageCatcher messages;
        click(w.findChild<QPushButton*>("btnPrjSave"));
        ASSERT_TRUE(messages.requests().isEmpty()) << messages.requests()[0].text.toStdString();
    }
    // The saving user's folders are out of reach now.
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(savedPath)));

    // Another user, with the editor's content of their own.
    {
        ScopedUserFolders opener;
        ScopedPluginFolder plugins(pluginCase(""));
        const QString temp = opener.path() + "/Kinemark";
        const Reopened r = reopenAndProduce(temp, project, out.filePath("other.wmv"));
        EXPECT_EQ(r.balloonPaths, std::vector<std::string>{(temp + "/BALLOON_01.ztxt").toStdString()});
        EXPECT_TRUE(r.balloonPictures);
        EXPECT_EQ(r.dialogPictures, 1);
        EXPECT_EQ(r.message, QStringLiteral("동영상 제작이 완료 되었습니다."));
        EXPECT_GT(r.whiteInBalloon, 300);
    }

    // A user without the editor's content: the balloon cannot be drawn, and
    // the completion message says so.
    {
        ScopedUserFolders opener;
        ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
        ResetContentFolder();
        const Reopened r = reopenAndProduce(opener.path() + "/Kinemark", project, out.filePath("without.wmv"));
        EXPECT_EQ(r.balloonPaths, std::vector<std::string>{savedPath});
        EXPECT_FALSE(r.balloonPictures);
        EXPECT_EQ(r.dialogPictures, 0);
        EXPECT_EQ(r.message, QStringLiteral("동영상 제작이 완료 되었습니다.\n\n"
                                            "다음 말풍선은 그림 파일을 찾을 수 없어 동영상에서 빠졌습니다:\n"
                                            "    1번째 컷의 말풍선 1 (BALLOON_01.ztxt)"));
        EXPECT_EQ(r.whiteInBalloon, 0);
    }
}
