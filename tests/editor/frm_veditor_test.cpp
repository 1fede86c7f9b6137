// The editor window: its file list with thumbnails grabbed off the
// window's thread, the player that follows the list, the status label's
// hints, the border command and the close query.
#include "editor/frm_veditor.h"

#include "av/zibav_fake.h"
#include "editor/content/dlg_web_contents.h"
#include "controls/hint.h"
#include "editor/dlg_setup.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/thumbnailer.h"
#include "editor/video_file_list.h"
#include "editor/wnd_player.h"
#include "editor_window_support.h"
#include "shell_support.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

namespace {

constexpr Color32 kRed = 0xFFFF0000;

QColor pixel(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

}  // namespace

TEST(Thumbnail, WideFrameGetsBlackBars)
{
    // 110 x 55 fits as 55 x 28 at row 13.
    const QImage t = MakeThumbnail(Bitmap32(110, 55, kRed));
    ASSERT_EQ(t.size(), QSize(55, 55));
    for (int y = 0; y < 55; ++y) {
        const QColor expected = (y >= 13 && y < 41) ? QColor(Qt::red) : QColor(Qt::black);
        for (int x : {0, 27, 54})
            EXPECT_EQ(pixel(t, x, y), expected) << x << "," << y;
    }
    // A tall frame gets bars left and right; no frame at all is black.
    const QImage tall = MakeThumbnail(Bitmap32(20, 40, kRed));
    EXPECT_EQ(pixel(tall, 27, 27), QColor(Qt::red));
    EXPECT_EQ(pixel(tall, 5, 27), QColor(Qt::black));
    const QImage none = MakeThumbnail(Bitmap32());
    EXPECT_EQ(pixel(none, 27, 27), QColor(Qt::black));
}

TEST(Thumbnail, GrabsFirstFrameThenTheMiddle)
{
    av::FakeLibrary lib;
    lib.clips["/v/red.avi"] = stillClip(kRed, 110, 55);
    Editor e(&lib);
    e.window->AddVideoFile("/v/red.avi");
    e.window->AddVideoFile("/v/missing.avi");
    e.settle();
    const QImage red = e.window->fileThumbnail(0);
    EXPECT_EQ(pixel(red, 27, 12), QColor(Qt::black));
    EXPECT_EQ(pixel(red, 27, 27), QColor(Qt::red));
    EXPECT_EQ(e.list()->thumbnail(0), red);
    // A file that cannot be grabbed stays in the list with a black picture.
    EXPECT_EQ(e.list()->count(), 2);
    EXPECT_EQ(pixel(e.window->fileThumbnail(1), 27, 27), QColor(Qt::black));
    // The first frame was asked for first, the middle only when it failed.
    std::vector<std::pair<std::string, bool>> grabs;
    for (const av::FakeEvent* ev : lib.eventsOf(av::FakeEvent::Kind::Grab))
        if (ev->path == "/v/missing.avi")
            grabs.emplace_back(ev->path, ev->time == av::kNoTime);
    EXPECT_EQ(grabs, (std::vector<std::pair<std::string, bool>>{{"/v/missing.avi", true}, {"/v/missing.avi", false}}));
}

TEST(FileList, DuplicatesAndTypes)
{
    Editor e;
    e.window->AddVideoFile("/v/a.avi");
    e.window->AddVideoFiles({"/v/a.avi", "/v/b.WMV", "/v/noext", "/v/A.avi"});
    e.window->AddVideoFile("/v/b.WMV");
    ASSERT_EQ(e.list()->count(), 4);
    EXPECT_EQ(e.window->model().videoPaths, (std::vector<std::string>{"/v/a.avi", "/v/b.WMV", "/v/noext", "/v/A.avi"}));
    EXPECT_EQ(e.list()->caption(1), "b.WMV");
    EXPECT_EQ(e.list()->type(1), "WMV");
    EXPECT_EQ(e.list()->type(2), "");
    EXPECT_EQ(e.list()->caption(2), "noext");
}

TEST(FileList, DeletingTheSecondOfThreePlaysTheThird)
{
    av::FakeLibrary lib;
    lib.clips["/v/1.avi"] = stillClip(0xFFFF0000);
    lib.clips["/v/2.avi"] = stillClip(0xFF00FF00);
    lib.clips["/v/3.avi"] = stillClip(0xFF0000FF);
    Editor e(&lib);
    e.window->AddVideoFiles({"/v/1.avi", "/v/2.avi", "/v/3.avi"});
    e.settle();
    e.list()->selectRow(1);
    EXPECT_EQ(e.player->file, "/v/2.avi");
    EXPECT_EQ(e.player->start_, -1);
    EXPECT_EQ(e.player->end_, -1);

    e.window->actDeleteExecute();
    EXPECT_TRUE(e.player->file.isEmpty());
    ASSERT_EQ(e.list()->count(), 2);
    EXPECT_EQ(e.list()->caption(1), "3.avi");
    EXPECT_EQ(pixel(e.list()->thumbnail(1), 27, 27), QColor(Qt::blue));
    EXPECT_EQ(pixel(e.window->fileThumbnail(1), 27, 27), QColor(Qt::blue));
    e.list()->selectRow(1);
    EXPECT_EQ(e.player->file, "/v/3.avi");
    // Another item: the player closes the old one first.
    e.player->calls.clear();
    e.list()->selectRow(0);
    EXPECT_EQ(e.player->calls, (std::vector<std::string>{"close", "play /v/1.avi"}));
    EXPECT_TRUE(e.window->pnlTipOpen()->isHidden());

    e.window->actClearExecute();
    EXPECT_EQ(e.list()->count(), 0);
    EXPECT_TRUE(e.window->model().videoPaths.empty());
    EXPECT_FALSE(e.window->pnlTipOpen()->isHidden());
    // Deleting with nothing selected does nothing.
    e.window->AddVideoFile("/v/1.avi");
    e.window->actDeleteExecute();
    EXPECT_EQ(e.list()->count(), 1);
}

TEST(FileList, OpenCommand)
{
    Editor e;
    {
        ScopedFileDialogAnswer answer({{"/v/x.mp4", "/v/y.mkv", "/v/x.mp4"}});
        e.window->actOpenExecute();
        ASSERT_EQ(answer.requests().size(), 1u);
        const FileDialogRequest& r = answer.requests()[0];
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::OpenFiles);
        EXPECT_EQ(r.title, QStringLiteral("비디오 파일열기"));
        EXPECT_EQ(r.filter, QStringLiteral("All Video files|*.avi;*.wmv;*.mpg;*.mpeg;*.asf;*.mp4;*.mkv"));
    }
    EXPECT_EQ(e.list()->count(), 2);
    EXPECT_TRUE(e.window->pnlTipOpen()->isHidden());
    {
        ScopedFileDialogAnswer cancel;
        e.window->actClearExecute();
        e.window->actOpenExecute();
    }
    EXPECT_FALSE(e.window->pnlTipOpen()->isHidden());
}

