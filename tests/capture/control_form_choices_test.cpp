// The capture program's main window on a fake session, driven through its
// buttons and menus: save folders that cannot be made or are missing, the
// device, sound format and picture settings commands, and a run without a
// camera.
#include "capture_test_support.h"

#include "capture/dlg_choose_format.h"
#include "capture/dlg_select_device.h"
#include "capture/dlg_video_controls.h"
#include "capture/view_form.h"
#include "controls/image_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::capture;
using namespace zib::capture::test;

namespace {

// The message shown whenever the save folders cannot be made; the first test below expects it
// three times: once at start, then once each for the record and snapshot clicks.
const QString kNoFolder = QStringLiteral("저장 폴더를 만들 수 없습니다. 녹화와 정지영상을 저장할 수 없습니다.");

// Picks a row of the format list with a click on it.
void clickRow(QListWidget* list, int row)
{
    // Clicks the centre of the row's rectangle in the list's viewport, so the pick goes through
    // the list's own mouse handling as a user's click would, not through setCurrentRow.
    clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// Chooses row `row` of a format chooser opened by the command and ends it
// with `button`; answers the row the chooser opened on.
int chooseFormat(ControlForm& form, QAction* command, int row, const char* button)
{
    // -2 means the chooser never opened. QListWidget::currentRow answers -1 when no row is
    // current, so -2 cannot be confused with a real answer.
    int openedOn = -2;
    // Takes the place of the form's modal run of the dialog. It reads the row the chooser opened
    // on, clicks the wanted row and then presses the named button through answerDialog. It
    // captures by reference, so it relies on chooseCommand running the dialog before this function
    // returns.
    form.execDialog = [&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("lstFormats");
        return answerDialog(
            d,
            [&] {
                openedOn = list->currentRow();
                // A negative row leaves the list as it opened, so a Cancel call can read the
                // starting row without touching it.
                if (row >= 0)
                    clickRow(list, row);
            },
            button);
    };
    // Opens the config menu from its button and picks the command, as the user would. EXPECT
    // rather than ASSERT lets the caller still get openedOn, which stays -2 when the dialog did
    // not appear.
    EXPECT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), command));
    return openedOn;
}

// Builds one camera control for the fake session. The test below finds a slider, a check box and a
// combo box for its Integer, Boolean and Menu controls, each named "control" plus the id.
VideoControl control(unsigned id, const char* name, VideoControl::Kind kind, int maximum, int value)
{
    VideoControl c;
    c.id = id;
    c.name = name;
    c.kind = kind;
    c.maximum = maximum;
    c.value = value;
    return c;
}

}  // namespace

TEST(ControlFormFolders, WithoutAProgramFolderNothingIsMadeAndNothingRecorded)
{
    // Records whether /Video and /Image exist before the form starts. The later checks then claim
    // only that the form did not create them; on a machine that already has them, those checks are
    // skipped.
    const bool rootVideoBefore = QDir("/Video").exists(), rootImageBefore = QDir("/Image").exists();
    CaptureFixture fx;
    // With no program folder there is no base for the default "Video" and "Image" folders.
    fx.paths.programFolder.clear();
    // The catcher is built before make(), so the start-up message is counted.
    CaptureMessageCatcher catcher;
    ControlForm& form = fx.make();
    form.show();
    // Said once at start.
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, kNoFolder);
    // Both folders stay empty strings, rather than falling back to relative or root paths.
    EXPECT_EQ(form.settings().videoFolder, "");
    EXPECT_EQ(form.settings().snapFolder, "");
    if (!rootVideoBefore) {
        EXPECT_FALSE(QDir("/Video").exists());
    }
    if (!rootImageBefore) {
        EXPECT_FALSE(QDir("/Image").exists());
    }

    // Recording and snapshots say so again and write nothing.
    clickOn(form.btnCapture);
    EXPECT_FALSE(form.isRecording());
    EXPECT_TRUE(fx.fake->calls.filter("startRecording").isEmpty());
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    EXPECT_TRUE(form.strip().empty());
    // Three messages: the start-up one, one for the record click and one for the snapshot click.
    // The last is read only after waitForSnapshots.
    ASSERT_EQ(catcher.messages().size(), 3);
    EXPECT_EQ(catcher.messages()[1].text, kNoFolder);
    EXPECT_EQ(catcher.messages()[2].text, kNoFolder);
}

