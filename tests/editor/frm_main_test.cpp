// Start-up of the editor: the log-in hand-over and the log-in plugin, the
// docked editor window, the notice to the media manager, file lists from
// other programs and the caption strip's links.
#include "editor/frm_main.h"

#include "controls/image_button.h"
#include "controls/window_placement.h"
#include "editor/basket_strip.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_tip.h"
#include "editor/frm_service.h"
#include "editor/frm_veditor.h"
#include "editor/hand_over.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/video_file_list.h"
#include "platform/ini.h"
#include "shell_support.h"
#include "tests/common/entries_with_bytes.h"
#include "tests/common/event_wait.h"
#include "tests/common/next_modal.h"
#include "tests/common/window_mouse.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QtEndian>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zib;
using namespace zib::test;

namespace {

QStringList args(const QString& login, const QString& manager = QString(), bool withManager = false)
{
    QStringList a{QStringLiteral("kinemark"), QString(), login};
    if (withManager)
        a << manager;
    return a;
}

// The media manager's end: keeps the messages it gets.
struct FakeMediaManager {
    explicit FakeMediaManager(const std::string& name)
    {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = mediaManagerSocketPath(name);
        EXPECT_FALSE(path.isEmpty());
        EXPECT_TRUE(server.listen(path));
    }
    // Everything that arrived so far.  The editor sends its notice whole
    // (connects, writes, closes) before the call that sends it returns, so
    // a notice sent is waiting at the listening socket by then.
    const std::vector<std::pair<uint32_t, QByteArray>>& take()
    {
        while (server.waitForNewConnection(0)) {
            QLocalSocket* s = server.nextPendingConnection();
            if (!s)
                break;
            sockets.push_back(s);
            if (s->state() != QLocalSocket::UnconnectedState)
                s->waitForDisconnected(kEventTimeoutMs);
            const QByteArray bytes = s->readAll();
            if (bytes.size() >= 8)
                got.emplace_back(qFromLittleEndian<uint32_t>(bytes.constData()), bytes.mid(8));
        }
        return got;
    }
    QLocalServer server;
    std::vector<QLocalSocket*> sockets;
    std::vector<std::pair<uint32_t, QByteArray>> got;
};

// An empty file (the open dialog offers it by its name alone).
bool makeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

void sendFrom(const QString& path, uint32_t tag, const QByteArray& data)
{
    QLocalSocket s;
    s.connectToServer(path);
    ASSERT_TRUE(s.waitForConnected(kEventTimeoutMs));
    s.write(EncodeMessage(tag, data));
    s.flush();
    // The editor closes the connection once it has taken the message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.state() != QLocalSocket::ConnectedState; }, kEventTimeoutMs));
}

// Logs in, shows the main window and opens two files in its editor.
void showWithTwoFiles(FrmMain& main, FrmVEditor*& editor)
{
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    editor = main.editor();
    editor->AddVideoFiles({"/v/a.avi", "/v/b.avi"});
}

// A click on the editor's button of that name, as the user makes it.
void clickButton(FrmVEditor* editor, const char* name)
{
    auto* b = editor->findChild<QWidget*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// A screen of 1366 x 768 whose task bar takes the bottom 40 rows.
const QRect kLaptop(0, 0, 1366, 728);

// A widget's place in `top`, as far as its parents show it.
QRect shownPart(const QWidget* w, const QWidget* top)
{
    QRect r(w->mapTo(top, QPoint()), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint()), p->size());
    return r;
}

// The pairs of controls shown in the window that lie over each other: its
// buttons, combo boxes, lists and labels with a text or a picture, but for
// the caption strip's picture under its links and buttons, and the file
// list's tip over the empty list.
QStringList overlappingControls(QWidget& window, QWidget* listTip)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName() == "imgTopFrame")
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<ImageButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractItemView*>(w) || (label && (!label->text().isEmpty() || !label->pixmap().isNull())))
            controls.push_back(w);
    }
    auto underTip = [&](const QWidget* w) { return listTip->isAncestorOf(w); };
    QStringList overlaps;
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || underTip(a) != underTip(b))
                continue;
            if (shownPart(a, &window).intersects(shownPart(b, &window)))
                overlaps << a->objectName() + " / " + b->objectName();
        }
    return overlaps;
}

}  // namespace

