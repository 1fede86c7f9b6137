// The capture program's main window on a fake session: start-up, settings,
// placement, folding, recording states, snapshots, the strip's commands and
// the end of a run.
#include "capture_test_support.h"
#include "full_disk_file.h"

#include "capture/dlg_compress.h"
#include "capture/dlg_select_device.h"
#include "capture/end_signals.h"
#include "capture/session/error_text.h"
#include "capture/str_res.h"
#include "capture/view_form.h"
#include "controls/image_button.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace zib;
using namespace zib::capture;
using namespace zib::capture::test;

namespace {

// Checks a std::string path, the form the form's settings and the fake's log use.
bool exists(const std::string& p) { return QFile::exists(QString::fromStdString(p)); }

// Writes the bytes to a new file and answers its path as std::string. The QFile closes when it
// leaves scope, so the bytes are on disk before the caller uses the path.
std::string makeFile(const QString& path, const QByteArray& bytes = "data")
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path.toStdString();
}

}  // namespace

TEST(ControlForm, FirstStartMakesTheFoldersAndWritesEveryKeyAtTheEnd)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // programFolder ends in a separator, so prog + "Video" is the folder's full path.
    const std::string prog = fx.paths.programFolder;
    EXPECT_TRUE(QDir(QString::fromStdString(prog + "Video")).exists());
    EXPECT_TRUE(QDir(QString::fromStdString(prog + "Image")).exists());
    EXPECT_FALSE(form.isExpanded());
    // Folded, the form is only its bar, 350 wide and kBarHeight high (64, as the folding test
    // shows).
    EXPECT_EQ(form.height(), ControlForm::kBarHeight);
    EXPECT_EQ(form.width(), 350);
    EXPECT_TRUE(fx.fake->previewing());
    EXPECT_EQ(form.settings().videoFormat, "RGB24 320 x 240, 30 fps");
    // Resetting the form ends it, and its end writes the settings file.
    fx.form.reset();
    // Every key is written, in this fixed order, although none was stored. A compressor of -1
    // records uncompressed, as the DlgCompress test shows.
    EXPECT_EQ(fx.settingsText(), "[CAPTURE]\nUSE AUDIO=1\nVIDEO DEVICE=0\nAUDIO DEVICE=0\nVIDEO COMPRESS=-1\n"
                                 "AUDIO COMPRESS=-1\nVIDEO FOLDER=" +
                                     prog + "Video\nSNAP FOLDER=" + prog + "Image\nVIDEO FORMAT=RGB24 320 x 240, 30 fps\n");
}

TEST(ControlForm, StoredDeviceIndexesOutsideTheListStartWithTheFirst)
{
    struct Case {
        const char* video;
        const char* audio;
        int wantVideo, wantAudio;
    } cases[] = {{"5", "5", 0, 0}, {"-3", "0", 0, 0}, {"1", "0", 1, 0}};
    for (const auto& c : cases) {
        CaptureFixture fx;
        fx.writeSettings(std::string("[CAPTURE]\nVIDEO DEVICE=") + c.video + "\nAUDIO DEVICE=" + c.audio + "\n");
        auto session = std::make_unique<FakeCaptureSession>();
        // Two microphones, so the audio fallback to 0 is tested against a list longer than one.
        session->audioDevices = {"mic one", "mic two"};
        ControlForm& form = fx.make(std::move(session));
        EXPECT_EQ(form.settings().videoDevice, c.wantVideo) << c.video;
        EXPECT_EQ(form.settings().audioDevice, c.wantAudio) << c.audio;
        // The fallback reaches the session, not only the settings.
        EXPECT_EQ(fx.fake->videoDevice(), c.wantVideo);
    }
}

TEST(ControlForm, ADeviceNamedAfterTheProgramIsTakenFirst)
{
    CaptureFixture fx;
    // The stored index 0 points at the built-in camera, yet index 1 is taken.
    fx.writeSettings("[CAPTURE]\nVIDEO DEVICE=0\n");
    auto session = std::make_unique<FakeCaptureSession>();
    // Leading and trailing spaces and mixed case; the second name still counts as named after the
    // program.
    session->videoDevices = {"Built-in Camera", " USB QMCAPTURE Grabber "};
    ControlForm& form = fx.make(std::move(session));
    EXPECT_EQ(form.settings().videoDevice, 1);
    // The form keeps the names trimmed and lower-cased.
    EXPECT_EQ(form.videoDeviceNames(), QStringList({"built-in camera", "usb qmcapture grabber"}));
}

