// The editor window: its file list with thumbnails grabbed off the
// window's thread, the player that follows the list, the status label's
// hints, the border command and the close query.
#include "editor/frm_veditor.h"

#include "av/zibav_fake.h"
#include "editor/basket_strip.h"
#include "editor/content/dlg_web_contents.h"
#include "controls/hint.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_setup.h"
#include "editor/model/project_file.h"
#include "editor/ui/common_dialogs.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/thumbnailer.h"
#include "editor/video_file_list.h"
#include "editor/wnd_player.h"
#include "editor_window_support.h"
#include "engine/cut_info.h"
#include "engine/logo.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_text.h"
#include "shell_support.h"
#include "tests/common/entries_with_bytes.h"
#include "tests/common/event_wait.h"
#include "tests/common/file_dialog_user.h"
#include "tests/common/next_modal.h"
#include "tests/common/typing.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>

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

// A click on an item plays its file, and so do the arrow keys, in the icon
// view (the one the window starts with) and in the list view; the delete
// button then removes the playing item and nothing plays in its place.
TEST(FileList, ClickAndArrowKeysPlayTheClipInBothViews)
{
    struct Case {
        const char* view;
        const char* button;  // "" for the view the window starts with
        bool icons;
        Qt::Key next, back;
    };
    const Case cases[] = {
        {"icons", "", true, Qt::Key_Right, Qt::Key_Left},
        {"list", "ImageButton3", false, Qt::Key_Down, Qt::Key_Up},
        {"icons again", "ImageButton2", true, Qt::Key_Right, Qt::Key_Left},
    };
    for (const Case& c : cases) {
        Editor e;
        e.window->resize(1000, 700);
        e.window->show();
        e.window->AddVideoFiles({"/v/1.avi", "/v/2.avi", "/v/3.avi"});
        e.settle();
        auto click = [](QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); };
        if (*c.button) {
            click(e.window->findChild<QWidget*>("ImageButton3"), QPoint(5, 5));
            auto* button = e.window->findChild<QWidget*>(c.button);
            ASSERT_NE(button, nullptr) << c.view;
            click(button, button->rect().center());
        }
        QAbstractItemView* view = c.icons ? static_cast<QAbstractItemView*>(e.list()->iconView())
                                          : static_cast<QAbstractItemView*>(e.list()->reportView());
        ASSERT_EQ(e.list()->currentWidget(), view) << c.view;
        EXPECT_TRUE(e.player->file.isEmpty()) << c.view;

        const QRect item = view->visualRect(view->model()->index(1, 0));
        ASSERT_TRUE(view->viewport()->rect().contains(item.center())) << c.view;
        click(view->viewport(), item.center());
        EXPECT_EQ(e.player->file, "/v/2.avi") << c.view;
        EXPECT_EQ(e.player->start_, -1) << c.view;
        EXPECT_EQ(e.player->end_, -1) << c.view;

        e.player->calls.clear();
        QTest::keyClick(view, c.next);
        EXPECT_EQ(e.player->calls, (std::vector<std::string>{"close", "play /v/3.avi"})) << c.view;
        QTest::keyClick(view, c.back);
        QTest::keyClick(view, c.back);
        EXPECT_EQ(e.player->file, "/v/1.avi") << c.view;
        EXPECT_EQ(e.list()->selectedRow(), 0) << c.view;

        auto* del = e.window->findChild<QWidget*>("btnDelete");
        ASSERT_NE(del, nullptr);
        click(del, del->rect().center());
        EXPECT_EQ(e.window->model().videoPaths, (std::vector<std::string>{"/v/2.avi", "/v/3.avi"})) << c.view;
        EXPECT_TRUE(e.player->file.isEmpty()) << c.view;
        EXPECT_EQ(e.list()->selectedRow(), -1) << c.view;
    }
}