TEST(FrmMain, LoginArgument)
{
    struct Case {
        QString text;
        bool handedOver;
        QString id;
    };
    const Case cases[] = {
        {"id/nnx", true, "id"},    {"tester", true, "tester"}, {"", false, ""},     {"null", false, ""},
        {"NULL/nnx", false, ""},   {"/nnx", false, ""},        {"Null", false, ""}, {"id/nn", true, "id"},
        {"사용자/nn1", true, QStringLiteral("사용자")},
    };
    for (const Case& c : cases) {
        FrmMain main;
        EXPECT_EQ(main.ParseLoginArgument(c.text), c.handedOver) << c.text.toStdString();
        EXPECT_EQ(main.userId(), c.id) << c.text.toStdString();
    }
}

TEST(FrmMain, HandedOverLoginNeedsNoPlugin)
{
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("login_refuse"));
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u1/nnx")));
    EXPECT_EQ(main.userId(), "u1");
    ASSERT_NE(main.editor(), nullptr);
    EXPECT_EQ(main.editor()->parentWidget(), main.pnlEditor());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main.body()->size(), QSize(1100, 800));
}

TEST(FrmMain, LoginPluginOutcomes)
{
    struct Case {
        const char* plugin;
        bool starts;
        const char* id;
    };
    const Case cases[] = {
        {"login_accept", true, "tester"},   {"login_refuse", false, ""},
        {"login_no_export", false, ""},     {"login_unterminated", false, ""},
        {"login_empty", false, ""},         {"no_such_plugin_folder", false, ""},
    };
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        ScopedPluginFolder plugins(pluginCase(c.plugin));
        for (const QString& arg : {QString(), QStringLiteral("null/nnx")}) {
            FrmMain main;
            EXPECT_EQ(main.FormCreate(args(arg)), c.starts) << c.plugin;
            EXPECT_EQ(main.userId(), QString::fromUtf8(c.id)) << c.plugin;
            EXPECT_EQ(main.editor() != nullptr, c.starts) << c.plugin;
            EXPECT_EQ(main.handOver() != nullptr, c.starts) << c.plugin;
        }
    }
}

TEST(FrmMain, RefusedLoginTellsNobody)
{
    ScopedUserFolders folders;
    ScopedPluginFolder plugins(pluginCase("login_refuse"));
    FakeMediaManager manager("7");
    FrmMain main;
    EXPECT_FALSE(main.FormCreate(args(QString(), "7", true)));
    EXPECT_TRUE(manager.take().empty());
    EXPECT_FALSE(QFileInfo::exists(folders.runtime() + "/lbvideo/kinemark"));
}

TEST(FrmMain, MediaManagerHearsWhereTheEditorListens)
{
    ScopedUserFolders folders;
    FakeMediaManager manager("7");
    FakeMediaManager blank(" 7");
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn", "7", true)));
    const auto got = manager.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, kEditorReadyTag);
    EXPECT_EQ(QString::fromUtf8(got[0].second), main.handOver()->serverPath());
    EXPECT_TRUE(blank.take().empty());

    // A leading blank is part of the name looked for.
    FrmMain second;
    ASSERT_TRUE(second.FormCreate(args("u/nn", " 7", true)));
    EXPECT_EQ(blank.take().size(), 1u);
    EXPECT_EQ(manager.take().size(), 1u);

    // Blanks only, or a name that is a path, send nothing.
    for (const char* name : {"   ", "../x", "/tmp/x"}) {
        FrmMain other;
        ASSERT_TRUE(other.FormCreate(args("u/nn", name, true)));
    }
    EXPECT_EQ(manager.take().size(), 1u);
    EXPECT_EQ(blank.take().size(), 1u);
}

TEST(FrmMain, FileListsFromOtherPrograms)
{
    ScopedUserFolders folders;
    QTemporaryDir clips;
    const QString a = clips.filePath("a.avi");
    const QString b = clips.filePath("b.wmv");
    for (const QString& f : {a, b, clips.filePath("c.avi"), clips.filePath("d.avi")})
        ASSERT_TRUE(makeFile(f));
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    const QString path = main.handOver()->serverPath();
    VideoFileList* list = main.editor()->lvVideoFile();

    sendFrom(path, kFileListTag, JoinFileList({a, b}));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->caption(0), "a.avi");
    EXPECT_EQ(list->caption(1), "b.wmv");
    EXPECT_TRUE(main.editor()->pnlTipOpen()->isHidden());

    sendFrom(path, 0x4B, JoinFileList({clips.filePath("c.avi"), clips.filePath("d.avi")}));
    EXPECT_EQ(list->count(), 2);

    // The same files again add nothing.
    sendFrom(path, kFileListTag, JoinFileList({b, a}));
    EXPECT_EQ(list->count(), 2);

    // Two separators in a row give an empty middle entry, which names no
    // file: it is passed over without a word.
    ScopedMessageCatcher boxes;
    main.editor()->ClearVideoFiles();
    main.WMCopyData(kFileListTag, QFile::encodeName(a) + QByteArray(2, '\0') + QFile::encodeName(b));
    EXPECT_EQ(main.editor()->model().videoPaths, (std::vector<std::string>{a.toStdString(), b.toStdString()}));
    ASSERT_TRUE(deliverPostedEvents());
    EXPECT_TRUE(boxes.requests().isEmpty());

    main.editor()->ClearVideoFiles();
    main.WMCopyData(kFileListTag, QByteArray());
    EXPECT_EQ(list->count(), 0);
}