TEST(ControlForm, WindowsArePlacedForTheStoredFormat)
{
    CaptureFixture fx;
    fx.writeSettings("[CAPTURE]\nVIDEO FORMAT=RGB24 640 x 480, 30 fps\n");
    ControlForm& form = fx.make();
    EXPECT_EQ(form.view()->size(), QSize(670, 523));
    // On the 1024 x 768 screen the preview is centred across: (1024 - 670) / 2 = 177. Down, the
    // preview and the 64-high bar under it are centred together: (768 - 523 - 64) / 2 = 90.5, kept
    // as 90.
    EXPECT_EQ(form.view()->pos(), QPoint(177, 90));
    // The bar sits just under the preview, at 90 + 523 = 613, and is centred on its own: (1024 -
    // 350) / 2 = 337.
    EXPECT_EQ(form.pos(), QPoint(337, 613));
    // A picture as large as the screen: the preview fills it and the tool bar
    // goes to the bottom-right corner.
    fx.fake->formats.push_back({"RGB24 1024 x 768, 15 fps", {1024, 768}});
    form.view()->move(0, 0);
    form.settings().videoFormat.clear();
    fx.fake->setFormatByText("RGB24 1024 x 768, 15 fps");
    // A 1024 x 768 picture fills the whole screen, and the call answers true.
    EXPECT_TRUE(form.SizeViewForVideo(1024, 768));
    form.PlaceBottomRight();
    // The bar's own size is taken from the screen's corner: 1024 - 350 across and 768 - 64 down.
    EXPECT_EQ(form.pos(), QPoint(1024 - 350, 768 - 64));
}

TEST(ControlForm, FoldingAndUnfolding)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actExpand->trigger();
    EXPECT_TRUE(form.isExpanded());
    // Unfolded, the form is 176 high, 112 more than the folded bar, to make room for the strip.
    EXPECT_EQ(form.height(), 176);
    EXPECT_EQ(form.btnExpand->toolTip(), QStringLiteral("최소화"));
    form.actExpand->trigger();
    EXPECT_EQ(form.height(), 64);
    EXPECT_EQ(form.btnExpand->toolTip(), QStringLiteral("확장"));
    // Folded, a mask shapes the window: the corner pixel at 0, 0 is cut away, while 175, 30 inside
    // the bar stays.
    EXPECT_FALSE(form.mask().isEmpty());
    EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(form.mask().contains(QPoint(175, 30)));
    // At 300, 50 the folded bar shows its back picture; at 30, 30 another child lies over it.
    EXPECT_EQ(form.childAt(QPoint(300, 50)), form.imgBack);
    EXPECT_NE(form.childAt(QPoint(30, 30)), form.imgBack);
}

TEST(ControlForm, RecordingStatesAndNumbering)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    const std::string videos = form.settings().videoFolder;
    // The same call starts the recording here and stops it further down.
    form.btnCaptureClick();
    ASSERT_TRUE(form.isRecording());
    // Recordings are numbered from 000001 in the video folder, as .avi files.
    EXPECT_EQ(fx.fake->lastRequest.path, videos + "/video000001.avi");
    EXPECT_EQ(form.btnCapture->toolTip(), QStringLiteral("정지"));
    EXPECT_EQ(form.view()->lblStatus->text(), "( Record )");
    // All of these commands are disabled while a recording runs.
    for (QAction* a : {form.actSnapShot, form.actVideoFilter, form.actVideoPin, form.actAudioFilter, form.actCompress,
                       form.actCapAndMail, form.actSendMail, form.actSelectDevice, form.actAudioFormat,
                       form.actUseAudio})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(form.recordTimer()->isActive());
    fx.fake->position = 3723004;  // 1 h 2 min 3 s 4 ms
    // TimerTimer is called directly instead of waiting for the timer to fire.
    form.TimerTimer();
    // The fields are not zero-padded: 1 h 2 min 3 s 4 ms shows as 1:2:3:4.
    EXPECT_EQ(form.view()->lblStatus->text(), "(Record : 1:2:3:4)");

    form.btnCaptureClick();
    EXPECT_FALSE(form.isRecording());
    EXPECT_FALSE(form.recordTimer()->isActive());
    EXPECT_EQ(form.btnCapture->toolTip(), QStringLiteral("녹화"));
    EXPECT_EQ(form.view()->lblStatus->text(), "( Preview )");
    EXPECT_TRUE(form.actSnapShot->isEnabled());
    // The stopped recording joins the strip, is selected there, and unfolds the form.
    ASSERT_EQ(form.strip().count(), 1);
    EXPECT_EQ(form.strip().selected(), 0);
    EXPECT_TRUE(form.isExpanded());

    form.btnCaptureClick();
    EXPECT_EQ(fx.fake->lastRequest.path, videos + "/video000002.avi");
    // These are the defaults: no compressor, sound on.
    EXPECT_EQ(fx.fake->lastRequest.videoCompressor, -1);
    EXPECT_TRUE(fx.fake->lastRequest.useAudio);
    form.btnCaptureClick();
    EXPECT_EQ(form.strip().count(), 2);
}

TEST(ControlForm, ARecordingThatNeverStartedDoesNotJoinTheStrip)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // The fake refuses to start the recording.
    fx.fake->failStart = true;
    CaptureMessageCatcher catcher;
    form.btnCaptureClick();
    EXPECT_FALSE(form.isRecording());
    EXPECT_TRUE(form.strip().empty());
    // No file is left behind for the failed start.
    EXPECT_FALSE(exists(form.settings().videoFolder + "/video000001.avi"));
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("녹화를 시작할 수 없습니다."));
    EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
    // Commands come back on after the failure.
    EXPECT_TRUE(form.actSnapShot->isEnabled());
}