// Once the player closed the highlighted file (or shows something else), a
// click on that file plays it again, in either view; a click on the file the
// player has open leaves it (and its marked range) alone.
TEST(FileList, ClickOnTheHighlightedFilePlaysItAgain)
{
    struct Closer {
        const char* what;
        std::function<void(Editor&)> run;
        const char* playerFile;  // what the player has open afterwards
    };
    auto clickThumbnail = [](Editor& e) {
        QWidget* img = e.window->basketStrip()->thumbnail(1);
        QTest::mouseClick(img, Qt::LeftButton, {}, img->rect().center());
    };
    const Closer closers[] = {
        {"open dialog cancelled",
         [](Editor& e) {
             ScopedFileDialogAnswer cancel;
             auto* open = e.window->findChild<QWidget*>("btnOpen");
             QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
             EXPECT_EQ(cancel.requests().size(), 1u);
         },
         ""},
        {"a picture cut selected",
         [&](Editor& e) {
             auto cut = std::make_unique<CutInfo>();
             cut->kind = CutKind::Picture;
             cut->end = 10'000'000;
             e.window->model().basket.Append(std::move(cut));
             e.window->basketStrip()->DrawCutPanels();
             clickThumbnail(e);
         },
         ""},
        {"a cut of another file selected",
         [&](Editor& e) {
             e.window->model().basket.InsertCut("/v/1.avi", nullptr, 10'000'000, 20'000'000);
             e.window->model().basket.selected = -1;
             e.window->basketStrip()->DrawCutPanels();
             clickThumbnail(e);
         },
         "/v/1.avi"},
    };
    for (bool icons : {true, false}) {
        for (const Closer& c : closers) {
            const std::string what = std::string(c.what) + (icons ? " (icons)" : " (list)");
            Editor e;
            e.window->resize(1000, 700);
            e.window->show();
            e.window->AddVideoFiles({"/v/1.avi", "/v/2.avi"});
            e.settle();
            if (!icons) {
                auto* b = e.window->findChild<QWidget*>("ImageButton3");
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            }
            QAbstractItemView* view = icons ? static_cast<QAbstractItemView*>(e.list()->iconView())
                                            : static_cast<QAbstractItemView*>(e.list()->reportView());
            const QPoint item = view->visualRect(view->model()->index(1, 0)).center();
            e.player->calls.clear();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
            // The click that selects the file plays it once.
            ASSERT_EQ(e.player->calls, (std::vector<std::string>{"play /v/2.avi"})) << what;

            c.run(e);
            EXPECT_EQ(e.player->file, QString::fromUtf8(c.playerFile)) << what;
            EXPECT_EQ(e.list()->selectedRow(), 1) << what;

            e.player->calls.clear();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
            EXPECT_EQ(e.player->calls, (std::vector<std::string>{"play /v/2.avi"})) << what;
            EXPECT_EQ(e.player->start_, -1) << what;
            EXPECT_EQ(e.player->end_, -1) << what;
            // Playing already: a further click changes nothing.
            e.player->calls.clear();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
            EXPECT_TRUE(e.player->calls.empty()) << what;
        }
    }
}

// The file list knows its paths after a project replaced it and after a
// delete: a repeated path is neither read nor added twice, a deleted one
// can come back, and every thumbnail lands in its own row.
TEST(FileList, PathsAndThumbnailsStayInTheirRowsThroughOpenAndDelete)
{
    const std::pair<const char*, Color32> clips[] = {
        {"/v/1.avi", 0xFFFF0000}, {"/v/2.avi", 0xFF00FF00}, {"/v/3.avi", 0xFF0000FF}, {"/v/4.avi", 0xFFFFFF00}};
    av::FakeLibrary lib;
    for (const auto& [path, colour] : clips)
        lib.clips[path] = stillClip(colour);
    Editor e(&lib);
    e.window->resize(1000, 700);
    e.window->show();
    e.window->AddVideoFiles({"/v/shown.avi"});

    EditModel stored;
    stored.settings = {0, 1000, 400, 300, true};
    stored.basket.InsertCut("/v/1.avi", nullptr, 0, av::kTicksPerSecond);
    stored.videoPaths = {"/v/1.avi", "/v/2.avi", "/v/1.avi", "/v/3.avi", "/v/2.avi"};
    const QString project = e.folders.path() + "/edit.vprj";
    ASSERT_TRUE(WriteProjectFile(project, stored));
    {
        ScopedFileDialogAnswer files({{project}});
        ScopedMessageCatcher messages(QMessageBox::No);
        auto* open = e.window->findChild<QPushButton*>("btnPrjOpen");
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    }
    e.window->AddVideoFiles({"/v/2.avi", "/v/4.avi", "/v/3.avi"});
    using Paths = std::vector<std::string>;
    EXPECT_EQ(e.window->model().videoPaths, (Paths{"/v/1.avi", "/v/2.avi", "/v/3.avi", "/v/4.avi"}));

    // The first file deleted through a click and the delete button, then
    // added again at the end.
    QListView* icons = e.list()->iconView();
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualRect(icons->model()->index(0, 0)).center());
    auto* del = e.window->findChild<QWidget*>("btnDelete");
    QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
    e.window->AddVideoFiles({"/v/3.avi", "/v/1.avi", "/v/4.avi"});
    const Paths expected{"/v/2.avi", "/v/3.avi", "/v/4.avi", "/v/1.avi"};
    EXPECT_EQ(e.window->model().videoPaths, expected);
    e.settle();
    ASSERT_EQ(e.list()->count(), int(expected.size()));
    for (size_t row = 0; row < expected.size(); ++row) {
        Color32 colour = 0;
        for (const auto& [path, c] : clips)
            if (expected[row] == path)
                colour = c;
        EXPECT_EQ(e.list()->caption(int(row)), QFileInfo(QString::fromStdString(expected[row])).fileName());
        EXPECT_EQ(pixel(e.window->fileThumbnail(int(row)), 27, 27), QColor::fromRgba(colour)) << expected[row];
        EXPECT_EQ(pixel(e.list()->thumbnail(int(row)), 27, 27), QColor::fromRgba(colour)) << expected[row];
    }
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