TEST(FileList, ViewButtons)
{
    Editor e;
    e.window->AddVideoFile("/v/a.avi");
    e.window->ImageButton3Click();
    EXPECT_FALSE(e.list()->isIconView());
    EXPECT_EQ(e.list()->reportView()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("파일이름"));
    EXPECT_EQ(e.list()->reportView()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("형식"));
    EXPECT_EQ(e.list()->reportView()->columnWidth(0), 150);
    e.window->ImageButton2Click();
    EXPECT_TRUE(e.list()->isIconView());
    EXPECT_EQ(e.list()->iconView()->iconSize(), QSize(55, 55));
}

TEST(FileList, FiftyClipsKeepTheWindowResponsive)
{
    const QString clip = testDataFolder() + "/avi_mpeg4_mp3.avi";
    ASSERT_TRUE(QFileInfo::exists(clip)) << clip.toStdString();
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        const QString f = folders.path() + QStringLiteral("/clip%1.avi").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(clip, f));
        files << f;
    }
    EditorOptions o;
    o.tempFolder = folders.path() + "/Kinemark";
    o.player = [](QWidget* parent) { return std::make_unique<FakePlayer>(parent); };
    FrmVEditor window(nullptr, o);
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    window.AddVideoFiles(files);
    const qint64 addMs = clock.elapsed();
    EXPECT_LT(addMs, 100);
    EXPECT_EQ(window.lvVideoFile()->count(), 50);

    // A timer every 10 ms: the longest gap between its ticks is the longest
    // time the event loop was held up.
    qint64 last = clock.elapsed(), worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start(10);
    while (window.pendingThumbnails() > 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    EXPECT_EQ(window.pendingThumbnails(), 0);
    EXPECT_LT(worst, 100) << "the event loop was held up for " << worst << " ms";
    // Every thumbnail came in (the clip's first frame is not black).
    for (int i = 0; i < 50; ++i) {
        const QImage t = window.fileThumbnail(i);
        EXPECT_NE(pixel(t, 27, 27), QColor(Qt::black)) << i;
    }
}