TEST(ControlFormFolders, AStoredFolderThatIsMissingIsUsedAgainNextTime)
{
    CaptureFixture fx;
    // usb-drive is never made under fx.dir, so both stored folders are missing when the form
    // starts.
    const std::string unplugged = fx.dir.filePath("usb-drive/clips").toStdString();
    const std::string gone = fx.dir.filePath("usb-drive/photos").toStdString();
    fx.writeSettings("[CAPTURE]\nVIDEO FOLDER=" + unplugged + "\nSNAP FOLDER=" + gone + "\n");
    ControlForm& form = fx.make();
    // This run uses the defaults ...
    EXPECT_EQ(form.settings().videoFolder, fx.paths.programFolder + "Video");
    EXPECT_EQ(form.settings().snapFolder, fx.paths.programFolder + "Image");
    clickOn(form.btnSnapShot);
    form.waitForSnapshots();
    ASSERT_EQ(form.strip().count(), 1);
    // Numbering starts at img000001 in the default folder.
    EXPECT_EQ(form.strip().item(0).path, fx.paths.programFolder + "Image/img000001.jpg");
    // ... and the stored folders stay as they were.
    fx.form.reset();
    const std::string text = fx.settingsText();
    // The missing stored paths are written back unchanged, not replaced by the defaults this run
    // used.
    EXPECT_NE(text.find("VIDEO FOLDER=" + unplugged + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SNAP FOLDER=" + gone + "\n"), std::string::npos) << text;

    // A folder the user chooses replaces the stored one.
    ControlForm& again = fx.make();
    const QString chosen = fx.dir.filePath("chosen");
    // Only the video folder is changed, so the snapshot folder keeps the stored missing path, as
    // the last check expects.
    again.execDialog = [&](QDialog& d) {
        return answerDialog(
            d, [&] { d.findChild<QLineEdit*>("edtVideoFolder")->setText(chosen); }, "btnOK");
    };
    again.actFolderConfig->trigger();  // the command has no visible menu entry
    fx.form.reset();
    // The chosen folder is in the file only after the second reset ends that form.
    EXPECT_NE(fx.settingsText().find("VIDEO FOLDER=" + chosen.toStdString() + "\n"), std::string::npos);
    EXPECT_NE(fx.settingsText().find("SNAP FOLDER=" + gone + "\n"), std::string::npos);
}

TEST(ControlFormDevices, OkWithTheSameDevicesKeepsTheirFormats)
{
    CaptureFixture fx;
    ControlForm& form = fx.make();
    form.show();
    // Row 1 of the fake's video list is the 640 x 480 format, as the size check below confirms.
    chooseFormat(form, form.actVideoPin, 1, "btnOK");
    ASSERT_EQ(fx.fake->videoSize(), QSize(640, 480));
    chooseFormat(form, form.actAudioFormat, 1, "btnOK");
    ASSERT_EQ(fx.fake->audioFormat(), 1);

    // OK on an untouched device dialog keeps the same camera and microphone.
    form.execDialog = [](QDialog& d) { return answerDialog(d, [] {}, "btnOK"); };
    ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actSelectDevice));
    EXPECT_EQ(fx.fake->videoSize(), QSize(640, 480));
    // The preview window is the picture plus 30 by 43: 640 x 480 gives 670 x 523, just as 320 x
    // 240 gives 350 x 283 and 176 x 144 gives 206 x 187 elsewhere.
    EXPECT_EQ(form.view()->size(), QSize(670, 523));
    EXPECT_EQ(form.settings().videoFormat, "RGB24 640 x 480, 30 fps");
    EXPECT_EQ(fx.fake->audioFormat(), 1);
    EXPECT_TRUE(fx.fake->previewing());
    // A 640 x 480 frame shows the preview restarted in the kept format, not in the camera's
    // default.
    EXPECT_EQ(fx.fake->latestFrame().size(), QSize(640, 480));

    // Another camera starts in its own format; the microphone, unchanged,
    // keeps its sound format.
    form.execDialog = [](QDialog& d) {
        // The reference dynamic_cast throws std::bad_cast if some other dialog opens, which fails
        // the test.
        auto& dlg = dynamic_cast<DlgSelectDevice&>(d);
        return answerDialog(
            d,
            [&] {
                // Focus first so the key goes to the combo box. Down moves to the next camera,
                // index 1.
                dlg.cbVideoDevice->setFocus();
                QTest::keyClick(dlg.cbVideoDevice, Qt::Key_Down);
            },
            "btnOK");
    };
    ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actSelectDevice));
    EXPECT_EQ(form.settings().videoDevice, 1);
    // The second camera opens in 320 x 240, not in the 640 x 480 chosen for the first.
    EXPECT_EQ(fx.fake->videoSize(), QSize(320, 240));
}