// Files and folders of an old archive, named in code page 949: the open
// dialog cannot show them, and says so under its list: their names'
// characters cannot be read, and renaming them lets them in.  Once the user
// has renamed the video, the dialog shows it and it enters the file list;
// nothing of a name that cannot be read does.
TEST(FileList, OpenDialogNamesTheFilesWhoseNamesCannotBeRead)
{
    Editor e;
    e.window->show();
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray video = base + "/\xBF\xB5\xBB\xF3.avi";         // 영상.avi
    const QByteArray upper = base + "/\xB9\xD9\xB4\xD9.MKV";         // 바다.MKV
    const QByteArray folder = base + "/\xBF\xBE\xB3\xAF";            // 옛날
    const QByteArray note = base + "/\xB8\xDE\xB8\xF0.txt";          // 메모.txt: not of the dialog's types
    const QByteArray hidden = base + "/.\xBC\xFB\xB1\xE8.avi";       // .숨김.avi: the dialog hides it anyway
    const QString clip = dir.filePath("clip.avi");
    EntriesWithBytes made;
    for (const QByteArray& f : {video, upper, note, hidden, QFile::encodeName(clip)})
        ASSERT_TRUE(made.file(f));
    ASSERT_TRUE(made.folder(folder));
    const QString renamed = dir.filePath(QStringLiteral("영상.avi"));
    // A name as Qt reads it.
    auto name = [](const QByteArray& path) { return QFileInfo(QFile::decodeName(path)).fileName(); };

    ScopedQtSettingsFolder qtSettings(e.folders.config());
    ScopedMessageCatcher boxes;
    QString line, afterRename;
    QStringList shown;
    bool lineShown = false;
    onNextModal<QFileDialog>([&](QFileDialog& dlg) {
        closeAfter(dlg, [&] {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("비디오 파일열기"));
            ASSERT_TRUE(enterFolder(dlg, dir.path()));
            QLabel* names = unreadableNamesLine(dlg);
            ASSERT_NE(names, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownNames(dlg).contains("clip.avi"); }, kEventTimeoutMs));
            shown = shownNames(dlg);
            line = names->text();
            lineShown = names->isVisible();

            // Renamed meanwhile (in the file manager, say).
            ASSERT_EQ(::rename(video.constData(), QFile::encodeName(renamed).constData()), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !names->text().contains(name(video)); }, kEventTimeoutMs));
            afterRename = names->text();
            ASSERT_TRUE(clickName(dlg, "clip.avi"));
            ASSERT_TRUE(clickName(dlg, QStringLiteral("영상.avi"), Qt::ControlModifier));
            auto* open = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        });
    });
    auto* btnOpen = e.window->findChild<QWidget*>("btnOpen");
    QTest::mouseClick(btnOpen, Qt::LeftButton, {}, btnOpen->rect().center());

    const QString heading = QStringLiteral(
        "다음 파일은 이름의 글자를 읽을 수 없어서 열 수 없습니다. 파일(또는 폴더)의 이름을 바꾸면 목록에 넣을 수 "
        "있습니다:");
    EXPECT_TRUE(lineShown);
    EXPECT_EQ(line, heading + "\n    " + name(folder) + "/\n    " + name(upper) + "\n    " + name(video));
    EXPECT_EQ(afterRename, heading + "\n    " + name(folder) + "/\n    " + name(upper));
    EXPECT_EQ(shown, QStringList{"clip.avi"});
    EXPECT_EQ(e.window->model().videoPaths, (std::vector<std::string>{clip.toStdString(), renamed.toStdString()}));
    EXPECT_TRUE(boxes.requests().isEmpty());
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

// A media library whose frame grabs wait until they are let through.  It
// notes every call made on the user-interface thread; a grab there is let
// through at once, so that such a fault fails the test instead of hanging it.
class HeldGrabs : public av::Library {
public:
    explicit HeldGrabs(av::Library& in) : in_(in) {}
    std::unique_ptr<av::Reader> openReader(const std::string& path, std::string* error) override
    {
        noteThread();
        return in_.openReader(path, error);
    }
    std::unique_ptr<av::Encoder> createEncoder(int format, const std::string& path, int width, int height, int kbps,
                                               int fps, std::string* error) override
    {
        noteThread();
        return in_.createEncoder(format, path, width, height, kbps, fps, error);
    }
    bool grabFrame(const std::string& path, Bitmap32& out) override
    {
        hold();
        return in_.grabFrame(path, out);
    }
    bool grabFrameAt(const std::string& path, int64_t time, Bitmap32& out) override
    {
        hold();
        return in_.grabFrameAt(path, time, out);
    }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    int waiting() const
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    int callsOnWindowThread() const { return onWindowThread_.load(); }

private:
    bool noteThread()
    {
        const bool mine = QThread::currentThread() == QCoreApplication::instance()->thread();
        onWindowThread_ += mine ? 1 : 0;
        return mine;
    }
    void hold()
    {
        if (noteThread())
            return;
        std::unique_lock lock(mutex_);
        ++waiting_;
        opened_.wait(lock, [&] { return open_; });
        --waiting_;
    }