// kinemark-send hands over what it is given; the editor adds only what its
// open dialog "비디오 파일열기" would offer (existing files, a link to one
// among them, of the dialog's types in any case) and names the others once
// the sender has its answer.
TEST(FrmMain, HandedOverFilesAreThoseTheOpenDialogOffers)
{
    ScopedUserFolders folders;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.avi");
    const QString upper = dir.filePath("UPPER.MKV");
    const QString link = dir.filePath("link.wmv");
    const QString picture = dir.filePath("pic.png");
    const QString notes = dir.filePath("notes");
    const QString folder = dir.filePath("folder.avi");
    const QString fifo = dir.filePath("fifo.mp4");
    const QString missing = dir.filePath("missing.mpg");
    for (const QString& f : {clip, upper, picture, notes})
        ASSERT_TRUE(makeFile(f));
    ASSERT_TRUE(QFile::link(clip, link));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    ScopedMessageCatcher boxes;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    VideoFileList* list = main.editor()->lvVideoFile();

    QProcess tool;
    tool.start(QStringLiteral(ZIB_SEND_TOOL), {"--to", main.handOver()->serverPath(), clip, picture, missing, upper,
                                               notes, folder, link, fifo});
    ASSERT_TRUE(tool.waitForStarted(kEventTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kEventTimeoutMs));
    // The editor took the list and answered, whatever it refused.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    EXPECT_EQ(main.editor()->model().videoPaths,
              (std::vector<std::string>{clip.toStdString(), upper.toStdString(), link.toStdString()}));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->caption(0), "clip.avi");
    EXPECT_EQ(list->caption(1), "UPPER.MKV");
    EXPECT_EQ(list->caption(2), "link.wmv");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.requests().isEmpty(); }, kEventTimeoutMs));
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].parent, main.editor());
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("다음 파일은 없거나 동영상 파일이 아니어서 목록에 넣지 않았습니다:\n"
                             "    pic.png\n    missing.mpg\n    notes\n    folder.avi\n    fifo.mp4\n\n"
                             "불러올 수 있는 형식: AVI, WMV, MPG, MPEG, ASF, MP4, MKV"));

    // A path that is not absolute is not taken either; a list of files that
    // are all taken says nothing.
    main.editor()->ClearVideoFiles();
    main.WMCopyData(kFileListTag, JoinFileList({"clip.avi", clip}));
    EXPECT_EQ(main.editor()->model().videoPaths, (std::vector<std::string>{clip.toStdString()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.requests().size() == 2; }, kEventTimeoutMs));
    EXPECT_TRUE(boxes.requests()[1].text.contains(QStringLiteral(":\n    clip.avi\n\n")));
    main.WMCopyData(kFileListTag, JoinFileList({upper}));
    ASSERT_TRUE(deliverPostedEvents());
    EXPECT_EQ(boxes.requests().size(), 2);
    EXPECT_EQ(list->count(), 2);
}