TEST(ControlForm, ARecordingThatHoldsNoPictureIsNotKeptAndCouldNotStart)
{
    // Stopped by the user before the camera gave a picture, or ended by the
    // camera: either way the file goes, nothing joins the strip, and the
    // user reads that the recording could not start, and why.
    struct Case {
        const char* end;
        QString details;
    } cases[] = {{"stopped", QStringLiteral("카메라에서 받은 영상이 없습니다.")},
                 {"the camera went away", "the camera went away"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        CaptureFixture fx;
        ControlForm& form = fx.make();
        form.show();
        // The recording starts but never gets a picture.
        fx.fake->recordsNothing = true;
        clickOn(form.btnCapture);
        ASSERT_TRUE(form.isRecording());
        // The file exists while recording, so the check after the end shows that it was removed.
        EXPECT_TRUE(exists(form.settings().videoFolder + "/video000001.avi"));
        // Built after the start, so only the message about the end is counted.
        CaptureMessageCatcher catcher;
        if (std::string(c.end) == "stopped")
            clickOn(form.btnCapture);
        else
            fx.fake->abortRecording(c.end);
        EXPECT_FALSE(form.isRecording());
        EXPECT_TRUE(form.strip().empty());
        EXPECT_FALSE(exists(form.settings().videoFolder + "/video000001.avi"));
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("녹화를 시작할 수 없습니다."));
        // A user stop gets the form's own reason in the details; an abort passes the fake's reason
        // through unchanged.
        EXPECT_EQ(catcher.messages()[0].details, c.details);
        EXPECT_EQ(form.btnCapture->toolTip(), QStringLiteral("녹화"));
    }
}

TEST(ControlForm, ARecordingEndedByTheDeviceIsKeptAndSaysWhy)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // Record and then mail: the mail is to follow the stop.
    form.actCapAndMailExecute();
    ASSERT_TRUE(form.isRecording());
    CaptureMessageCatcher catcher;
    fx.fake->abortRecording("the camera went away");
    EXPECT_FALSE(form.isRecording());
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("녹화가 중단되었습니다."));
    EXPECT_EQ(catcher.messages()[0].details, "the camera went away");
    EXPECT_EQ(form.strip().count(), 1);
    EXPECT_TRUE(fx.log.mails.empty());  // a broken recording is not mailed
    // The pending mail is dropped as well, so it does not hang over a later recording.
    EXPECT_FALSE(form.mailAfterRecording());
}

TEST(ControlForm, ARecordingCutForItsIndexSaysHowMuchWentInItsText)
{
    // A recording that a full disk or a file that can grow no further ended:
    // where the end of it went to make room for its index, the box's own
    // text says how much, not only its details.
    const std::string diskFull = kDiskFullText, tooLarge = kFileTooLargeText;
    // A cut of 0.04 s shows as 0.1 in the box's text. Only the full disk leads its text with its
    // own cause; the file too large gets the plain stop text.
    const struct {
        const char* what;
        std::string reason;
        double cut;
        QString text, details;
    } cases[] = {
        {"a full disk, the end cut", diskFull + " " + droppedRecordingText(2.5), 2.5,
         QStringLiteral("디스크 공간이 부족하여 녹화가 중단되었습니다. "
                        "녹화 파일을 마무리할 공간이 모자라 마지막 2.5초 분량을 지웠습니다."),
         QString::fromStdString(diskFull)},
        {"a file too large, the end cut", tooLarge + " " + droppedRecordingText(0.04), 0.04,
         QStringLiteral("녹화가 중단되었습니다. 녹화 파일을 마무리할 공간이 모자라 마지막 0.1초 분량을 지웠습니다."),
         QString::fromStdString(tooLarge)},
        {"a full disk, nothing cut", diskFull, 0, QStringLiteral("디스크 공간이 부족하여 녹화가 중단되었습니다."),
         QString::fromStdString(diskFull)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureFixture fx;
        ControlForm& form = fx.make();
        form.show();
        clickOn(form.btnCapture);
        ASSERT_TRUE(form.isRecording());
        CaptureMessageCatcher catcher;
        // Set before the abort, so the form can read the cut when it handles the end.
        fx.fake->secondsCut = c.cut;
        fx.fake->abortRecording(QString::fromStdString(c.reason));
        EXPECT_FALSE(form.isRecording());
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.messages()[0].text, c.text);
        EXPECT_EQ(catcher.messages()[0].details, c.details);
        // Cut or not, the recording is kept in the strip.
        EXPECT_EQ(form.strip().count(), 1);
    }
}

TEST(ControlForm, CaptureAndMailSendsACopyThatOutlivesTheStrip)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actCapAndMailExecute();
    ASSERT_TRUE(form.isRecording());
    form.btnCaptureClick();
    ASSERT_EQ(fx.log.mails.size(), 1);
    const auto& mail = fx.log.mails[0];
    EXPECT_EQ(mail.subject, "Video Mail");
    // The file was there when the mail program was handed it.
    EXPECT_TRUE(mail.attachmentExisted);
    const std::string original = form.strip().item(0).path;
    // The attachment is a copy under another path, with the same file name.
    EXPECT_NE(mail.attachment, original);
    EXPECT_EQ(QFileInfo(QString::fromStdString(mail.attachment)).fileName(), "video000001.avi");
    // Ending the form removes the unsaved strip file, the original included, but not the mailed
    // copy.
    fx.form.reset();
    EXPECT_FALSE(exists(original));
    EXPECT_TRUE(exists(mail.attachment));
}