    av::Library& in_;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int waiting_ = 0;
    std::atomic<int> onWindowThread_{0};
};

// Fifty files come in at once: the list has them all at once, the grabs of
// their thumbnails stay off the window's thread, and while every grab is
// held the window still answers posted events and takes clicks and keys.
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
    HeldGrabs grabs(av::ffmpegLibrary());
    EditorOptions o;
    o.library = &grabs;
    o.tempFolder = folders.path() + "/Kinemark";
    FakePlayer* player = nullptr;
    o.player = [&](QWidget* parent) {
        auto p = std::make_unique<FakePlayer>(parent);
        player = p.get();
        return p;
    };
    FrmVEditor window(nullptr, o);
    // The window waits for its grabs when it goes: they are let through on
    // every way out of the test.
    struct Release {
        HeldGrabs& grabs;
        ~Release() { grabs.release(); }
    } release{grabs};
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(player);

    window.AddVideoFiles(files);
    EXPECT_EQ(window.lvVideoFile()->count(), 50);
    // The thumbnailer's threads have taken grabs and wait with them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabs.waiting() > 0; }, kEventTimeoutMs));

    // The event loop answers...
    EXPECT_TRUE(deliverPostedEvents());
    // ...and the window takes clicks and keys: the list turns to its report
    // view, a click picks a file and the arrow key the next, and the player
    // follows.
    QWidget* reportButton = window.findChild<QWidget*>("ImageButton3");
    ASSERT_TRUE(reportButton);
    QTest::mouseClick(reportButton, Qt::LeftButton, {}, reportButton->rect().center());
    ASSERT_FALSE(window.lvVideoFile()->isIconView());
    QTreeView* rows = window.lvVideoFile()->reportView();
    const QModelIndex third = rows->model()->index(2, 0);
    rows->scrollTo(third);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(third).center());
    EXPECT_EQ(window.lvVideoFile()->selectedRow(), 2);
    EXPECT_EQ(player->file, files[2]);
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(window.lvVideoFile()->selectedRow(), 3);
    EXPECT_EQ(player->file, files[3]);
    // All of that while not one thumbnail had come.
    EXPECT_EQ(window.pendingThumbnails(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pixel(window.fileThumbnail(i), 27, 27), QColor(Qt::black)) << i;

    grabs.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pendingThumbnails() == 0; }, kEventTimeoutMs));
    EXPECT_EQ(grabs.callsOnWindowThread(), 0);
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

namespace {

// The editor window shown with one cut in its basket, ready to save.
struct SavingEditor : Editor {
    SavingEditor()
    {
        window->resize(1000, 700);
        window->show();
        window->model().settings = {0, 1000, 400, 300, true};
        window->model().basket.InsertCut("/v/a.avi", nullptr, 0, av::kTicksPerSecond);
    }
    // A click on "PRJ저장", as the user makes it.
    void clickSave()
    {
        auto* b = window->findChild<QPushButton*>("btnPrjSave");
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // A save to `path` that asks `question` first, with `answer` given to it:
    // the question is a Yes/No one leaning to No, and the file is asked for
    // and written only on Yes.
    void saveAnswering(const QString& path, const QString& question, QMessageBox::StandardButton answer,
                       const char* what)
    {
        const bool saved = answer == QMessageBox::Yes;
        ScopedFileDialogAnswer files({{path}});
        ScopedMessageCatcher messages(answer);
        clickSave();
        ASSERT_EQ(messages.requests().size(), 1) << what;
        const MessageRequest& asked = messages.requests()[0];
        EXPECT_EQ(asked.text, question) << what;
        EXPECT_EQ(asked.kind, MessageKind::Question) << what;
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No) << what;
        EXPECT_EQ(asked.defaultButton, QMessageBox::No) << what;
        EXPECT_EQ(files.requests().size(), saved ? 1u : 0u) << what;
        EXPECT_EQ(QFileInfo::exists(path), saved) << what;
    }
};

}  // namespace