// Paths arrive whole over the real socket, from the real sender, whatever
// they hold: "/nn" in a folder's name ("/home/nnguyen", "/media/nn") or a
// file's, blanks, Korean; 200 of them in one list.
TEST(FrmMain, HandOverCarriesEveryPathWhole)
{
    ScopedUserFolders folders;
    QTemporaryDir root;
    QStringList files = {
        root.filePath("nnguyen/clip.avi"), root.filePath("nnfolder/x.wmv"), root.filePath("nnclip.mpg"),
        root.filePath("nn/x.avi"),         root.filePath("nn/nn.avi"),       root.filePath("a b/c d.avi"),
        root.filePath(QStringLiteral("영상/첫 장면 nn.mp4")),
    };
    for (int i = int(files.size()); i < 200; ++i)
        files << root.filePath(QStringLiteral("nnmany/nn클립 %1/nn.mkv").arg(i, 3, 10, QLatin1Char('0')));
    for (const QString& f : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
        ASSERT_TRUE(makeFile(f));
    }
    ScopedMessageCatcher boxes;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));

    QProcess tool;
    tool.start(QStringLiteral(ZIB_SEND_TOOL), files);
    ASSERT_TRUE(tool.waitForStarted(kEventTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kEventTimeoutMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    std::vector<std::string> expected;
    for (const QString& f : files)
        expected.push_back(f.toStdString());
    EXPECT_EQ(main.editor()->model().videoPaths, expected);
    VideoFileList* list = main.editor()->lvVideoFile();
    ASSERT_EQ(list->count(), 200);
    EXPECT_EQ(list->caption(0), "clip.avi");
    EXPECT_EQ(list->caption(2), "nnclip.mpg");
    EXPECT_EQ(list->caption(6), QStringLiteral("첫 장면 nn.mp4"));
    ASSERT_TRUE(deliverPostedEvents());
    EXPECT_TRUE(boxes.requests().isEmpty());
}

namespace {

// Runs kinemark-send with arguments given as bytes (names in any code
// page), letting the event loop run meanwhile; its exit code.
int runSendToolWithBytes(const std::vector<QByteArray>& arguments)
{
    std::vector<QByteArray> all{QByteArray(ZIB_SEND_TOOL)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kEventTimeoutMs));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A video file whose name is no UTF-8 text (code page 949 bytes from an old
// archive) cannot be opened by its name: the notice says that the name's
// characters cannot be read and that renaming the file lets it in.  A file
// of such a name that the list would not take anyway is named as before.
TEST(FrmMain, NameWhoseCharactersCannotBeRead)
{
    ScopedUserFolders folders;
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray video = base + "/\xBF\xB5\xBB\xF3.avi";        // 영상.avi
    const QByteArray text = base + "/\xB8\xDE\xB8\xF0.txt";         // 메모.txt
    const QByteArray missing = base + "/\xBE\xF8\xC0\xBD.wmv";      // 없음.wmv
    const QByteArray clip = base + "/clip.avi";
    EntriesWithBytes made;
    for (const QByteArray& f : {video, text, clip})
        ASSERT_TRUE(made.file(f));

    ScopedMessageCatcher boxes;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    EXPECT_EQ(runSendToolWithBytes({video, text, missing, clip}), 0);
    EXPECT_EQ(main.editor()->model().videoPaths, std::vector<std::string>{clip.toStdString()});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.requests().isEmpty(); }, kEventTimeoutMs));
    ASSERT_EQ(boxes.requests().size(), 1);
    const QString shownText = QFileInfo(QFile::decodeName(text)).fileName();
    const QString shownMissing = QFileInfo(QFile::decodeName(missing)).fileName();
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("다음 파일은 없거나 동영상 파일이 아니어서 목록에 넣지 않았습니다:\n    ") + shownText +
                  QStringLiteral("\n    ") + shownMissing +
                  QStringLiteral("\n\n다음 파일은 이름의 글자를 읽을 수 없어서 열 수 없습니다. 파일(또는 폴더)의 "
                                 "이름을 바꾸면 목록에 넣을 수 있습니다:\n    ") +
                  QFile::decodeName(video) +
                  QStringLiteral("\n\n불러올 수 있는 형식: AVI, WMV, MPG, MPEG, ASF, MP4, MKV"));
    EXPECT_TRUE(boxes.requests()[0].details.isEmpty());
}

// The notice that names 80 refused files stays on a screen of 768 rows: it
// names the first of them and how many more there are, and lists them all
// in its details, which open within the screen too.  Its OK button closes
// it.
TEST(FrmMain, RefusalNoticeOfManyNamesStaysOnTheScreen)
{
    ScopedUserFolders folders;
    const QRect screen(0, 0, 1024, 768);
    ScopedAvailableArea area(screen);
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    QStringList names;
    for (int i = 1; i <= 80; ++i)
        names << QStringLiteral("/gone/missing clip %1.avi").arg(i);

    bool closed = false;
    QString text, details;
    QRect shown, shownWithDetails, okButton;
    onNextModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        details = box.detailedText();
        shown = box.frameGeometry();
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == QMessageBox::ActionRole)
                QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        shownWithDetails = box.frameGeometry();
        QTest::mouseClick(ok, Qt::LeftButton);
        closed = true;
    });
    sendFrom(main.handOver()->serverPath(), kFileListTag, JoinFileList(names));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, kEventTimeoutMs));

    EXPECT_TRUE(screen.contains(shown)) << shown.height();
    EXPECT_TRUE(screen.contains(okButton));
    EXPECT_TRUE(screen.contains(shownWithDetails)) << shownWithDetails.height();
    EXPECT_GT(shownWithDetails.height(), shown.height());
    EXPECT_TRUE(text.contains(QStringLiteral("\n    missing clip 8.avi\n    … 외 72개")));
    EXPECT_FALSE(text.contains(QStringLiteral("missing clip 9.avi")));
    for (int i = 1; i <= 80; ++i)
        EXPECT_TRUE(details.contains(QStringLiteral("    missing clip %1.avi\n").arg(i)) ||
                    details.endsWith(QStringLiteral("    missing clip %1.avi").arg(i)))
            << i;
}