TEST(ControlForm, MailOfTheSelectedFileAndItsFailure)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actSendMailExecute();  // nothing selected
    EXPECT_TRUE(fx.log.mails.empty());
    form.actSnapShotExecute();
    form.waitForSnapshots();
    // Makes the next send fail.
    fx.log.mailOk = false;
    CaptureMessageCatcher catcher;
    form.actSendMailExecute();
    ASSERT_EQ(fx.log.mails.size(), 1);
    EXPECT_EQ(fx.log.mails[0].subject, "Photo Mail");
    EXPECT_TRUE(fx.log.mails[0].attachmentExisted);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("메일보내기가 실패하였습니다."));
    // Nobody reads the copy of a mail that was not sent.
    EXPECT_FALSE(exists(fx.log.mails[0].attachment));
    // The Mail folder under the program folder is empty, hidden entries included, so the copy's
    // own folder went too.
    EXPECT_TRUE(QDir(QString::fromStdString(fx.paths.programFolder + "Mail"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

TEST(ControlForm, MailCopiesGoAtALaterStartOnceADayHasPassed)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actSnapShotExecute();
    form.waitForSnapshots();
    // Mails sent a week, two days, twenty-three hours and a moment ago.
    const time_t now = ::time(nullptr);
    const struct {
        time_t sent;
        bool stays;
    } mails[] = {{now - 7 * 86400, false}, {now - 2 * 86400, false}, {now - 23 * 3600, true}, {now, true}};
    for (const auto& m : mails) {
        form.actSendMailExecute();
        // Each copy lives in a folder of its own, and both the file and the folder get the
        // back-dated time, since both are checked at the next start.
        const std::string folder = QFileInfo(QString::fromStdString(fx.log.mails.back().attachment)).path().toStdString();
        const struct timespec times[2] = {{m.sent, 0}, {m.sent, 0}};
        // With flags 0, utimensat sets both access and change times from times and answers 0 on
        // success.
        ASSERT_EQ(::utimensat(AT_FDCWD, fx.log.mails.back().attachment.c_str(), times, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }
    ASSERT_EQ(fx.log.mails.size(), std::size(mails));
    for (const auto& mail : fx.log.mails)
        ASSERT_TRUE(exists(mail.attachment)) << mail.attachment;
    // The program's own end leaves them to the mail program.
    fx.form.reset();
    for (const auto& mail : fx.log.mails)
        EXPECT_TRUE(exists(mail.attachment)) << mail.attachment;

    // The start, not the end, removes copies older than a day, together with their folders.
    fx.make();
    for (size_t i = 0; i < std::size(mails); ++i) {
        const QFileInfo copy(QString::fromStdString(fx.log.mails[i].attachment));
        EXPECT_EQ(copy.exists(), mails[i].stays) << i;
        EXPECT_EQ(QDir(copy.path()).exists(), mails[i].stays) << i;
    }
}

TEST(ControlForm, SnapshotsJoinTheStripAsJpegFiles)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // Two requests before any wait still get numbers 1 and 2 in order.
    form.actSnapShotExecute();
    form.actSnapShotExecute();
    form.waitForSnapshots();
    ASSERT_EQ(form.strip().count(), 2);
    EXPECT_EQ(form.strip().item(1).path, form.settings().snapFolder + "/img000002.jpg");
    // Saved as JPEG at the camera's 320 x 240.
    QImage img(QString::fromStdString(form.strip().item(0).path), "JPG");
    EXPECT_EQ(img.size(), QSize(320, 240));
    EXPECT_TRUE(form.isExpanded());
    // The boxes show them (the strip paints without errors).
    form.grab();
    // A box shows a strip entry by its file name; with two pictures, box 2 stays hidden.
    EXPECT_FALSE(form.lblBmp[0]->isHidden());
    EXPECT_EQ(form.lblBmp[0]->text(), "img000001.jpg");
    EXPECT_TRUE(form.lblBmp[2]->isHidden());
}

TEST(ControlForm, UnreadablePictureGetsAStandIn)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // addToStrip takes any path; these bytes are not a picture.
    form.addToStrip(makeFile(fx.dir.filePath("broken.jpg"), "not a picture"));
    form.grab();
    // Painted twice; the entry then records that its thumbnail was tried.
    form.grab();
    const StripItem& it = form.strip().item(0);
    EXPECT_TRUE(it.thumbnailTried);
    EXPECT_EQ(it.thumbnail.size(), QSize(67, 46));
}

TEST(ControlForm, OpenAndEditGoToTheUsersPrograms)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // The bool chooses between opening (true) and only selecting (false). An empty box does
    // neither.
    form.BmpViewMouseDown(form.BmpView[0], true);  // an empty box
    EXPECT_TRUE(fx.log.opened.empty());
    // Edit with nothing selected edits nothing.
    form.actBmpEditExecute();
    EXPECT_TRUE(fx.log.edited.empty());
    const std::string a = makeFile(fx.dir.filePath("a.jpg"));
    const std::string b = makeFile(fx.dir.filePath("b.jpg"));
    form.addToStrip(a);
    form.addToStrip(b);
    // Selects box 0 without opening it.
    form.BmpViewMouseDown(form.BmpView[0], false);
    EXPECT_EQ(form.strip().selected(), 0);
    EXPECT_TRUE(fx.log.opened.empty());
    form.BmpViewMouseDown(form.BmpView[1], true);
    EXPECT_EQ(fx.log.opened, std::vector<std::string>{b});
    // The opening click on box 1 also selected it, so edit takes b.
    form.actBmpEditExecute();
    EXPECT_EQ(fx.log.edited, std::vector<std::string>{b});
}

TEST(ControlForm, SavingNeverReplacesAFileAndSaysWhatWasNotSaved)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.actSnapShotExecute();
    form.actSnapShotExecute();
    form.waitForSnapshots();
    const QString target = fx.dir.filePath("target");
    QDir().mkpath(target);
    // A file of the same name already in the target, with content that must survive.
    const std::string existing = makeFile(target + "/img000001.jpg", "older file");

    // Save all: the existing name is skipped and named; the other is copied.
    form.askFolder = [&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("저장위치 선택"));
        return target;
    };
    {
        CaptureMessageCatcher catcher;
        form.actSaveAllExecute();
        // The copies finish apart from the call, so the checks wait for them first.
        form.waitForCopies();
        ASSERT_EQ(catcher.messages().size(), 1);
        // The details list the skipped name only.
        EXPECT_EQ(catcher.messages()[0].details, "img000001.jpg");
    }
    EXPECT_TRUE(QFile::exists(target + "/img000002.jpg"));
    QFile older(QString::fromStdString(existing));
    older.open(QIODevice::ReadOnly);
    EXPECT_EQ(older.readAll(), "older file");
    // Only a file actually copied is marked as saved.
    EXPECT_FALSE(form.strip().item(0).saved);
    EXPECT_TRUE(form.strip().item(1).saved);

    // Save the selected file under a chosen name; the same name again is
    // refused with a message.
    QString askedFilter;
    // Replaces the save dialog. The suffix and filter follow the selected file's type.
    form.askSaveName = [&](const QString& title, const QString& filter, const QString& suffix) {
        EXPECT_EQ(title, QStringLiteral("다른이름으로 저장"));
        EXPECT_EQ(suffix, "jpg");
        askedFilter = filter;
        return target + "/chosen.jpg";
    };
    form.strip().setSelected(0);
    {
        CaptureMessageCatcher catcher;
        form.actSaveSelectExecute();
        form.waitForCopies();
        EXPECT_TRUE(catcher.messages().isEmpty());
        // The second save meets the first copy and is refused.
        form.actSaveSelectExecute();
        form.waitForCopies();
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("같은 이름의 파일이 이미 있어 저장하지 않았습니다."));
    }
    EXPECT_EQ(askedFilter, "Jpg Files (*.jpg)");
    EXPECT_TRUE(QFile::exists(target + "/chosen.jpg"));
    EXPECT_TRUE(form.strip().item(0).saved);

    // A folder that cannot be written says so, and why, in the user's words.
    form.askFolder = [&](const QString&) { return fx.dir.filePath("no/such/folder"); };
    CaptureMessageCatcher catcher;
    form.actSaveAllExecute();
    form.waitForCopies();
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("파일을 저장하지 못했습니다."));
    EXPECT_EQ(catcher.messages()[0].details, QStringLiteral("img000001.jpg: 파일이나 폴더가 없습니다.\n"
                                                            "img000002.jpg: 파일이나 폴더가 없습니다."));
}