// A name typed without ".vprj" is saved with it, so that the open dialog
// shows the file; the question before replacing asks about the file that
// would be replaced.
TEST(EditorWindow, ProjectSaveGivesTheNameItsExtension)
{
    SavingEditor e;
    const QString dir = e.folders.path() + "/";
    QFile other(dir + "bare");  // a file of the bare name is not in the way
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();
    struct Case {
        const char* what;
        QString typed, written;
        QMessageBox::StandardButton answer;  // to the question before replacing
        bool asked, replaced;
    };
    const Case cases[] = {
        {"a bare name", dir + "여행", dir + "여행.vprj", QMessageBox::Yes, false, true},
        {"the same name again, not replaced", dir + "여행", dir + "여행.vprj", QMessageBox::No, true, false},
        {"the same name again, replaced", dir + "여행", dir + "여행.vprj", QMessageBox::Yes, true, true},
        {"with its extension", dir + "edit.vprj", dir + "edit.vprj", QMessageBox::Yes, false, true},
        {"the extension in capitals", dir + "EDIT.VPRJ", dir + "EDIT.VPRJ", QMessageBox::Yes, false, true},
        {"another extension", dir + "edit.v2", dir + "edit.v2.vprj", QMessageBox::Yes, false, true},
        {"beside a file of the bare name", dir + "bare", dir + "bare.vprj", QMessageBox::Yes, false, true},
    };
    for (const Case& c : cases) {
        // Each save holds one more cut, so a replaced file differs.
        e.window->model().basket.InsertCut("/v/a.avi", nullptr, 0, av::kTicksPerSecond);
        const QByteArray before = fileBytes(c.written);
        ScopedFileDialogAnswer files({{c.typed}});
        ScopedMessageCatcher messages(c.answer);
        e.clickSave();
        ASSERT_EQ(files.requests().size(), 1u) << c.what;
        EXPECT_EQ(files.requests()[0].defaultSuffix, "vprj") << c.what;
        ASSERT_EQ(messages.requests().size(), c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_EQ(messages.requests()[0].text,
                      QStringLiteral("%1 파일이 이미 있습니다.\r\n\r\n바꾸시겠습니까?").arg(c.written))
                << c.what;
        }
        const QByteArray after = fileBytes(c.written);
        EXPECT_FALSE(after.isEmpty()) << c.what;
        EXPECT_EQ(after != before, c.replaced) << c.what;
        if (c.typed != c.written) {
            EXPECT_EQ(fileBytes(c.typed), c.typed == dir + "bare" ? QByteArray("keep") : QByteArray()) << c.what;
        }
    }
    // The saved project opens again.
    EditModel back;
    QString error;
    EXPECT_TRUE(ReadProjectFile(dir + "여행.vprj", back, &error)) << error.toStdString();
}

// Paths with characters that code page 949 cannot hold are named before the
// save; No saves nothing, Yes saves them with "?" in their place at the
// user's word.  Closing the window goes the same way.
TEST(EditorWindow, ProjectSaveNamesThePathsTheFileCannotHold)
{
    const std::string accented = "/home/u/Vidéos/café.avi";
    const std::string emoji = "/v/\xF0\x9F\x8E\xAC.avi";
    const std::string music = "/m/música.mp3";
    const QString question = QStringLiteral(
        "다음 파일의 경로에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n"
        "/home/u/Vidéos/café.avi\r\n/v/\U0001F3AC.avi\r\n/m/música.mp3\r\n\r\n"
        "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열 때 이 파일들을 찾을 수 없습니다.\r\n\r\n"
        "그래도 저장하시겠습니까?");
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        bool saved;
    };
    const Case cases[] = {{"cancelled", QMessageBox::No, false}, {"saved anyway", QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        SavingEditor e;
        e.window->AddVideoFiles({"/v/plain.avi", QString::fromStdString(accented), "/v/여행.avi",
                                 QString::fromStdString(emoji)});
        e.window->model().basket.at(0)->sourceFile = accented;
        e.window->model().musicFiles = {music};
        const QString path = e.folders.path() + "/edit.vprj";
        ASSERT_NO_FATAL_FAILURE(e.saveAnswering(path, question, c.answer, c.what));
        if (c.saved) {
            EditModel back;
            ASSERT_TRUE(ReadProjectFile(path, back)) << c.what;
            EXPECT_EQ(back.videoPaths, (std::vector<std::string>{"/v/plain.avi", "/home/u/Vid?os/caf?.avi",
                                                                  "/v/여행.avi", "/v/?.avi"}));
            EXPECT_EQ(back.musicFiles, std::vector<std::string>{"/m/m?sica.mp3"});
        }
        // The edit itself keeps its paths whole.
        EXPECT_EQ(e.window->model().videoPaths[1], accented) << c.what;

        // Closing the window: Yes to saving runs the same save, and the
        // window closes only when the save went ahead.
        ScopedFileDialogAnswer closeFiles({{path}});
        const MessageHandler previous = setMessageHandler(
            [&](const MessageRequest& r) { return r.text == question ? c.answer : QMessageBox::Yes; });
        bool canClose = true;
        e.window->FormCloseQuery(canClose);
        setMessageHandler(previous);
        EXPECT_EQ(canClose, c.saved) << c.what;
    }
}