TEST(StatusLabel, HintRules)
{
    Editor e;
    const QString fallback = QStringLiteral(
        "로그인 후 사용하며, 동영상 화면, 품질, 용량이 클 수록 고성능 PC(최저 Dual Core이상, Quad Core 권장)가 "
        "필요하고 저사양 PC에서는 편집되지 않을 수 있습니다 (안전한 통합코덱 1개 설치)");
    struct Case {
        QString hint;
        QString shown;
    };
    const Case cases[] = {
        {"열기|동영상을 불러옵니다.", "동영상을 불러옵니다."},
        {"|긴 설명만", "긴 설명만"},
        {"짧은 설명뿐", "짧은 설명뿐"},
        {"", fallback},
        {"짧게|   ", fallback},
        {"a|b|c", "b|c"},
    };
    for (const Case& c : cases) {
        e.window->AppHint(c.hint);
        EXPECT_EQ(e.window->lblHint()->text(), c.shown) << c.hint.toStdString();
    }
    // Pointing at a control shows its hint; at one without, its parent's or
    // the default text.
    auto* open = e.window->findChild<QPushButton*>("btnOpen");
    HintWatcher::instance()->pointAt(open);
    EXPECT_TRUE(e.window->lblHint()->text().startsWith(QStringLiteral("동영상원본 손상/오류/DRM이")));
    EXPECT_EQ(open->toolTip(), QStringLiteral("열기"));
    HintWatcher::instance()->pointAt(e.window->findChild<QPushButton*>("btnRotate"));
    EXPECT_EQ(e.window->lblHint()->text(), fallback);
    HintWatcher::instance()->pointAt(e.list()->iconView()->viewport());
    EXPECT_TRUE(e.window->lblHint()->text().startsWith(QStringLiteral("동영상을 클릭하면 재생됩니다.")));
}

TEST(StatusLabel, ThePlayersLongHintsShowThere)
{
    // The editor with its own preview player.
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("no_such_plugin"));
    av::FakeLibrary library;
    EditorOptions o;
    o.library = &library;
    o.tempFolder = folders.path() + "/Kinemark";
    FrmVEditor w(nullptr, o);
    auto* player = w.findChild<WndPlayer*>();
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* control;
        QString shown;  // in the status label
        QString tip;    // the tool tip: the short part
    } cases[] = {
        {"ImageButton9", "동영상 재생 중 이 버튼(start)을 누르면, 누른 시점이 자르기 시작점으로 설정됩니다.", "시작점"},
        {"ImageButton1", "동영상 재생 중 이 버튼(end)을 누르면, 누른 시점이 잘라낼 끝점으로 설정됩니다.", "끝점"},
        {"btnInit", "동영상의 처음과 끝위치를 전체구간으로  초기화합니다.", "초기화"},
        {"ImageButton6", "잘라낼 동영상의 구간을 보다 정밀하게 입력 합니다.", "구간입력"},
        {"imgProgress", "현재 동영상이 재생되고 있는 위치를 표시합니다. ", ""},
        {"imgLeftRange",
         "동영상 자르기 시작점입니다. 마우스로 버튼을 움직여 잘라낼 시작점을 자유롭게 설정할 수 있습니다.", ""},
        {"imgRightRange", "동영상 자르기 끝점입니다. 마우스로 버튼을 움직여 잘라낼 끝점을 자유롭게 설정할 수 있습니다.",
         ""},
    };
    for (const Case& c : cases) {
        QWidget* control = player->findChild<QWidget*>(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        HintWatcher::instance()->pointAt(control);
        EXPECT_EQ(w.lblHint()->text(), c.shown) << c.control;
        EXPECT_EQ(control->toolTip(), c.tip) << c.control;
    }
}