TEST(ControlForm, ASnapshotThatCannotBeWrittenSaysWhyInTheUsersWords)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    CaptureMessageCatcher catcher;
    {
        // Files of this process cannot grow beyond a few bytes.
        FileSizeLimit limit(100);
        clickOn(form.btnSnapShot);
        form.waitForSnapshots();
    }
    // The snapshot that failed to write is not added to the strip.
    EXPECT_TRUE(form.strip().empty());
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("정지영상을 저장하지 못했습니다."));
    // The details name the full path and the reason for the size limit.
    EXPECT_EQ(catcher.messages()[0].details, QString::fromStdString(form.settings().snapFolder) +
                                                 QStringLiteral("/img000001.jpg: 파일이 너무 커서 더 기록할 수 없습니다."));
    // No partial file is left.
    EXPECT_FALSE(exists(form.settings().snapFolder + "/img000001.jpg"));
}

TEST(ControlForm, ClosingWarnsAboutUnsavedFilesAndThenRemovesThem)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    for (int i = 0; i < 3; ++i)
        form.actSnapShotExecute();
    form.waitForSnapshots();
    const std::string first = form.strip().item(0).path;
    {
        // The catcher answers No, which refuses the close.
        CaptureMessageCatcher catcher(QMessageBox::No);
        form.close();
        ASSERT_EQ(catcher.messages().size(), 1);
        EXPECT_EQ(catcher.messages()[0].icon, QMessageBox::Question);
        // The question counts the three unsaved files.
        EXPECT_TRUE(catcher.messages()[0].text.contains("3"));
    }
    // No keeps both the window and the files.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(exists(first));
    CaptureMessageCatcher catcher(QMessageBox::Yes);
    form.close();
    // Yes closes and removes the strip's files, leaving no file in the snapshot folder.
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(form.strip().empty());
    EXPECT_TRUE(QDir(QString::fromStdString(form.settings().snapFolder)).entryList(QDir::Files).isEmpty());
}