// Texts with characters that code page 949 cannot hold, wherever they are
// (subtitles, balloons, ending records, the logo, and the names of their
// fonts), are named with their place before the save; No, the default,
// saves nothing, Yes saves them with "?" in their place, and the reopened
// edit shows what the file kept.
TEST(EditorWindow, ProjectSaveNamesTheTextsTheFileCannotHold)
{
    const std::string typed = "café — naïve \xF0\x9F\x98\x80 한글";
    const std::string kept = "caf? ? na?ve ? 한글";
    // What the file holds: "한글" in code page 949.
    const QByteArray keptBytes("caf? ? na?ve ? \xC7\xD1\xB1\xDB");
    auto firstOf = [](const FrameObjVector& list) { return list.empty() ? nullptr : list.front().get(); };
    auto text = [&](EditModel& m) { return dynamic_cast<TextFrameObj*>(firstOf(m.basket.at(0)->objects.texts())); };
    auto balloon = [&](EditModel& m) {
        return dynamic_cast<BalloonFrameObj*>(firstOf(m.basket.at(0)->objects.balloons()));
    };
    auto ending = [](EditModel& m) {
        return m.basket.at(0)->endings.empty() ? nullptr : m.basket.at(0)->endings[0].get();
    };
    auto logo = [](EditModel& m) {
        return m.logo.items.empty() ? nullptr : dynamic_cast<TextLogo*>(m.logo.items[0].get());
    };
    struct Case {
        const char* what;
        QString line;  // the question's line for it
        std::function<void(EditModel&, const std::string&)> put;
        std::function<std::string(EditModel&)> get;
    };
    const QString lost = QStringLiteral("(é — ï \U0001F600)");
    const QString shown = QStringLiteral("\"café — naïve \U0001F600 한글\" ") + lost;
    auto addText = [](EditModel& m) {
        auto t = std::make_unique<TextFrameObj>();
        t->text = "자막";
        m.basket.at(0)->objects.AddText(std::move(t));
        return static_cast<TextFrameObj*>(m.basket.at(0)->objects.texts().back().get());
    };
    auto addBalloon = [](EditModel& m) {
        auto b = std::make_unique<BalloonFrameObj>();
        b->contentPath = "/c/BALLOON_01.ztxt";
        b->SetText("말풍선");
        m.basket.at(0)->objects.AddBalloon(std::move(b));
        return static_cast<BalloonFrameObj*>(m.basket.at(0)->objects.balloons().back().get());
    };
    auto addEnding = [](EditModel& m) {
        m.basket.at(0)->kind = CutKind::Ending;
        auto e = std::make_unique<EndingObj>();
        e->title = "감독";
        e->content = "홍길동";
        return m.basket.at(0)->AddEnding(std::move(e));
    };
    auto addLogo = [](EditModel& m) {
        auto t = std::make_unique<TextLogo>();
        t->text = "우리 채널";
        t->fontName = "굴림";
        return static_cast<TextLogo*>(m.logo.Add(std::move(t)));
    };
    const Case cases[] = {
        {"a subtitle", "1번째 컷, 자막 1: " + shown, [&](EditModel& m, const std::string& s) { addText(m)->text = s; },
         [&](EditModel& m) { return text(m) ? text(m)->text : "(none)"; }},
        {"a subtitle's font", "1번째 컷, 자막 1의 글꼴: " + shown,
         [&](EditModel& m, const std::string& s) { addText(m)->font.name = s; },
         [&](EditModel& m) { return text(m) ? text(m)->font.name : "(none)"; }},
        {"a balloon's second line", "1번째 컷, 말풍선 1: \"...café — naïve \U0001F600 한글\" " + lost,
         [&](EditModel& m, const std::string& s) { addBalloon(m)->SetText("말풍선\r\n" + s); },
         [&](EditModel& m) { return balloon(m) && balloon(m)->lines.size() == 2 ? balloon(m)->lines[1] : "(none)"; }},
        {"a balloon's font", "1번째 컷, 말풍선 1의 글꼴: " + shown,
         [&](EditModel& m, const std::string& s) { addBalloon(m)->fontName = s; },
         [&](EditModel& m) { return balloon(m) ? balloon(m)->fontName : "(none)"; }},
        {"an ending record's title", "1번째 컷, 엔딩 1의 제목: " + shown,
         [&](EditModel& m, const std::string& s) { addEnding(m)->title = s; },
         [&](EditModel& m) { return ending(m) ? ending(m)->title : "(none)"; }},
        {"an ending record's content", "1번째 컷, 엔딩 1의 내용: " + shown,
         [&](EditModel& m, const std::string& s) { addEnding(m)->content = s; },
         [&](EditModel& m) { return ending(m) ? ending(m)->content : "(none)"; }},
        {"an ending title's font", "1번째 컷, 엔딩 1의 제목 글꼴: " + shown,
         [&](EditModel& m, const std::string& s) { addEnding(m)->titleFont.name = s; },
         [&](EditModel& m) { return ending(m) ? ending(m)->titleFont.name : "(none)"; }},
        {"an ending content's font", "1번째 컷, 엔딩 1의 내용 글꼴: " + shown,
         [&](EditModel& m, const std::string& s) { addEnding(m)->contentFont.name = s; },
         [&](EditModel& m) { return ending(m) ? ending(m)->contentFont.name : "(none)"; }},
        {"a logo text", "로고 글자 1: " + shown, [&](EditModel& m, const std::string& s) { addLogo(m)->text = s; },
         [&](EditModel& m) { return logo(m) ? logo(m)->text : "(none)"; }},
        {"a logo text's font", "로고 글자 1의 글꼴: " + shown,
         [&](EditModel& m, const std::string& s) { addLogo(m)->fontName = s; },
         [&](EditModel& m) { return logo(m) ? logo(m)->fontName : "(none)"; }},
    };
    for (const Case& c : cases) {
        SavingEditor e;
        c.put(e.window->model(), typed);
        const QString path = e.folders.path() + "/edit.vprj";
        const QString question =
            QStringLiteral("다음 글에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n") + c.line +
            QStringLiteral("\r\n\r\n그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열면 글이 달라집니다."
                           "\r\n\r\n그래도 저장하시겠습니까?");
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            ASSERT_NO_FATAL_FAILURE(e.saveAnswering(path, question, answer, c.what));
        }
        // The file holds "?" where the code page has no character.
        const QByteArray bytes = fileBytes(path);
        EXPECT_TRUE(bytes.contains(keptBytes)) << c.what;
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(typed))) << c.what;
        // The edit itself keeps the text whole.
        EXPECT_EQ(c.get(e.window->model()), typed) << c.what;

        // Opened again in a fresh window, through "PRJ열기".
        SavingEditor again;
        {
            ScopedFileDialogAnswer files({{path}});
            ScopedMessageCatcher messages(QMessageBox::No);  // do not save the edit on screen first
            auto* open = again.window->findChild<QPushButton*>("btnPrjOpen");
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
            EXPECT_EQ(messages.requests().size(), 1) << c.what;
        }
        ASSERT_EQ(again.window->model().basket.count(), 1) << c.what;
        EXPECT_EQ(c.get(again.window->model()), kept) << c.what;
    }
}