TEST(EditorWindow, ToolStripHasEveryButton)
{
    Editor e;
    for (const char* name :
         {"btnOpen", "btnSetup", "btnBGM", "btnCapture", "btnAudioRec", "btnSave", "btnUpload", "btnSelAllBasket",
          "btnDeSelAllBasket", "btnFilterEffect", "btnRotate", "btnSubText", "btnBalloon", "btnIcon", "btnAddImage",
          "btnEnding", "btnLogo", "btnBoder", "btnCover", "btnPrjOpen", "btnPrjSave"})
        EXPECT_NE(e.window->findChild<QPushButton*>(name), nullptr) << name;
    EXPECT_EQ(e.window->findChild<QPushButton*>("btnBoder")->text(), QStringLiteral("스킨"));
    EXPECT_EQ(e.window->findChild<QPushButton*>("btnPrjSave")->text(), QStringLiteral("PRJ저장"));
    EXPECT_NE(e.window->findChild<QWidget*>("pnlClipBack"), nullptr);
    EXPECT_NE(e.window->findChild<QWidget*>("spSkinPanel1"), nullptr);
    EXPECT_NE(e.window->findChild<QWidget*>("spSkinPanel2"), nullptr);
    EXPECT_EQ(e.player->parentWidget(), e.window->pnlPlayer());
    // The temporary folder is private.
    const QFileInfo temp(e.window->tempFolder());
    EXPECT_TRUE(temp.isDir());
    EXPECT_EQ(temp.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
}

TEST(EditorWindow, BorderCommand)
{
    Editor e;
    {
        ScopedMessageCatcher messages;
        ScopedModalAnswer answer([](QDialog&) { return int(QDialog::Accepted); });
        e.window->actBorderExecute();
        EXPECT_EQ(answer.shown(), 0);
        ASSERT_EQ(messages.requests().size(), 1);
        EXPECT_EQ(messages.requests()[0].text,
                  QStringLiteral("먼저, \"설정\"버튼을 눌러 편집할 동영상의\r\n\r\n화면크기, 품질, 저장형식을 선택하십시오."));
    }
    e.window->model().settings.chosen = true;
    e.window->model().border = Bitmap32(4, 3, kRed);
    {
        // The dialog gets a copy of the border; Cancel keeps the border.
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgWebContents&>(d);
            EXPECT_EQ(dlg.picture().width(), 4);
            dlg.setPicture(Bitmap32(8, 6, 0xFF00FF00));
            return int(DlgContents::ResultCancel);
        });
        e.window->actBorderExecute();
        EXPECT_EQ(answer.shown(), 1);
    }
    EXPECT_EQ(e.player->calls.back(), "pause");
    EXPECT_EQ(e.window->model().border.width(), 4);
    {
        ScopedModalAnswer answer([](QDialog& d) {
            dynamic_cast<DlgWebContents&>(d).setPicture(Bitmap32(8, 6, 0xFF00FF00));
            return int(DlgContents::ResultOk);
        });
        e.window->actBorderExecute();
    }
    EXPECT_EQ(e.window->model().border.width(), 8);
    EXPECT_EQ(e.window->model().border.pixel(1, 1), 0xFF00FF00u);
}

TEST(EditorWindow, CloseQueryKeepsAnUnsavedEdit)
{
    Editor e;
    const QString question =
        QStringLiteral("작업내용을 프로젝트파일로 저장하겠습니까?\r\n\r\n프로젝트로 저장하면 재편집할 수 있습니다.");
    // With an empty basket the window closes without a question.
    {
        ScopedMessageCatcher messages(QMessageBox::Cancel);
        bool canClose = true;
        e.window->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        EXPECT_TRUE(messages.requests().empty());
    }
    e.window->model().settings = {0, 1000, 400, 300, true};
    e.window->model().basket.InsertCut("/v/a.avi", nullptr, 0, av::kTicksPerSecond);
    const QString saved = e.folders.path() + "/edit.vprj";
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        std::vector<QStringList> saveDialog;
        bool canClose;
    };
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, {}, false},
        {"no", QMessageBox::No, {}, true},
        {"yes, then the save dialog is cancelled", QMessageBox::Yes, {QStringList()}, false},
        {"yes, then the file cannot be written", QMessageBox::Yes,
         {QStringList{e.folders.path() + "/no/such/folder/edit.vprj"}}, false},
        {"yes, and saved", QMessageBox::Yes, {QStringList{saved}}, true},
    };
    for (const Case& c : cases) {
        ScopedMessageCatcher messages(c.answer);
        ScopedFileDialogAnswer files(c.saveDialog);
        bool canClose = true;
        e.window->FormCloseQuery(canClose);
        EXPECT_EQ(canClose, c.canClose) << c.what;
        ASSERT_FALSE(messages.requests().empty()) << c.what;
        EXPECT_EQ(messages.requests()[0].text, question);
        EXPECT_EQ(messages.requests()[0].kind, MessageKind::Question);
        EXPECT_EQ(messages.requests()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(files.requests().size(), c.saveDialog.size()) << c.what;
        EXPECT_EQ(e.window->model().basket.count(), 1) << c.what;
    }
    EXPECT_GT(QFileInfo(saved).size(), 0);
}