// The notice names eight files of each kind, says how many more there are
// and shortens a name too long for the screen in the middle; its details
// then hold every name in full.
TEST(FrmMain, RefusalNoticeShortensWhatWouldNotFit)
{
    auto paths = [](int n, const QString& name) {
        QStringList p;
        for (int i = 1; i <= n; ++i)
            p << QStringLiteral("/v/%1 %2").arg(name).arg(i);
        return p;
    };
    const QString longName = QString(40, QLatin1Char('a')) + QStringLiteral("영상😀") + QString(40, QLatin1Char('b'));
    struct Case {
        QStringList refused, unreadable;
        QStringList inText, notInText, inDetails;
    };
    const Case cases[] = {
        {paths(8, "r"), {}, {"    r 8\n\n"}, {"외"}, {}},
        {paths(9, "r"), {}, {"    r 8\n    … 외 1개"}, {"r 9"}, {"    r 9"}},
        {paths(3, "r"), paths(10, "u"), {"    r 3\n\n다음", "    /v/u 8\n    … 외 2개"}, {"u 9"}, {"    r 1", "/v/u 10"}},
        {{"/v/" + longName}, {}, {QString(35, QLatin1Char('a')) + "…" + QString(35, QLatin1Char('b'))}, {longName},
         {longName}},
    };
    for (const Case& c : cases) {
        const FrmVEditor::Notice n = FrmVEditor::RefusedFilesMessage(c.refused, c.unreadable);
        for (const QString& t : c.inText)
            EXPECT_TRUE(n.text.contains(t)) << n.text.toStdString() << "\n-- " << t.toStdString();
        for (const QString& t : c.notInText)
            EXPECT_FALSE(n.text.contains(t)) << n.text.toStdString() << "\n-- " << t.toStdString();
        for (const QString& t : c.inDetails)
            EXPECT_TRUE(n.details.contains(t)) << n.details.toStdString() << "\n-- " << t.toStdString();
        EXPECT_EQ(n.details.isEmpty(), c.inDetails.isEmpty()) << n.text.toStdString();
    }
}