// A project file whose paths and texts hold bytes that are no character of
// code page 949 opens through "PRJ열기" with every path apart, and
// "PRJ저장" writes it back byte for byte without a question.
TEST(EditorWindow, BytesOutsideTheCodePageAreSavedAsTheyWereRead)
{
    SavingEditor e;
    const QString dir = e.folders.path() + "/";
    QByteArray file;
    {
        // Written with markers, which are then replaced by such bytes of
        // the same length.
        EditModel m;
        m.settings = {0, 1000, 400, 300, true};
        m.videoPaths = {"/v/NUL.avi", "/v/QNU.avi"};
        m.basket.InsertCut("/v/NUL.avi", nullptr, 0, av::kTicksPerSecond);
        auto t = std::make_unique<TextFrameObj>();
        t->text = "SUBTEXT";
        m.basket.at(0)->objects.AddText(std::move(t));
        m.musicFiles = {"/m/UNDEF.mp3"};
        ASSERT_TRUE(WriteProjectFile(dir + "written.vprj", m));
        file = fileBytes(dir + "written.vprj");
        const std::pair<QByteArray, QByteArray> raw[] = {
            {"/v/NUL.avi", QByteArray("/v/\xD9\0x.avi", 10)},
            {"/v/QNU.avi", QByteArray("/v/?\0x.avi", 10)},
            {"SUBTEXT", QByteArray("SUB\xA1\0XT", 7)},
            {"/m/UNDEF.mp3", QByteArray("/m/\x80\xFF" "DEF.mp3", 12)},
        };
        for (const auto& [marker, bytes] : raw) {
            ASSERT_EQ(marker.size(), bytes.size());
            ASSERT_TRUE(file.contains(marker));
            file.replace(marker, bytes);
        }
        QFile out(dir + "bytes.vprj");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file), file.size());
    }
    {
        ScopedFileDialogAnswer files({{dir + "bytes.vprj"}});
        ScopedMessageCatcher messages(QMessageBox::No);  // do not save the edit on screen first
        auto* open = e.window->findChild<QPushButton*>("btnPrjOpen");
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        EXPECT_EQ(messages.requests().size(), 1);
    }
    EXPECT_EQ(e.list()->count(), 2);
    ASSERT_EQ(e.window->model().videoPaths.size(), 2u);
    EXPECT_NE(e.window->model().videoPaths[0], e.window->model().videoPaths[1]);
    {
        ScopedFileDialogAnswer files({{dir + "again.vprj"}});
        ScopedMessageCatcher messages(QMessageBox::No);
        e.clickSave();
        EXPECT_TRUE(messages.requests().isEmpty());
    }
    EXPECT_EQ(fileBytes(dir + "again.vprj"), file);
}