TEST(EditorWindow, SettingsCommand)
{
    Editor e;
    // An empty basket: no question, the dialog at once; Cancel keeps the
    // settings unchosen.
    {
        ScopedMessageCatcher messages(QMessageBox::Yes);
        ScopedModalAnswer answer([](QDialog& d) {
            EXPECT_NE(qobject_cast<DlgSetup*>(&d), nullptr);
            return int(QDialog::Rejected);
        });
        e.window->actSetupExecute();
        EXPECT_EQ(answer.shown(), 1);
        EXPECT_TRUE(messages.requests().empty());
        EXPECT_FALSE(e.window->model().settings.chosen);
    }
    e.window->model().basket.InsertCut("/v/a.avi", nullptr, 0, av::kTicksPerSecond);
    {
        // No keeps everything and shows no dialog.
        ScopedMessageCatcher messages(QMessageBox::No);
        ScopedModalAnswer answer([](QDialog&) { return int(QDialog::Accepted); });
        e.window->actSetupExecute();
        EXPECT_EQ(answer.shown(), 0);
        ASSERT_EQ(messages.requests().size(), 1);
        EXPECT_EQ(messages.requests()[0].text,
                  QStringLiteral("편집작업 중 화면크기를 변경하면 지금까지 편집\r\n\r\n한내용이 초기화 되므로 다시 "
                                 "편집해야 합니다.\r\n\r\n정말로 크기를 변경하시겠습니까?"));
        EXPECT_EQ(messages.requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(e.window->model().basket.count(), 1);
    }
    {
        // Yes, then Cancel: the edit stays as it was.
        ScopedMessageCatcher messages(QMessageBox::Yes);
        ScopedModalAnswer answer([](QDialog&) { return int(QDialog::Rejected); });
        e.window->actSetupExecute();
        EXPECT_EQ(answer.shown(), 1);
        EXPECT_EQ(e.window->model().basket.count(), 1);
        EXPECT_FALSE(e.window->model().settings.chosen);
        EXPECT_EQ(e.player->calls.back(), "pause");
    }
    {
        // Yes, then OK with 640 x 480, 2.0 M and FLV: a new edit with these
        // settings.
        ScopedMessageCatcher messages(QMessageBox::Yes);
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSetup&>(d);
            dlg.sizeButton(5)->click();
            dlg.bitRateButton(8)->click();
            dlg.rbFLV()->click();
            return int(QDialog::Accepted);
        });
        e.window->actSetupExecute();
        EXPECT_EQ(answer.shown(), 1);
        EXPECT_TRUE(e.window->model().basket.empty());
        const OutputSettings& s = e.window->model().settings;
        EXPECT_TRUE(s.chosen);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
        EXPECT_EQ(s.bitRate, 2000);
        EXPECT_EQ(s.codec, kFormatFlv);
        EXPECT_EQ(e.window->cbMovieSize()->currentIndex(), 5);
        EXPECT_EQ(e.window->cbBitRate()->currentIndex(), 8);
        EXPECT_EQ(e.window->cbCodecType()->currentIndex(), 1);
    }
}

TEST(EditorWindow, PlayerCutBecomesACut)
{
    Editor e;
    e.window->show();
    e.window->model().settings = {0, 1000, 400, 300, true};
    ASSERT_TRUE(e.player->onCut);
    e.player->file = "/v/a.avi";
    e.player->start_ = 2 * av::kTicksPerSecond;
    e.player->end_ = 5 * av::kTicksPerSecond;
    e.player->onCut();
    ASSERT_EQ(e.window->model().basket.count(), 1);
    EXPECT_EQ(e.window->model().basket.at(0)->sourceFile, "/v/a.avi");
    EXPECT_EQ(e.window->model().basket.at(0)->start, 2 * av::kTicksPerSecond);
    // Clearing the file list keeps the basket.
    e.window->AddVideoFile("/v/a.avi");
    e.window->actClearExecute();
    EXPECT_EQ(e.window->model().basket.count(), 1);
}