TEST(FrmMain, CaptionStripLinks)
{
    ScopedUserFolders folders;
    ScopedUrlCatcher urls;
    FrmMain main;
    QTest::mouseClick(main.findChild<QLabel*>("lblHelp"), Qt::LeftButton);
    QTest::mouseClick(main.findChild<QLabel*>("lblFAQ"), Qt::LeftButton);
    ASSERT_EQ(urls.urls.size(), 2);
    EXPECT_EQ(urls.urls[0], QUrl("https://www.lbvideo.invalid/h_summary4.jsp"));
    EXPECT_EQ(urls.urls[1], QUrl("https://www.lbvideo.invalid/help_vfaq.jsp"));
    // A double click on a link opens its page once.
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    windowDoubleClick(main.findChild<QLabel*>("lblHelp"));
    windowDoubleClick(main.findChild<QLabel*>("lblFAQ"));
    ASSERT_EQ(urls.urls.size(), 4);
    EXPECT_EQ(urls.urls[2], QUrl("https://www.lbvideo.invalid/h_summary4.jsp"));
    EXPECT_EQ(urls.urls[3], QUrl("https://www.lbvideo.invalid/help_vfaq.jsp"));
    urls.urls.clear();

    // The service's address is a setting.
    IniFile ini;
    ini.writeString("Service", "Address", "http://service.example.org:8080/");
    ASSERT_TRUE(ini.save((folders.config() + "/lbvideo/editor.ini").toStdString()));
    main.lblHelpClick();
    EXPECT_EQ(urls.urls.last(), QUrl("http://service.example.org:8080/h_summary4.jsp"));
    // Only a web address is taken.
    ini.writeString("Service", "Address", "file:///etc");
    ASSERT_TRUE(ini.save((folders.config() + "/lbvideo/editor.ini").toStdString()));
    main.lblFAQClick();
    EXPECT_EQ(urls.urls.last(), QUrl("https://www.lbvideo.invalid/help_vfaq.jsp"));

    std::vector<QString> shown;
    {
        ScopedModalAnswer answer([&](QDialog& d) {
            shown.push_back(d.objectName());
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(main.findChild<QLabel*>("lblNotice"), Qt::LeftButton);
        main.ImageButton1Click();
        windowDoubleClick(main.findChild<QLabel*>("lblNotice"));
    }
    EXPECT_EQ(shown, (std::vector<QString>{"DlgTip", "FrmService", "DlgTip"}));
}

// The pages go into the path of the service's address, in front of its
// query and fragment, whichever link opens them.
TEST(FrmMain, ServicePagesGoIntoTheAddressPath)
{
    struct Case {
        const char* address;
        const char* help;  // the help page
        const char* root;  // the tip's link to the home page
        const char* service;  // the service window's "/lumbrook.jsp"
    };
    const Case cases[] = {
        {"https://svc.example?lang=ko", "https://svc.example/h_summary4.jsp?lang=ko", "https://svc.example/?lang=ko",
         "https://svc.example/lumbrook.jsp?lang=ko"},
        {"https://svc.example/#top", "https://svc.example/h_summary4.jsp#top", "https://svc.example/#top",
         "https://svc.example/lumbrook.jsp#top"},
        {"https://svc.example/app/?a=1&b=%2F#x", "https://svc.example/app/h_summary4.jsp?a=1&b=%2F#x",
         "https://svc.example/app/?a=1&b=%2F#x", "https://svc.example/app/lumbrook.jsp?a=1&b=%2F#x"},
        {"http://svc.example:8080/a%20b//", "http://svc.example:8080/a%20b/h_summary4.jsp",
         "http://svc.example:8080/a%20b/", "http://svc.example:8080/a%20b/lumbrook.jsp"},
        {"https://svc.example", "https://svc.example/h_summary4.jsp", "https://svc.example/",
         "https://svc.example/lumbrook.jsp"},
    };
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        ASSERT_TRUE(QDir().mkpath(folders.config() + "/lbvideo"));
        IniFile ini;
        ini.writeString("Service", "Address", c.address);
        ASSERT_TRUE(ini.save((folders.config() + "/lbvideo/editor.ini").toStdString()));
        ScopedUrlCatcher urls;
        FrmMain main;
        main.show();
        QTest::mouseClick(main.findChild<QLabel*>("lblHelp"), Qt::LeftButton);
        DlgTip tip;
        tip.show();
        QTest::mouseClick(tip.findChild<QLabel*>("imgURL"), Qt::LeftButton);
        FrmService service;
        service.show();
        QTest::mouseClick(service.button(15), Qt::LeftButton);
        ASSERT_EQ(urls.urls.size(), 3) << c.address;
        EXPECT_EQ(urls.urls[0], QUrl(c.help)) << urls.urls[0].toString().toStdString();
        EXPECT_EQ(urls.urls[1], QUrl(c.root)) << urls.urls[1].toString().toStdString();
        EXPECT_EQ(urls.urls[2], QUrl(c.service)) << urls.urls[2].toString().toStdString();
    }
}

TEST(FrmMain, CloseWithAnEmptyBasketAsksNothing)
{
    ScopedUserFolders folders;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
}

TEST(FrmMain, CloseAsksTheEditorWindow)
{
    ScopedUserFolders folders;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.editor()->model().basket.InsertCut("/v/a.avi", nullptr, 0, 10'000'000);
    main.show();
    {
        ScopedMessageCatcher messages(QMessageBox::Cancel);
        EXPECT_FALSE(main.close());
        EXPECT_EQ(messages.requests().size(), 1);
    }
    EXPECT_TRUE(main.isVisible());
    {
        // Escape is no way to close it: no question, nothing closes.
        ScopedMessageCatcher messages(QMessageBox::No);
        QTest::keyClick(&main, Qt::Key_Escape);
        EXPECT_TRUE(messages.requests().empty());
        EXPECT_TRUE(main.isVisible());
    }
    {
        ScopedMessageCatcher messages(QMessageBox::No);
        emit main.btnClose()->clicked();
        EXPECT_FALSE(main.isVisible());
    }
}

// Escape pressed on a control that has no use for it (the file list in either
// view, a combo box) leaves the main window and the edit in it alone, with
// an empty basket (where a close would ask nothing) and with a cut in it.
TEST(FrmMain, EscapeInTheEditorClosesNothing)
{
    ScopedUserFolders folders;
    FrmMain main;
    FrmVEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWithTwoFiles(main, editor));
    VideoFileList* list = editor->lvVideoFile();
    auto* codec = editor->findChild<QComboBox*>("cbCodecType");
    ASSERT_NE(codec, nullptr);
    ASSERT_TRUE(codec->isEnabled());
    QWidget* const targets[] = {list->iconView(), list->reportView(), codec};
    for (bool withCut : {false, true}) {
        if (withCut)
            editor->model().basket.InsertCut("/v/a.avi", nullptr, 0, 10'000'000);
        for (QWidget* target : targets) {
            if (target == list->reportView())
                clickButton(editor, "ImageButton3");
            ScopedMessageCatcher messages(QMessageBox::No);
            QTest::keyClick(target, Qt::Key_Escape);
            const std::string what = target->objectName().toStdString() + (withCut ? " with a cut" : "");
            EXPECT_TRUE(messages.requests().empty()) << what;
            EXPECT_TRUE(main.isVisible()) << what;
            EXPECT_EQ(list->count(), 2) << what;
            EXPECT_EQ(editor->model().basket.count(), withCut ? 1 : 0) << what;
        }
        clickButton(editor, "ImageButton2");
    }
}