TEST(ControlFormSound, TheFormatChooserOpensOnTheFormatInUseAndCancelChangesNothing)
{
    CaptureFixture fx;
    auto session = std::make_unique<FakeCaptureSession>();
    // A third format, so that the microphone's own format can be index 2, distinct from the rows 0
    // and 1 picked below.
    session->audioFormats << "PCM 8,000 Hz, 16 bit, mono";
    // The format the chooser shows before the user has chosen any.
    session->ownAudioFormat = 2;
    ControlForm& form = fx.make(std::move(session));
    form.show();
    // Nothing chosen yet: the microphone's own format.
    EXPECT_EQ(chooseFormat(form, form.actAudioFormat, -1, "btnCancel"), 2);
    // It still opens on 2, so the Cancel above changed nothing. Row 1 with OK then sets format 1.
    EXPECT_EQ(chooseFormat(form, form.actAudioFormat, 1, "btnOK"), 2);
    EXPECT_EQ(fx.fake->audioFormat(), 1);
    // The number of format changes so far, so the next Cancel can be shown to send none.
    const int changes = int(fx.fake->calls.filter("setAudioFormat").size());
    // Now it opens on 1, the format in use. Row 0 is clicked, but Cancel drops it.
    EXPECT_EQ(chooseFormat(form, form.actAudioFormat, 0, "btnCancel"), 1);
    EXPECT_EQ(fx.fake->audioFormat(), 1);
    EXPECT_EQ(int(fx.fake->calls.filter("setAudioFormat").size()), changes);
    EXPECT_TRUE(fx.fake->previewing());
}

TEST(ControlFormVideoControls, CancelPutsBackTheCamerasValuesOkKeepsThem)
{
    CaptureFixture fx;
    auto session = std::make_unique<FakeCaptureSession>();
    // One control of each kind, with ids 1 to 3.
    session->controls = {control(1, "Brightness", VideoControl::Kind::Integer, 255, 128),
                         control(2, "Auto gain", VideoControl::Kind::Boolean, 1, 1),
                         control(3, "Power line frequency", VideoControl::Kind::Menu, 2, 1)};
    // Item 1 matches the control's current value of 1.
    session->controls[2].menuItems = {"Disabled", "50 Hz", "60 Hz"};
    ControlForm& form = fx.make(std::move(session));
    form.show();
    // Reads the values as the fake camera holds them, in control order.
    const auto values = [&] {
        std::vector<int> v;
        for (const VideoControl& c : fx.fake->controls)
            v.push_back(c.value);
        return v;
    };

    struct Case {
        const char* button;
        std::vector<int> after;
    } cases[] = {{"btnCancel", {128, 1, 1}}, {"btnOK", {129, 0, 2}}};
    for (const auto& c : cases) {
        std::vector<int> whileOpen;
        form.execDialog = [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("비디오 색상"));
            return answerDialog(
                d,
                [&] {
                    // Each change reaches the camera at once.
                    auto* slider = d.findChild<QSlider*>("control1");
                    slider->setFocus();
                    // Right raises the slider by one, so 128 becomes 129. Space below turns the
                    // box from 1 to 0, and Down moves the menu from 1 to 2.
                    QTest::keyClick(slider, Qt::Key_Right);
                    auto* box = d.findChild<QCheckBox*>("control2");
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_Space);
                    auto* combo = d.findChild<QComboBox*>("control3");
                    combo->setFocus();
                    QTest::keyClick(combo, Qt::Key_Down);
                    whileOpen = values();
                },
                c.button);
        };
        ASSERT_TRUE(chooseCommand(form.btnConfig, form.menu("menuConfig"), form.actVideoFilter));
        // Both cases see the new values on the camera while the dialog is open, so Cancel has to
        // put the old values back.
        EXPECT_EQ(whileOpen, (std::vector<int>{129, 0, 2})) << c.button;
        EXPECT_EQ(values(), c.after) << c.button;
        // Back to the start for the next case.
        for (size_t i = 0; i < fx.fake->controls.size(); ++i)
            fx.fake->setVideoControl(fx.fake->controls[i].id, std::vector<int>{128, 1, 1}[i]);
    }
}

TEST(ControlFormNoCamera, SnapshotAndRecordingSayWhyInKorean)
{
    CaptureFixture fx;
    auto session = std::make_unique<FakeCaptureSession>();
    // No camera at all. The microphone list is untouched.
    session->videoDevices.clear();
    ControlForm& form = fx.make(std::move(session));
    form.show();
    // Built after show(), so only the messages from the two clicks are counted.
    CaptureMessageCatcher catcher;
    clickOn(form.btnSnapShot);
    ASSERT_EQ(catcher.messages().size(), 1);
    EXPECT_EQ(catcher.messages()[0].text, QStringLiteral("비디오 장치가 없어 정지영상을 찍을 수 없습니다."));
    clickOn(form.btnCapture);
    // The recording failure uses the two-part box: a short text, with the reason in its details.
    EXPECT_FALSE(form.isRecording());
    ASSERT_EQ(catcher.messages().size(), 2);
    EXPECT_EQ(catcher.messages()[1].text, QStringLiteral("녹화를 시작할 수 없습니다."));
    EXPECT_EQ(catcher.messages()[1].details, QStringLiteral("비디오 장치가 없습니다."));
    EXPECT_TRUE(form.strip().empty());
}