TEST(ControlForm, ALogOutKeepsEveryFileAndTheNextStartListsThemAgain)
{
    // Each of the three end signals in turn, each with a fresh fixture.
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        CaptureFixture fx;
        ControlForm& form = fx.make();
        // As the program's start wires it, started without ignoring the
        // signal.
        std::signal(sig, SIG_DFL);
        // received is connected to endSession, so the signal ends the form through that path.
        EndSignals endSignals;
        ASSERT_TRUE(endSignals.installed());
        QObject::connect(&endSignals, &EndSignals::received, &form, &ControlForm::endSession);
        form.show();
        clickOn(form.btnSnapShot);
        form.waitForSnapshots();
        clickOn(form.btnSnapShot);
        form.waitForSnapshots();
        // Marked saved, so the next start can be seen to keep that mark.
        form.strip().item(0).saved = true;
        clickOn(form.btnCapture);
        ASSERT_TRUE(form.isRecording());
        ASSERT_EQ(form.strip().count(), 2);
        const std::vector<std::string> files = {form.strip().item(0).path, form.strip().item(1).path,
                                                form.recordingFile()};
        // No settings file yet; it is written only when the form ends.
        ASSERT_FALSE(QFile::exists(QString::fromStdString(fx.paths.settingsPath)));

        // A log-out: nobody is there to answer a question.
        CaptureMessageCatcher catcher(QMessageBox::No);
        // Sends the signal to this very process.
        ASSERT_EQ(::kill(::getpid(), sig), 0);
        // Waits up to the common event timeout for the window to go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, zib::test::kEventTimeoutMs));
        // No question was asked, although two files are unsaved.
        EXPECT_TRUE(catcher.messages().isEmpty());
        // The recording was stopped and finished, the settings written, and
        // every file is still there.
        EXPECT_TRUE(fx.fake->calls.contains("stopRecording"));
        EXPECT_FALSE(fx.fake->recording());
        EXPECT_FALSE(fx.fake->previewing());
        EXPECT_FALSE(form.view()->isVisible());
        for (const std::string& f : files)
            EXPECT_TRUE(exists(f)) << f;
        const std::string text = fx.settingsText();
        for (const char* key : {"USE AUDIO=", "VIDEO DEVICE=", "AUDIO DEVICE=", "VIDEO COMPRESS=", "AUDIO COMPRESS=",
                                "VIDEO FOLDER=", "SNAP FOLDER=", "VIDEO FORMAT="})
            EXPECT_NE(text.find(key), std::string::npos) << key;

        // The next start shows them in the strip as they were.
        ControlForm& next = fx.make();
        EXPECT_TRUE(catcher.messages().isEmpty());
        // The two snapshots and the running recording are listed again, in their order, the last
        // one selected and the form unfolded.
        ASSERT_EQ(next.strip().count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(next.strip().item(i).path, files[size_t(i)]);
        EXPECT_TRUE(next.strip().item(0).saved);
        EXPECT_FALSE(next.strip().item(2).saved);
        EXPECT_TRUE(next.isExpanded());
        EXPECT_EQ(next.strip().selected(), 2);
        // Its own end asks about the two unsaved ones, then removes them all.
        next.show();
        CaptureMessageCatcher yes(QMessageBox::Yes);
        next.close();
        ASSERT_EQ(yes.messages().size(), 1);
        // Two unsaved files: the second snapshot and the recording.
        EXPECT_TRUE(yes.messages()[0].text.contains("2"));
        for (const std::string& f : files)
            EXPECT_FALSE(exists(f)) << f;
        // A third start finds nothing left to list.
        ControlForm& third = fx.make();
        EXPECT_TRUE(third.strip().empty());
    }
}

TEST(ControlForm, ClosingWithEverythingSavedAsksNothing)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    form.actSnapShotExecute();
    form.waitForSnapshots();
    // The strip's only file is marked saved, so nothing is unsaved.
    form.strip().item(0).saved = true;
    CaptureMessageCatcher catcher(QMessageBox::No);
    form.close();
    EXPECT_TRUE(catcher.messages().isEmpty());
    EXPECT_FALSE(form.isVisible());
}