// Enter pressed where no control takes it (the main window itself, the file
// list in either view, a combo box, a cut's check box) opens nothing: the
// main window has no default button.
TEST(FrmMain, EnterInTheEditorOpensNothing)
{
    ScopedUserFolders folders;
    FrmMain main;
    FrmVEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWithTwoFiles(main, editor));
    editor->model().basket.InsertCut("/v/a.avi", nullptr, 0, 10'000'000);
    editor->basketStrip()->DrawCutPanels();
    VideoFileList* list = editor->lvVideoFile();
    auto* codec = editor->findChild<QComboBox*>("cbCodecType");
    auto* check = editor->findChild<QCheckBox*>("chkCut1");
    ASSERT_NE(codec, nullptr);
    ASSERT_NE(check, nullptr);
    QWidget* const targets[] = {&main, list->iconView(), list->reportView(), codec, check};
    for (QWidget* target : targets) {
        if (target == list->reportView())
            clickButton(editor, "ImageButton3");
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            const std::string what = target->objectName().toStdString() + (key == Qt::Key_Enter ? " Enter" : " Return");
            ScopedMessageCatcher messages(QMessageBox::No);
            ScopedFileDialogAnswer files;
            ScopedModalAnswer dialogs([](QDialog&) { return int(QDialog::Rejected); });
            QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_TRUE(files.requests().empty()) << what;
            EXPECT_EQ(dialogs.shown(), 0) << what;
            EXPECT_TRUE(messages.requests().empty()) << what;
            EXPECT_TRUE(main.isVisible()) << what;
            EXPECT_EQ(list->count(), 2) << what;
            EXPECT_EQ(editor->model().basket.count(), 1) << what;
        }
    }
}