// Font names longer than a font record holds (31 bytes of code page 949)
// are named with their place, their length and what the file keeps of
// them, in the question that names texts the code page cannot hold; No
// saves nothing, Yes saves, and the edit opened again has the names as the
// file kept them.  The ending's fonts are typed into its font dialog; a
// subtitle's font comes from this system's list, where no family is so
// long, so the edit is given one.
TEST(EditorWindow, ProjectSaveNamesTheFontNamesTheFileWouldCut)
{
    const QString latin = QStringLiteral("Noto Sans Display ExtraCondensed ExtraLight");  // 43 bytes
    const QString latinKept = QStringLiteral("Noto Sans Display ExtraCondense");
    const QString korean = QStringLiteral("AB가나다라마바사아자차카타파하하");  // 32 bytes
    const QString koreanKept = QStringLiteral("AB가나다라마바사아자차카타파하");  // 30: no half character
    struct Case {
        const char* what;
        QString name, kept;
        const char* fontButton;  // the ending dialog's, or null for a subtitle
        QString place;
        int bytes;
    };
    const Case cases[] = {
        {"a subtitle's font", latin, latinKept, nullptr, QStringLiteral("1번째 컷, 자막 1의 글꼴"), 43},
        {"an ending title's font", latin, latinKept, "btnSubjectFont", QStringLiteral("2번째 컷, 엔딩 1의 제목 글꼴"),
         43},
        {"an ending content's font", korean, koreanKept, "btnContentFont",
         QStringLiteral("2번째 컷, 엔딩 1의 내용 글꼴"), 32},
    };
    auto fontOf = [](EditModel& m, const Case& c) -> std::string {
        if (!c.fontButton) {
            const FrameObjVector& texts = m.basket.at(0)->objects.texts();
            return texts.empty() ? "(none)" : static_cast<TextFrameObj*>(texts[0].get())->font.name;
        }
        if (m.basket.count() < 2 || m.basket.at(1)->endings.empty())
            return "(none)";
        const EndingObj& e = *m.basket.at(1)->endings[0];
        return std::string(c.fontButton) == "btnSubjectFont" ? e.titleFont.name : e.contentFont.name;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavingEditor e;
        if (!c.fontButton) {
            auto t = std::make_unique<TextFrameObj>();
            t->text = "자막";
            t->font.name = c.name.toStdString();
            e.window->model().basket.at(0)->objects.AddText(std::move(t));
        } else {
            // The ending dialog, its font typed into the font dialog's face box.
            ScopedModalAnswer answer([&](QDialog& d) {
                if (auto* font = qobject_cast<FontDialog*>(&d)) {
                    font->show();
                    auto* face = font->findChild<QFontComboBox*>();
                    EXPECT_NE(face, nullptr);
                    if (!face)
                        return int(QDialog::Rejected);
                    QTest::keyClick(face->lineEdit(), Qt::Key_A, Qt::ControlModifier);
                    typeText(face->lineEdit(), c.name);
                    auto* buttons = font->findChild<QDialogButtonBox*>();
                    QAbstractButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                    EXPECT_NE(ok, nullptr);
                    if (ok)
                        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                    return font->result();
                }
                auto& ending = dynamic_cast<DlgMakeEnding&>(d);
                ending.show();
                auto clickOn = [&](const char* name) {
                    auto* w = ending.findChild<QWidget*>(name);
                    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                };
                clickOn(c.fontButton);
                auto* subject = ending.findChild<QLineEdit*>("edtSubject");
                QTest::mouseClick(subject, Qt::LeftButton);
                typeText(subject, QStringLiteral("감독"));
                auto* content = ending.findChild<QPlainTextEdit*>("memoContent");
                QTest::mouseClick(content->viewport(), Qt::LeftButton);
                typeText(content, QStringLiteral("홍길동"));
                clickOn("btnAdd");
                clickOn("btnOk");
                return ending.result();
            });
            auto* button = e.window->findChild<QPushButton*>("btnEnding");
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            ASSERT_EQ(answer.shown(), 2);
        }
        ASSERT_EQ(fontOf(e.window->model(), c), c.name.toStdString());

        const QString path = e.folders.path() + "/edit.vprj";
        const QString question =
            QStringLiteral("다음 글꼴은 이름이 너무 길어 프로젝트 파일에 다 저장할 수 없습니다. 글꼴 이름은 31바이트까지 "
                           "저장됩니다.\r\n\r\n%1: \"%2\" (%3바이트) → \"%4\"\r\n\r\n"
                           "그대로 저장하면 이름이 잘려, 프로젝트를 다시 열면 다른 글꼴로 보일 수 있습니다.\r\n\r\n"
                           "그래도 저장하시겠습니까?")
                .arg(c.place, c.name)
                .arg(c.bytes)
                .arg(c.kept);
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            ASSERT_NO_FATAL_FAILURE(e.saveAnswering(path, question, answer, c.what));
        }
        // The edit keeps the whole name.
        EXPECT_EQ(fontOf(e.window->model(), c), c.name.toStdString());

        // Opened again in a fresh window, through "PRJ열기".
        SavingEditor again;
        {
            ScopedFileDialogAnswer files({{path}});
            ScopedMessageCatcher messages(QMessageBox::No);  // do not save the edit on screen first
            auto* open = again.window->findChild<QPushButton*>("btnPrjOpen");
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
            EXPECT_EQ(messages.requests().size(), 1);
        }
        EXPECT_EQ(fontOf(again.window->model(), c), c.kept.toStdString());
    }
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