TEST(ControlForm, CompressorChoiceGoesToTheNextRecordingAndTheSettings)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.execDialog = [](QDialog& d) {
        auto& dlg = dynamic_cast<DlgCompress&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("압축설정"));
        // With -1 stored, the box is checked and the list disabled, though row 0 is current.
        EXPECT_TRUE(dlg.chkNotVComp->isChecked());
        EXPECT_FALSE(dlg.lstVideoComp->isEnabled());
        EXPECT_EQ(dlg.lstVideoComp->currentRow(), 0);
        // Unchecking enables the list, and row 1 is chosen.
        dlg.chkNotVComp->click();
        EXPECT_TRUE(dlg.lstVideoComp->isEnabled());
        dlg.lstVideoComp->setCurrentRow(1);
        dlg.btnOK->click();
        // After btnOK the result is Accepted, and the form takes the choice.
        return dlg.result();
    };
    form.actCompressExecute();
    EXPECT_EQ(form.settings().videoCompressor, 1);
    EXPECT_EQ(form.settings().audioCompressor, -1);
    // Turns sound off for the next recording.
    form.actUseAudio->trigger();
    form.btnCaptureClick();
    EXPECT_EQ(fx.fake->lastRequest.videoCompressor, 1);
    EXPECT_FALSE(fx.fake->lastRequest.useAudio);
    // Stops that recording.
    form.btnCaptureClick();
    // Cancel changes nothing.
    form.execDialog = [](QDialog& d) {
        auto& dlg = dynamic_cast<DlgCompress&>(d);
        dlg.chkNotVComp->setChecked(true);
        dlg.btnCancel->click();
        return dlg.result();
    };
    form.actCompressExecute();
    // Cancel left index 1 even though the box had been checked.
    EXPECT_EQ(form.settings().videoCompressor, 1);
    fx.form.reset();
    // Both choices are written when the form ends.
    EXPECT_NE(fx.settingsText().find("VIDEO COMPRESS=1\n"), std::string::npos);
    EXPECT_NE(fx.settingsText().find("USE AUDIO=0\n"), std::string::npos);
}

TEST(DlgCompress, Results)
{
    struct Case {
        QStringList video;
        int index;
        bool noneChecked;
        int pick;
        int want;
    } cases[] = {
        {{"a", "b"}, -1, true, 1, -1},   // "사용안함" wins over the list
        {{"a", "b"}, 1, false, 1, 1},
        // Indexes outside the list record uncompressed: "사용안함".
        {{"a", "b"}, 2, true, 1, -1},
        {{"a", "b"}, 42, true, 1, -1},
        {{"a", "b"}, -7, true, 1, -1},
        {{}, 0, true, -1, -1},           // an empty list
    };
    for (const auto& c : cases) {
        DlgCompress dlg;
        // One audio compressor, index 0, so every case answers 0 for audio.
        dlg.setCompressors(c.video, c.index, {"x"}, 0);
        EXPECT_EQ(dlg.chkNotVComp->isChecked(), c.noneChecked);
        // -1 leaves the list untouched, for the empty list.
        if (c.pick >= 0)
            dlg.lstVideoComp->setCurrentRow(c.pick);
        dlg.btnOK->click();
        // With the box checked the picked row is ignored, and -1 results.
        EXPECT_EQ(dlg.videoResult(), c.want);
        EXPECT_EQ(dlg.audioResult(), 0);
    }
    DlgCompress dlg;
    EXPECT_EQ(dlg.chkNotAComp->text(), QStringLiteral("사용안함"));
    EXPECT_EQ(dlg.lblVCFormat->text(), QStringLiteral("비디오 압축형식"));
    EXPECT_EQ(dlg.btnOK->text(), QStringLiteral("확인"));
    EXPECT_EQ(dlg.btnCancel->text(), QStringLiteral("취소"));
}

TEST(ControlForm, TheCompressorDialogShowsWhatIsRecorded)
{
    CaptureFixture fx;
    // Indexes that name no compressor: recordings are uncompressed.
    fx.writeSettings("[CAPTURE]\nVIDEO COMPRESS=42\nAUDIO COMPRESS=-7\n");
    ControlForm& form = fx.make();
    form.show();
    struct Shown {
        bool videoNone = false, audioNone = false, videoList = true, audioList = true;
    } shown;
    form.execDialog = [&](QDialog& d) {
        auto& dlg = dynamic_cast<DlgCompress&>(d);
        return answerDialog(
            d,
            [&] {
                // Records what the dialog shows on opening, before OK.
                shown = {dlg.chkNotVComp->isChecked(), dlg.chkNotAComp->isChecked(), dlg.lstVideoComp->isEnabled(),
                         dlg.lstAudioComp->isEnabled()};
            },
            "btnOK");
    };
    ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actCompress));
    EXPECT_TRUE(shown.videoNone);
    EXPECT_TRUE(shown.audioNone);
    EXPECT_FALSE(shown.videoList);
    EXPECT_FALSE(shown.audioList);
    // OK keeps it so, now stored as none.
    EXPECT_EQ(form.settings().videoCompressor, -1);
    EXPECT_EQ(form.settings().audioCompressor, -1);
    // Starts and stops one recording, checking the request that the start made.
    clickOn(form.btnCapture);
    EXPECT_EQ(fx.fake->lastRequest.videoCompressor, -1);
    EXPECT_EQ(fx.fake->lastRequest.audioCompressor, -1);
    clickOn(form.btnCapture);
}