// Enter goes where the keyboard focus is, as the user left it: on the file
// list at first; back on what had it when a dialog that closed was opened;
// on the list or the basket after a click on them, whatever had it before
// (here 열기, reached with the Tab key).  There Enter opens nothing: not
// "비디오 파일열기" again once 열기 was clicked, nor any other dialog.
TEST(FrmMain, EnterGoesWhereTheUserLeftTheFocus)
{
    ScopedUserFolders folders;
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    FrmVEditor* editor = main.editor();
    QWidget* list = editor->lvVideoFile()->iconView();
    auto* open = editor->findChild<QWidget*>("btnOpen");
    ASSERT_NE(open, nullptr);

    // Enter, as pressed on the keyboard: to the control with the focus.
    auto enterOpens = [&](const std::string& what) {
        ScopedMessageCatcher messages(QMessageBox::No);
        ScopedFileDialogAnswer files;
        ScopedModalAnswer dialogs([](QDialog&) { return int(QDialog::Rejected); });
        QTest::keyClick(main.windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(messages.requests().empty()) << what;
        EXPECT_EQ(dialogs.shown(), 0) << what;
        return !files.requests().empty();
    };
    // The window system gives the main window the keyboard back once a
    // dialog over it is gone (the test platform leaves that to us).
    auto backToMain = [&] {
        if (!main.isActiveWindow())
            main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    };
    auto tabToOpen = [&] {
        for (int i = 0; i < 40 && QApplication::focusWidget() != open; ++i)
            QTest::keyClick(main.windowHandle(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), open);
        // Enter presses the button the user tabbed to.
        EXPECT_TRUE(enterOpens("on 열기"));
    };

    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(enterOpens("at the start"));

    // 열기, and the open dialog cancelled.
    bool cancelled = false;
    onNextModal<QFileDialog>([&](QFileDialog& d) {
        cancelled = true;
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    clickButton(editor, "btnOpen");
    ASSERT_TRUE(cancelled);
    ASSERT_NO_FATAL_FAILURE(backToMain());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(enterOpens("after the open dialog was cancelled"));

    // 음악, and the music dialog closed.
    bool closed = false;
    onNextModal<DlgBGM>([&](DlgBGM& d) {
        closed = true;
        auto* ok = d.findChild<QWidget*>("btnOk");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    clickButton(editor, "btnBGM");
    ASSERT_TRUE(closed);
    ASSERT_NO_FATAL_FAILURE(backToMain());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(enterOpens("after the music dialog was closed"));

    // A click on the empty list, under its tip.
    ASSERT_NO_FATAL_FAILURE(tabToOpen());
    QWidget* tip = editor->pnlTipOpen();
    ASSERT_TRUE(tip->isVisible());
    QTest::mouseClick(tip, Qt::LeftButton, {}, tip->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(enterOpens("after a click on the empty list"));

    // A click on the basket: on the strip, and on a cut's picture.
    editor->model().basket.InsertCut("/v/a.avi", nullptr, 0, 10'000'000);
    editor->basketStrip()->DrawCutPanels();
    for (const char* target : {"pnlClipBack", "imgCut1"}) {
        ASSERT_NO_FATAL_FAILURE(tabToOpen());
        auto* w = editor->basketStrip()->findChild<QWidget*>(target);
        ASSERT_NE(w, nullptr) << target;
        ScopedModalAnswer dialogs([](QDialog&) { return int(QDialog::Rejected); });
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 30, 8));
        EXPECT_TRUE(editor->basketStrip()->hasFocus()) << target;
        EXPECT_FALSE(enterOpens(std::string("after a click on ") + target));
    }
}

// On a laptop's screen the restore button gives a window within the rows
// above the task bar, centred, with the editor's lowest controls on the
// screen; maximised again and restored again, the same.
TEST(FrmMain, RestoredWithinTheAvailableArea)
{
    ScopedUserFolders folders;
    ScopedAvailableArea area(kLaptop);
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(main.isMaximized());
    ImageButton* button = main.btnMaximize();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QRect maximised = main.frameGeometry();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isMaximized() && main.frameGeometry() != maximised; },
                                    kEventTimeoutMs));
        const QRect g = main.frameGeometry();
        EXPECT_EQ(g, QRect(128, 0, 1110, 728));
        EXPECT_TRUE(kLaptop.contains(g));
        for (const char* name : {"btnSelAllBasket", "btnDeSelAllBasket", "btnClipFirst", "btnClipPrev", "btnClipNext",
                                 "btnClipLast", "btnClearBasket", "lblClipTotalTime", "lblHint", "btnUpload"}) {
            auto* w = main.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            const QRect r(w->mapToGlobal(QPoint()), w->size());
            EXPECT_TRUE(kLaptop.contains(r)) << name << " at " << r.y() << ".." << r.bottom();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMaximized() && main.frameGeometry() != g; }, kEventTimeoutMs));
    }
}

// The window goes no smaller than its controls need side by side: made as
// small as the window system lets it be, no control lies over another, and
// that size still fits the laptop's screen.
TEST(FrmMain, NoControlOverAnotherAtTheLeastSize)
{
    ScopedUserFolders folders;
    ScopedAvailableArea area(kLaptop);
    FrmMain main;
    ASSERT_TRUE(main.FormCreate(args("u/nn")));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.btnMaximize(), Qt::LeftButton, {}, main.btnMaximize()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isMaximized(); }, kEventTimeoutMs));
    EXPECT_TRUE(overlappingControls(main, main.editor()->pnlTipOpen()).isEmpty())
        << overlappingControls(main, main.editor()->pnlTipOpen()).join(", ").toStdString();

    // As a drag of its corner would shrink it.
    const QSize restored = main.size();
    main.resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.size() != restored; }, kEventTimeoutMs));
    EXPECT_EQ(main.size(), main.minimumSize());
    EXPECT_GT(main.width(), 300);
    EXPECT_LE(main.width(), kLaptop.width());
    EXPECT_LE(main.height(), kLaptop.height());
    const QStringList overlaps = overlappingControls(main, main.editor()->pnlTipOpen());
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(", ").toStdString();
}
