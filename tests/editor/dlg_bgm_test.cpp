// The background music dialog: rows and their moves, the volume bars and
// their labels, OK results (volumes kept through OK), the music command, and
// listening through a recording player.
#include "editor/dlg_bgm.h"

#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "tests/common/entries_with_bytes.h"
#include "tests/common/file_dialog_user.h"
#include "tests/common/next_modal.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace zib;

namespace {

// Records each player call as a string, so tests compare the exact order of open, play and stop.
struct RecordingPlayer : DlgBGM::Player {
    std::vector<std::string> calls;
    bool isPlaying = false;
    bool openable = true;
    bool open(const QString& path, QString* error) override
    {
        // Only the file name is logged, so expectations do not depend on the temporary folder's
        // path.
        calls.push_back("open " + QFileInfo(path).fileName().toStdString());
        // On failure the error text is written only when the caller passed a buffer.
        if (!openable && error) *error = QStringLiteral("no decoder");
        return openable;
    }
    void play() override
    {
        calls.push_back("play");
        // isPlaying follows play and stop, so playing() reports what the dialog last asked for.
        isPlaying = true;
    }
    void stop() override
    {
        calls.push_back("stop");
        isPlaying = false;
    }
    bool playing() const override { return isPlaying; }
};

// Each test starts with three empty files in a temporary folder and a shown dialog driven by the
// recording player.
class BgmTest : public ::testing::Test {
protected:
    BgmTest()
    {
        // The three extensions are the ones the browse filter lists.
        for (const char* name : {"a.mp3", "b.wav", "c.asf"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile f(path);
            // The file only needs to exist; it is created empty and closed when f leaves scope.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            files.push_back(path.toStdString());
        }
        dlg = std::make_unique<DlgBGM>(nullptr, &player);
        dlg->show();
    }

    // Column 0 of each top-level item, which holds the bare file name, not the full path.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < dlg->list()->topLevelItemCount(); ++i)
            out.push_back(dlg->list()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // isHidden tracks hide and show calls on the panel itself, regardless of whether its ancestors
    // are on screen.
    bool tipShown() const { return !dlg->findChild<QWidget*>("pnlTip")->isHidden(); }
    QString label(const char* name) const { return dlg->findChild<QLabel*>(name)->text(); }

    QTemporaryDir dir;
    std::vector<std::string> files;
    RecordingPlayer player;
    std::unique_ptr<DlgBGM> dlg;
};

}  // namespace

TEST_F(BgmTest, RowsFollowTheListAndTheTipShowsWhileEmpty)
{
    EXPECT_TRUE(tipShown());
    dlg->SetMusicList(files);
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.mp3", "b.wav", "c.asf"}));
    EXPECT_FALSE(tipShown());
    for (int i = 0; i < 3; ++i) {
        dlg->selectRow(0);
        dlg->btnDeleteClick();
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(tipShown());
    // Checks that a delete with no rows and no selection does nothing and does not crash.
    dlg->btnDeleteClick();  // nothing selected, nothing left
}

// Add appends only when the name box holds an existing regular file; a duplicate is accepted and
// the new row becomes selected, hence row 1 after two adds.
TEST_F(BgmTest, AddTakesExistingFilesOnly)
{
    dlg->fileName()->setText(QString::fromStdString(files[1]));
    dlg->btnAddClick();
    dlg->btnAddClick();  // the same file twice is allowed
    dlg->fileName()->setText(dir.filePath("missing.mp3"));
    dlg->btnAddClick();
    dlg->fileName()->setText(dir.path());  // a folder is no music file
    dlg->btnAddClick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav", "b.wav"}));
    EXPECT_EQ(dlg->selectedRow(), 1);
    EXPECT_FALSE(tipShown());

    // Browse puts the chosen path into the name box; the request's title and filter are checked
    // from what the answer recorded.
    ScopedFileDialogAnswer answer({{QString::fromStdString(files[2])}});
    dlg->btnBrowseClick();
    EXPECT_EQ(answer.requests().front().title, QStringLiteral("음악찾기"));
    EXPECT_EQ(answer.requests().front().filter, QStringLiteral("Music files|*.mp3;*.wav;*.asf"));
    EXPECT_EQ(dlg->fileName()->text(), QString::fromStdString(files[2]));
}

// The music file dialog cannot show a music file named in code page 949;
// it names it under its list, with the advice to rename it, as the editor's
// open dialog does; a video file of such a name is not its business.  The
// file chosen beside it comes into the name box.
TEST_F(BgmTest, MusicDialogNamesTheFilesWhoseNamesCannotBeRead)
{
    // encodeName gives the folder in local 8-bit form, so raw non-UTF-8 bytes can be appended to
    // it.
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray music = base + "/\xC0\xBD\xBE\xC7.mp3";  // 음악.mp3
    const QByteArray video = base + "/\xBF\xB5\xBB\xF3.avi";  // 영상.avi
    test::EntriesWithBytes made;
    ASSERT_TRUE(made.file(music));
    ASSERT_TRUE(made.file(video));

    QTemporaryDir settings;
    test::ScopedQtSettingsFolder qtSettings(settings.path());
    QString line, title;
    QStringList shown;
    // The handler is registered before Browse is pressed because the file dialog runs modally
    // inside that press; an ASSERT inside the lambda returns only from the lambda.
    test::onNextModal<QFileDialog>([&](QFileDialog& d) {
        test::closeAfter(d, [&] {
            title = d.windowTitle();
            ASSERT_TRUE(test::enterFolder(d, dir.path()));
            ASSERT_TRUE(test::clickName(d, "b.wav"));
            // The dialog fills its list asynchronously, so the test waits until at least the three
            // readable names are there.
            ASSERT_TRUE(QTest::qWaitFor([&] { return test::shownNames(d).size() >= 3; }, test::kEventTimeoutMs));
            shown = test::shownNames(d);
            // Sorted because the order in which the dialog lists names is not fixed.
            shown.sort();
            QLabel* names = test::unreadableNamesLine(d);
            ASSERT_NE(names, nullptr);
            // line stays empty when the label is hidden, so the comparison below fails rather than
            // passing on stale text.
            if (names->isVisible())
                line = names->text();
            auto* open = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        });
    });
    auto* browse = dlg->findChild<QWidget*>("btnBrowse");
    QTest::mouseClick(browse, Qt::LeftButton, {}, browse->rect().center());

    EXPECT_EQ(title, QStringLiteral("음악찾기"));
    // Only the three readable names are listed; neither byte-named entry appears.
    EXPECT_EQ(shown, (QStringList{"a.mp3", "b.wav", "c.asf"}));
    // The message names only the music file, decoded as the dialog would show it; the video is
    // left out.
    EXPECT_EQ(line, QStringLiteral("다음 파일은 이름의 글자를 읽을 수 없어서 열 수 없습니다. 파일(또는 폴더)의 "
                                   "이름을 바꾸면 목록에 넣을 수 있습니다:\n    ") +
                        QFileInfo(QFile::decodeName(music)).fileName());
    // The name box gets b.wav, the name clicked before Open.
    EXPECT_EQ(dlg->fileName()->text(), QString::fromStdString(files[1]));
}

// Up on the first row and Down on the last leave the order alone; the selection follows the moved
// row, and OK commits the order to musicList.
TEST_F(BgmTest, UpAndDownMoveTheSelectedRow)
{
    dlg->SetMusicList(files);
    dlg->selectRow(0);
    dlg->btnUpClick();  // first row: nothing
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.mp3", "b.wav", "c.asf"}));
    dlg->btnDownClick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav", "a.mp3", "c.asf"}));
    EXPECT_EQ(dlg->selectedRow(), 1);
    dlg->btnDownClick();
    dlg->btnDownClick();  // last row: nothing
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav", "c.asf", "a.mp3"}));
    dlg->btnUpClick();
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav", "a.mp3", "c.asf"}));
    dlg->btnOkClick();
    EXPECT_EQ(dlg->musicList(), (std::vector<std::string>{files[1], files[0], files[2]}));
}

TEST_F(BgmTest, VolumesKeepTheirValueThroughOk)
{
    // A volume maps to bar position round(volume × 100), clamped to 0..200, and OK returns
    // position / 100: 1.999 gives 199.9, so 200 and 2.0; 3.0 clamps to 200; -1.0 clamps to 0;
    // 0.004 gives 0.4, so 0.
    struct Case {
        float set;
        int position;
        float result;
    } cases[] = {
        {1.0f, 100, 1.0f}, {0.5f, 50, 0.5f}, {0.57f, 57, 0.57f}, {0.29f, 29, 0.29f}, {1.13f, 113, 1.13f},
        {1.999f, 200, 2.0f}, {3.0f, 200, 2.0f}, {-1.0f, 0, 0.0f}, {0.0f, 0, 0.0f}, {0.004f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // A new dialog per case, so no earlier case's OK carries over.
        DlgBGM d(nullptr, &player);
        d.SetMusicVolume(c.set);
        d.SetClipVolume(c.set);
        EXPECT_EQ(d.musicBar()->value(), c.position);
        EXPECT_EQ(d.clipBar()->value(), c.position);
        EXPECT_EQ(d.findChild<QLabel*>("lblBGMRate")->text(), QStringLiteral("%1 %").arg(c.position));
        EXPECT_EQ(d.findChild<QLabel*>("lblSrcRate")->text(), QStringLiteral("%1 %").arg(c.position));
        // OK reads the volumes back from the bars, so the result is the rounded position, not the
        // value set.
        d.btnOkClick();
        EXPECT_EQ(d.musicVolume(), c.result);
        EXPECT_EQ(d.clipVolume(), c.result);
    }
    // Every volume the bar can stand for comes back as itself.
    for (int p = 0; p <= 200; ++p) EXPECT_EQ(DlgBGM::positionOfVolume(DlgBGM::volumeOfPosition(p)), p) << p;
}

// Moving a bar updates its label at once, Reset puts both bars at 100, and a bar at 150 comes back
// as 1.5 through OK; result 1 is QDialog::Accepted.
TEST_F(BgmTest, BarsAndResetShowPercentages)
{
    dlg->SetMusicVolume(0.5f);
    dlg->clipBar()->setValue(0);
    EXPECT_EQ(label("lblSrcRate"), QStringLiteral("0 %"));
    dlg->btnResetClick();
    EXPECT_EQ(dlg->musicBar()->value(), 100);
    EXPECT_EQ(dlg->clipBar()->value(), 100);
    EXPECT_EQ(label("lblBGMRate"), QStringLiteral("100 %"));
    dlg->musicBar()->setValue(150);
    dlg->btnOkClick();
    EXPECT_FLOAT_EQ(dlg->musicVolume(), 1.5f);
    EXPECT_EQ(dlg->result(), 1);
}

// With the no-music box checked, OK empties the list and sets both volumes to 1.0 whatever was set
// before.
TEST_F(BgmTest, NoMusicEmptiesTheListAndResetsTheVolumes)
{
    dlg->SetMusicList(files);
    dlg->SetMusicVolume(0.3f);
    dlg->SetClipVolume(1.7f);
    dlg->notUseBox()->setChecked(true);
    dlg->btnOkClick();
    EXPECT_TRUE(dlg->musicList().empty());
    EXPECT_EQ(dlg->musicVolume(), 1.0f);
    EXPECT_EQ(dlg->clipVolume(), 1.0f);
}

// Play without a selection does nothing, playing another row first stops the current one, Stop
// while idle does nothing, and destroying the dialog stops playback.
TEST_F(BgmTest, ListeningStopsTheFileBeforeAndEndsWithTheDialog)
{
    dlg->SetMusicList(files);
    dlg->btnPlayClick();  // no row selected: nothing
    EXPECT_TRUE(player.calls.empty());
    dlg->selectRow(0);
    dlg->btnPlayClick();
    dlg->selectRow(2);
    dlg->btnPlayClick();
    // No stop precedes the first open because nothing was playing yet.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"open a.mp3", "play", "stop", "open c.asf", "play"}));
    dlg->btnStopClick();
    dlg->btnStopClick();  // not playing: nothing
    EXPECT_EQ(player.calls.back(), "stop");
    // Five calls from the two plays plus one stop; the second Stop added nothing.
    EXPECT_EQ(player.calls.size(), 6u);

    dlg->btnPlayClick();
    // player outlives dlg because it is declared before it in the fixture, so the dialog's final
    // stop reaches a live player.
    dlg.reset();
    EXPECT_EQ(player.calls.back(), "stop");
    EXPECT_FALSE(player.isPlaying);
}

// A file the player cannot open gives exactly one message naming its full path, and play is never
// called; after that, a playable file still plays.
TEST_F(BgmTest, AFileThatCannotBePlayedIsReported)
{
    dlg->SetMusicList(files);
    dlg->selectRow(1);
    player.openable = false;
    ScopedMessageCatcher messages;
    dlg->btnPlayClick();
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_TRUE(messages.requests().front().text.contains(QString::fromStdString(files[1])));
    EXPECT_FALSE(player.isPlaying);
    // The dialog stays usable.
    player.openable = true;
    dlg->btnPlayClick();
    EXPECT_TRUE(player.isPlaying);
}

// runMusicDialog returns true on OK and writes the dialog's list and volumes back to the model;
// the close button returns false and leaves the model as it was, even after rows were deleted and
// a bar moved.
TEST(MusicCommand, CopiesBackOnOkOnly)
{
    EditModel m;
    m.musicFiles = {"/m/a.mp3", "/m/b.mp3"};
    m.musicVolume = 0.57f;
    m.clipVolume = 1.25f;
    {
        ScopedModalAnswer ok([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgBGM*>(&d);
            EXPECT_NE(dlg, nullptr);
            // With no DlgBGM the callback touches nothing; the EXPECT above has already recorded
            // the failure.
            if (!dlg) return 2;
            EXPECT_EQ(dlg->list()->topLevelItemCount(), 2);
            dlg->btnOkClick();
            return dlg->result();
        });
        EXPECT_TRUE(runMusicDialog(nullptr, m));
    }
    // OK without changes keeps everything.
    EXPECT_EQ(m.musicFiles, (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
    // Exact equality holds because 0.57 passes through bar position 57 and back unchanged, as the
    // round-trip loop in the volume test checks.
    EXPECT_EQ(m.musicVolume, 0.57f);
    EXPECT_EQ(m.clipVolume, 1.25f);
    {
        ScopedModalAnswer emptied([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgBGM*>(&d);
            dlg->selectRow(0);
            dlg->btnDeleteClick();
            dlg->selectRow(0);
            dlg->btnDeleteClick();
            dlg->musicBar()->setValue(0);
            dlg->btnCloseClick();  // the window's close button
            return dlg->result();
        });
        EXPECT_FALSE(runMusicDialog(nullptr, m));
    }
    EXPECT_EQ(m.musicFiles.size(), 2u);
    EXPECT_EQ(m.musicVolume, 0.57f);
    {
        ScopedModalAnswer emptied([](QDialog& d) {
            auto* dlg = dynamic_cast<DlgBGM*>(&d);
            dlg->selectRow(0);
            dlg->btnDeleteClick();
            dlg->selectRow(0);
            dlg->btnDeleteClick();
            dlg->btnOkClick();
            return dlg->result();
        });
        // OK with every row deleted copies the empty list back.
        EXPECT_TRUE(runMusicDialog(nullptr, m));
    }
    EXPECT_TRUE(m.musicFiles.empty());
}

// Plays through the editor's real playback: a readable tone gives no message, while a file that is
// not sound gives one.
TEST(BgmListening, ThroughThePlaybackCore)
{
    std::string data;
    // The data folder is ZIB_TEST_DATA when that is set and non-empty; otherwise it is two levels
    // above the executable, so /build/tests/editor_test gives /build/testdata.
    if (const char* d = std::getenv("ZIB_TEST_DATA"); d && *d)
        data = d;
    else
        data = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', 0, -3).toStdString() +
               "/testdata";
    const std::string tone = data + "/tone.mp3";
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(tone))) << "missing test clip " << tone;

    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.mp3");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text with an mp3 name, so the decoder is expected to reject it.
    f.write("no sound in here");
    f.close();

    DlgBGM dlg;  // the editor's own playback
    dlg.SetMusicList({tone, junk.toStdString()});
    dlg.selectRow(0);
    {
        // Scoped to the first play, so the count for the junk file starts from zero.
        ScopedMessageCatcher messages;
        dlg.btnPlayClick();
        EXPECT_TRUE(messages.requests().isEmpty());
    }
    dlg.selectRow(1);
    ScopedMessageCatcher messages;
    dlg.btnPlayClick();
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_TRUE(messages.requests().front().text.startsWith(QStringLiteral("음악 파일을 재생할 수 없습니다.")));
    dlg.btnStopClick();
}