TEST(ControlForm, DeviceChoiceRebuildsAndResizesOnlyForTheSameCamera)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    auto choose = [&](int video, int audio, bool ok) {
        // Captures by value, since this dialog runner outlives the call of choose.
        form.execDialog = [=](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSelectDevice&>(d);
            dlg.cbVideoDevice->setCurrentIndex(video);
            dlg.cbAudioDevice->setCurrentIndex(audio);
            // Sets the combos directly and answers without pressing a button.
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.actSelectDeviceExecute();
    };
    // 176 x 144 gives a 206 x 187 preview window, 30 by 43 more.
    form.view()->sizeForVideo(176, 144);
    choose(0, 0, false);  // cancel
    // Cancel leaves the size alone.
    EXPECT_EQ(form.view()->size(), QSize(206, 187));
    const int selects = int(fx.fake->calls.filter("selectVideoDevice").size());
    choose(0, 0, true);  // the same devices: rebuilt and resized
    EXPECT_GT(int(fx.fake->calls.filter("selectVideoDevice").size()), selects);
    // The same camera is resized back to its 320 x 240 format: 350 x 283.
    EXPECT_EQ(form.view()->size(), QSize(350, 283));
    form.view()->sizeForVideo(176, 144);
    choose(1, 0, true);  // another camera: not resized
    EXPECT_EQ(form.settings().videoDevice, 1);
    EXPECT_EQ(form.settings().audioDevice, 0);
    // Another camera leaves the view at 206 x 187.
    EXPECT_EQ(form.view()->size(), QSize(206, 187));
    EXPECT_TRUE(fx.fake->previewing());
    EXPECT_EQ(form.settings().videoFormat, "RGB24 320 x 240, 30 fps");
}

TEST(ControlForm, VideoFormatChoiceResizesAndIsKept)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.execDialog = [](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("lstFormats");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("비디오 해상도"));
        // The fake offers three formats; row 1 is 640 x 480.
        EXPECT_EQ(list->count(), 3);
        list->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    form.actVideoPinExecute();
    EXPECT_EQ(form.settings().videoFormat, "RGB24 640 x 480, 30 fps");
    EXPECT_EQ(form.view()->size(), QSize(670, 523));
    EXPECT_TRUE(fx.fake->previewing());
    form.execDialog = [](QDialog& d) {
        d.findChild<QListWidget*>("lstFormats")->setCurrentRow(2);
        // Rejected with row 2 current: neither the settings nor the camera change.
        return int(QDialog::Rejected);
    };
    form.actVideoPinExecute();
    EXPECT_EQ(form.settings().videoFormat, "RGB24 640 x 480, 30 fps");
    EXPECT_EQ(fx.fake->videoSize(), QSize(640, 480));
}

TEST(ControlForm, SettingsWithoutPagesSaySo)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    CaptureMessageCatcher catcher;
    // The fake camera has no controls; sound inputs have none here.
    ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actVideoFilter));
    ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actAudioFilter));
    // One message for each command.
    ASSERT_EQ(catcher.messages().size(), 2);
    // A note, not a failure.
    for (const CaptureMessage& m : catcher.messages()) {
        EXPECT_EQ(m.icon, QMessageBox::Information);
        EXPECT_EQ(m.text, QStringLiteral("이 장치에는 설정할 항목이 없습니다."));
    }
}

TEST(ControlForm, CaptionsAndHints)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    // Sound is on by default.
    EXPECT_EQ(form.actUseAudio->text(), QStringLiteral("캡쳐시 음성녹음"));
    EXPECT_TRUE(form.actUseAudio->isChecked());
    // The folder command is hidden from the menu but can still be triggered.
    EXPECT_FALSE(form.actFolderConfig->isVisible());
    EXPECT_EQ(form.actSendMail->text(), QStringLiteral("선택된 정지영상 메일 보내기"));
    EXPECT_EQ(form.actSaveAll->toolTip(), QStringLiteral("모든 파일을 일괄저장 합니다."));
    EXPECT_EQ(form.btnSnapShot->toolTip(), QStringLiteral("정지영상"));
    EXPECT_EQ(form.imgNext->toolTip(), QStringLiteral("앞으로"));
    EXPECT_EQ(form.actSnapShot->text(), "Still cut");
    QMenu* config = form.menu("menuConfig");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->actions().size(), 11);  // eight entries, three separators
    EXPECT_EQ(form.view()->imgClose->toolTip(), QStringLiteral("종료"));
}

TEST(ControlForm, FolderChoiceThroughItsHiddenCommand)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    const QString videos = fx.dir.filePath("clips"), photos = fx.dir.filePath("photos");
    bool shown = false;
    form.execDialog = [&](QDialog& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("저장폴더 설정"));
        auto* video = d.findChild<QLineEdit*>("edtVideoFolder");
        EXPECT_EQ(video->text().toStdString(), form.settings().videoFolder);
        // The edit is read-only for the user, but setText still changes it.
        EXPECT_TRUE(video->isReadOnly());
        video->setText(videos);
        d.findChild<QLineEdit*>("edtSnapshotFolder")->setText(photos);
        return int(QDialog::Accepted);
    };
    form.actFolderConfig->trigger();
    ASSERT_TRUE(shown);
    // Accepted, so the form takes both folders from the edits.
    EXPECT_EQ(form.settings().videoFolder, videos.toStdString());
    // Not checked here: the folder is made when the next file needs it.
    form.actSnapShotExecute();
    form.waitForSnapshots();
    // Numbering starts again at 1 in the new snapshot folder.
    EXPECT_EQ(form.strip().item(0).path, photos.toStdString() + "/img000001.jpg");
}
