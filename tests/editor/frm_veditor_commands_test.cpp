// The editor window's commands: music, capture, upload, save, the check-mark
// buttons, the basket's layout, and the tool buttons that open the rotation,
// subtitle, logo, ending and picture dialogs (settings checked first).
#include "editor/frm_veditor.h"

#include "editor/basket_strip.h"
#include "editor/dlg_bgm.h"
#include "editor/dlg_ins_image.h"
#include "editor/dlg_logo_obj.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_rotate.h"
#include "editor/dlg_save_video.h"
#include "editor/frm_ad.h"
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/objects/dlg_deco_contents.h"
#include "editor/objects/dlg_frame_filter.h"
#include "editor/objects/dlg_text_obj2.h"
#include "editor/ui/layer_dialog.h"
#include "engine/objects/obj_balloon.h"
#include "editor_window_support.h"
#include "engine/layers/text_layer.h"
#include "engine/logo.h"
#include "engine/text_box.h"
#include "tests/common/typing.h"
#include "tests/common/media_time.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace zib;
using namespace zib::test;

namespace {

using zib::test::kSecond;

// The exact text each tool with a settings check shows when no settings were chosen; it is
// compared whole, including the Windows line breaks that put a blank line between its two parts.
const QString kSettingsFirst =
    QStringLiteral("먼저, \"설정\"버튼을 눌러 편집할 동영상의\r\n\r\n화면크기, 품질, 저장형식을 선택하십시오.");
// The information message a tool that needs cuts shows while the basket is empty.
const QString kEmptyBasket = QStringLiteral("먼저 편집할 동영상을 잘라서 편집바구니에 담으십시오.");
// The error the save command shows when no cut is checked, whether the basket is empty or every
// cut in it was unchecked.
const QString kNoCheckedCut =
    QStringLiteral("먼저, 편집할 동영상을 선택하고 잘라\r\n\r\n편집 바구니에 넣은 후 편집하십시오.");

// Puts a full set of settings into the model and copies them into the window's combo boxes. Both
// steps are needed: the tools' settings check passes only after this, and the object dialogs read
// the video size from the combos. The default size is 320 x 240.
void chooseSettings(Editor& e, int32_t width = 320, int32_t height = 240)
{
    e.window->model().settings = {0, 1000, width, height, true};
    // Without this the combos keep their startup state, and the window would read back settings
    // other than the ones the model holds.
    e.window->WriteSettingCombos();
}

// Three video cuts a, b and c of one second each.
void fillBasket(Editor& e, int cuts = 3)
{
    // Cut i gets "/v/" plus the letter 'a' + i, so the default three are a.avi, b.avi and c.avi,
    // each running from 0 to one second.
    for (int i = 0; i < cuts; ++i)
        e.window->model().basket.InsertCut("/v/" + std::string(1, char('a' + i)) + ".avi", nullptr, 0, kSecond);
    // Rebuilds the panels so the strip's panels and check boxes match the model before any button
    // is clicked.
    e.window->basketStrip()->DrawCutPanels();
}

// Finds a window button by object name. Qt's findChild returns null for a name the window lacks,
// and the test then fails on the click.
QPushButton* button(Editor& e, const char* name) { return e.window->findChild<QPushButton*>(name); }

}  // namespace

TEST(EditorCommands, MusicCommand)
{
    Editor e;
    // The song must exist as a file in the editor's folder before the dialog's Add is used with
    // it; one byte is enough.
    const QString music = e.folders.path() + "/song.mp3";
    QFile f(music);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    e.window->model().musicFiles = {"/m/old.mp3"};
    // The volume is a factor, and the dialog's bar shows it times 100, so 0.37 reads as 37.
    e.window->model().musicVolume = 0.37f;
    {
        // The dialog starts from the edit's music; Cancel keeps it.
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgBGM&>(d);
            EXPECT_EQ(dlg.musicList(), (std::vector<std::string>{"/m/old.mp3"}));
            EXPECT_EQ(dlg.musicBar()->value(), 37);
            // Deleting the only row and then cancelling shows that the dialog edits its own list,
            // not the model's.
            dlg.selectRow(0);
            dlg.btnDeleteClick();
            return int(FrmBase::ResultCancel);
        });
        button(e, "btnBGM")->click();
        EXPECT_EQ(answer.shown(), 1);
    }
    EXPECT_EQ(e.window->model().musicFiles, (std::vector<std::string>{"/m/old.mp3"}));
    {
        // OK after the list was emptied and a file added: only that file.
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgBGM&>(d);
            dlg.selectRow(0);
            dlg.btnDeleteClick();
            dlg.fileName()->setText(music);
            dlg.btnAddClick();
            // 150 on the bar becomes 1.5 in the model, the reverse of the 0.37 to 37 step above.
            dlg.musicBar()->setValue(150);
            dlg.btnOkClick();
            // The answer returns the dialog's own result, so the command sees whatever OK set.
            return dlg.result();
        });
        button(e, "btnBGM")->click();
    }
    EXPECT_EQ(e.window->model().musicFiles, (std::vector<std::string>{music.toStdString()}));
    EXPECT_FLOAT_EQ(e.window->model().musicVolume, 1.5f);
    // This dialog leaves the clip volume at its default.
    EXPECT_FLOAT_EQ(e.window->model().clipVolume, 1.0f);
    {
        // Deleting the one entry and pressing OK leaves an empty list, which the command writes
        // back as no music.
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgBGM&>(d);
            dlg.selectRow(0);
            dlg.btnDeleteClick();
            dlg.btnOkClick();
            return dlg.result();
        });
        button(e, "btnBGM")->click();
    }
    EXPECT_TRUE(e.window->model().musicFiles.empty());
}

TEST(EditorCommands, CaptureProgramStartsOnlyWhenItIsThere)
{
    // A temporary folder holds the program's path and the marker file, and both go away with the
    // test.
    QTemporaryDir dir;
    const QString program = dir.filePath("grabbet");
    const QString marker = dir.filePath("started");
    {
        // Missing: nothing at all.
        EditorOptions o;
        // The option points at a path where nothing exists yet.
        o.captureProgram = program;
        Editor e(nullptr, o);
        ScopedMessageCatcher messages;
        button(e, "btnCapture")->click();
        // With the program missing, the click starts nothing and shows no question or warning.
        EXPECT_TRUE(messages.requests().empty());
    }
    // A stand-in that notes how many arguments it got.
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its argument count to a temporary file and then renames it. The marker
    // therefore appears only when it is complete, and the wait below never reads a half-written
    // file.
    f.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(marker).toUtf8());
    f.close();
    // The editor can start the script only if the owner has execute permission.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EditorOptions o;
    o.captureProgram = program;
    Editor e(nullptr, o);
    ScopedMessageCatcher messages;
    button(e, "btnCapture")->click();
    // The program runs on its own, so the test waits for the marker instead of expecting it at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, kEventTimeoutMs));
    QFile m(marker);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    // "0" means the editor started the program with no arguments.
    EXPECT_EQ(m.readAll().trimmed(), "0");
    EXPECT_TRUE(messages.requests().empty());

    // By default it is the program beside the editor.
    Editor plain;
    // With no option set, the path is the program name in the application's own folder.
    EXPECT_EQ(plain.window->captureProgramPath(), QCoreApplication::applicationDirPath() + "/grabbet");
}

TEST(EditorCommands, UploadNoticeAndUploadButton)
{
    Editor e;
    {
        ScopedMessageCatcher messages;
        // The upload action pauses the player first and then shows a single information notice.
        e.window->actUploadExecute();
        EXPECT_EQ(e.player->calls.back(), "pause");
        ASSERT_EQ(messages.requests().size(), 1);
        EXPECT_EQ(messages.requests()[0].text, QStringLiteral("업로드는 별도의 협의를 통해 지원합니다"));
        EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
    }
    ScopedModalAnswer answer([](QDialog& d) {
        EXPECT_NE(qobject_cast<FrmAd*>(&d), nullptr);
        // Returning 2 closes the FrmAd window; the test only checks that it was shown once.
        return 2;
    });
    button(e, "btnUpload")->click();
    EXPECT_EQ(answer.shown(), 1);
}

TEST(EditorCommands, SaveWithoutACheckedCutRefuses)
{
    Editor e;
    chooseSettings(e);
    // Two passes: first an empty basket, then two cuts with every check mark cleared. Both must be
    // refused in the same way.
    for (bool emptyBasket : {true, false}) {
        if (!emptyBasket) {
            fillBasket(e, 2);
            // Clearing every check mark leaves cuts in the basket but none to save.
            button(e, "btnDeSelAllBasket")->click();
        }
        ScopedMessageCatcher messages;
        ScopedFileDialogAnswer files;
        // Any dialog would be answered with 1, yet the count below must stay 0, because the
        // refusal comes before both the file dialog and the production dialog.
        ScopedModalAnswer answer([](QDialog&) { return 1; });
        button(e, "btnSave")->click();
        ASSERT_EQ(messages.requests().size(), 1);
        EXPECT_EQ(messages.requests()[0].text, kNoCheckedCut);
        EXPECT_EQ(messages.requests()[0].kind, MessageKind::Error);
        EXPECT_TRUE(files.requests().empty());
        EXPECT_EQ(answer.shown(), 0);
        // The player is paused even when the save is refused.
        EXPECT_EQ(e.player->calls.back(), "pause");
    }
}

TEST(EditorCommands, SaveHandsTheCheckedCutsInBasketOrder)
{
    Editor e;
    chooseSettings(e, 400, 300);
    fillBasket(e, 3);
    e.window->model().musicFiles = {"/m/one.mp3", "/m/two.wav"};
    e.window->model().musicVolume = 0.5f;
    e.window->model().clipVolume = 1.25f;
    // Index 5 of the bit rate combo is expected to reach the dialog as 1400.
    e.window->cbBitRate()->setCurrentIndex(5);
    Basket& b = e.window->model().basket;
    // Unchecks b, so only a and c, at basket positions 0 and 2, are saved.
    b.SetChecked(1, false);

    // Holds what the production dialog received, filled from its getters in field order.
    struct Seen {
        std::vector<CutInfo*> cuts;
        QString path, title;
        int32_t format = -1, bitRate = 0, width = 0, height = 0;
        QStringList music;
        float musicVolume = 0, clipVolume = 0;
        const Bitmap32* border = nullptr;
        const LogoObj* logo = nullptr;
        bool upload = true;
    };
    // Runs one save: it queues the file dialog's answer, clicks Save and returns how many times
    // the production dialog opened, 0 or 1.
    auto saveOnce = [&](const QString& answerPath, Seen& seen, ScopedMessageCatcher& messages,
                        ScopedFileDialogAnswer& files) {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgSaveVideo&>(d);
            // Brace initialization follows Seen's member order, so the getters must stay in this
            // order.
            seen = {dlg.cuts(),       dlg.outputPath(),  dlg.windowTitle(), dlg.format(),      dlg.bitRate(),
                    dlg.frameWidth(), dlg.frameHeight(), dlg.musicList(),   dlg.musicVolume(), dlg.clipVolume(),
                    dlg.border(),     dlg.logo(),        dlg.uploadMode()};
            // OK from the production dialog is what leads to the completion message checked below.
            return int(DlgSaveVideo::ResultOk);
        });
        // An empty list answers the file dialog as cancelled.
        files.push(answerPath.isEmpty() ? QStringList() : QStringList{answerPath});
        button(e, "btnSave")->click();
        (void)messages;
        return answer.shown();
    };

    // WMV: the checked cuts a and c; a name without an extension gets ".wmv".
    {
        ScopedMessageCatcher messages;
        ScopedFileDialogAnswer files;
        Seen seen;
        // "movie" has no extension, and the path the dialog receives ends in ".wmv", the filter's
        // default suffix.
        ASSERT_EQ(saveOnce(e.folders.path() + "/movie", seen, messages, files), 1);
        ASSERT_EQ(files.requests().size(), 1u);
        EXPECT_EQ(files.requests()[0].mode, FileDialogRequest::Mode::SaveFile);
        EXPECT_EQ(files.requests()[0].filter, QStringLiteral("Windows Media Files(*.wmv)|*.wmv"));
        EXPECT_EQ(files.requests()[0].defaultSuffix, QStringLiteral("wmv"));
        EXPECT_EQ(seen.cuts, (std::vector<CutInfo*>{b.at(0), b.at(2)}));
        EXPECT_EQ(seen.title, QStringLiteral("동영상 저장"));
        EXPECT_EQ(seen.path, e.folders.path() + "/movie.wmv");
        // Format 0 goes with the WMV filter that the codec combo gives at startup.
        EXPECT_EQ(seen.format, 0);
        EXPECT_EQ(seen.bitRate, 1400);
        EXPECT_EQ(seen.width, 400);
        EXPECT_EQ(seen.height, 300);
        EXPECT_EQ(seen.music, (QStringList{"/m/one.mp3", "/m/two.wav"}));
        EXPECT_FLOAT_EQ(seen.musicVolume, 0.5f);
        EXPECT_FLOAT_EQ(seen.clipVolume, 1.25f);
        EXPECT_EQ(seen.border, &e.window->model().border);
        EXPECT_EQ(seen.logo, &e.window->model().logo);
        // Saving from this button never turns on upload mode.
        EXPECT_FALSE(seen.upload);
        ASSERT_EQ(messages.requests().size(), 1);
        EXPECT_EQ(messages.requests()[0].text, QStringLiteral("동영상 제작이 완료 되었습니다."));
        EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
    }
    // FLV after select-all: every cut in basket order, ".flv" offered.
    e.window->cbCodecType()->setCurrentIndex(1);
    // Codec index 1, set just above, switches the filter, the suffix and the format to FLV (format
    // 1). Select-all then checks b again, so all three cuts go out in basket order.
    button(e, "btnSelAllBasket")->click();
    {
        ScopedMessageCatcher messages;
        ScopedFileDialogAnswer files;
        Seen seen;
        ASSERT_EQ(saveOnce(e.folders.path() + "/movie.flv", seen, messages, files), 1);
        EXPECT_EQ(files.requests()[0].filter, QStringLiteral("Flash Video Files(*.flv)|*.flv"));
        EXPECT_EQ(files.requests()[0].defaultSuffix, QStringLiteral("flv"));
        EXPECT_EQ(seen.cuts, b.list());
        EXPECT_EQ(seen.format, 1);
        EXPECT_EQ(seen.path, e.folders.path() + "/movie.flv");
    }
    // A cancelled file dialog: no production, no message.
    {
        ScopedMessageCatcher messages;
        ScopedFileDialogAnswer files;
        Seen seen;
        // A cancelled file dialog ends the command before the production dialog, so that dialog
        // opens 0 times.
        EXPECT_EQ(saveOnce(QString(), seen, messages, files), 0);
        EXPECT_TRUE(messages.requests().empty());
    }
    // A production that does not end with OK: no message.
    {
        ScopedMessageCatcher messages;
        // Here the file answer is queued by the constructor rather than through saveOnce.
        ScopedFileDialogAnswer files({{e.folders.path() + "/other.flv"}});
        // A failed production returns without the completion message.
        ScopedModalAnswer answer([](QDialog&) { return int(DlgSaveVideo::ResultFailed); });
        button(e, "btnSave")->click();
        EXPECT_EQ(answer.shown(), 1);
        EXPECT_TRUE(messages.requests().empty());
    }
}

// A movie made all the same, without a cut, the music or a balloon that the
// edit holds, ends with the warning icon; a whole one with the information
// icon.  The production runs for real, on the fake media library.
TEST(EditorCommands, CompletionWarnsOfWhatWasLeftOut)
{
    // One way to leave something out of the edit, with the message icon it should produce and a
    // piece of text the message should contain.
    struct Case {
        const char* what;
        std::function<void(Editor&)> edit;
        MessageKind kind;
        const char* names;  // what the message names
    };
    // Every case starts from cut a.avi, which the library can play, and adds at most one thing it
    // cannot.
    const Case cases[] = {
        {"everything in", [](Editor&) {}, MessageKind::Information, nullptr},
        {"a cut left out",
         [](Editor& e) { e.window->model().basket.InsertCut("/v/gone.avi", nullptr, 0, kSecond); },
         MessageKind::Warning, "    gone.avi"},
        {"the music left out", [](Editor& e) { e.window->model().musicFiles = {"/m/gone.mp3"}; },
         MessageKind::Warning, "    gone.mp3"},
        {"a balloon left out",
         [](Editor& e) {
             // A balloon on the first cut whose content file the test never creates; the message
             // names it by cut number, balloon number and file name.
             auto b = std::make_unique<BalloonFrameObj>();
             b->contentPath = "/c/BALLOON_99.ztxt";
             b->duration = kSecond;
             b->SetText("b");
             e.window->model().basket.at(0)->objects.AddBalloon(std::move(b));
         },
         MessageKind::Warning, "    1번째 컷의 말풍선 1 (BALLOON_99.ztxt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new library that holds only /v/a.avi, so it has neither gone.avi nor
        // gone.mp3.
        av::FakeLibrary library;
        library.clips["/v/a.avi"] = av::FakeClip::regular(kSecond);
        Editor e(&library);
        chooseSettings(e);
        e.window->model().basket.InsertCut("/v/a.avi", nullptr, 0, kSecond);
        // The case's change is made before the panels are drawn, so an added cut shows in the
        // strip and is handed to the save as well.
        c.edit(e);
        e.window->basketStrip()->DrawCutPanels();
        // No modal answer is installed, so the real production runs and writes to this path.
        ScopedFileDialogAnswer files({{e.folders.path() + "/movie.wmv"}});
        ScopedMessageCatcher messages;
        // A real mouse click, as a user makes it, instead of click().
        QTest::mouseClick(button(e, "btnSave"), Qt::LeftButton);
        ASSERT_EQ(messages.requests().size(), 1);
        const MessageRequest& m = messages.requests()[0];
        // Every message opens with the completion text, and whatever was left out follows it.
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("동영상 제작이 완료 되었습니다."))) << m.text.toStdString();
        EXPECT_EQ(m.kind, c.kind) << m.text.toStdString();
        // With nothing left out, the message must be the completion text alone.
        if (c.names)
            EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.names))) << m.text.toStdString();
        else
            EXPECT_EQ(m.text, QStringLiteral("동영상 제작이 완료 되었습니다."));
        // The movie file is written even when something was left out.
        EXPECT_TRUE(QFileInfo::exists(e.folders.path() + "/movie.wmv"));
    }
}

TEST(EditorCommands, SaveAsksBeforeReplacingAMovie)
{
    Editor e;
    chooseSettings(e);
    fillBasket(e, 1);
    // A file with known content, so the end of the test can show that neither answer overwrote it.
    const QString existing = e.folders.path() + "/old.wmv";
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old movie");
    f.close();
    // No first, then Yes; the catcher gives that reply to the replace question.
    for (auto reply : {QMessageBox::No, QMessageBox::Yes}) {
        ScopedMessageCatcher messages(reply);
        ScopedFileDialogAnswer files({{existing}});
        // Production is cancelled, so even the Yes pass writes nothing into the file.
        ScopedModalAnswer answer([](QDialog&) { return int(DlgSaveVideo::ResultCancel); });
        button(e, "btnSave")->click();
        ASSERT_FALSE(messages.requests().empty());
        EXPECT_EQ(messages.requests()[0].kind, MessageKind::Question);
        EXPECT_EQ(messages.requests()[0].text,
                  QStringLiteral("%1 파일이 이미 있습니다.\r\n\r\n바꾸시겠습니까?").arg(existing));
        // Only Yes goes on to the production dialog.
        EXPECT_EQ(answer.shown(), reply == QMessageBox::Yes ? 1 : 0);
    }
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // After both passes the old bytes are still in place.
    EXPECT_EQ(again.readAll(), "old movie");
}

TEST(EditorCommands, CheckMarkButtons)
{
    Editor e;
    // The window must be shown at this width so the strip has room for at least three panels and
    // their check boxes exist.
    e.window->resize(1200, 720);
    e.window->show();
    // Lets the layout run so that visiblePanels is computed before it is checked.
    QCoreApplication::processEvents();
    chooseSettings(e);
    fillBasket(e, 3);
    ASSERT_GE(e.window->model().basket.visiblePanels, 3);
    const Basket& b = e.window->model().basket;
    button(e, "btnDeSelAllBasket")->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(b.at(i)->checked) << i;
        // The strip's check boxes count from 1 and cut indexes count from 0, hence i + 1.
        EXPECT_FALSE(e.window->basketStrip()->checkBox(i + 1)->isChecked()) << i;
    }
    button(e, "btnSelAllBasket")->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(b.at(i)->checked) << i;
        EXPECT_TRUE(e.window->basketStrip()->checkBox(i + 1)->isChecked()) << i;
    }
}

TEST(EditorCommands, BasketFollowsTheWindowWidth)
{
    Editor e;
    e.window->resize(1300, 720);
    e.window->show();
    QCoreApplication::processEvents();
    // The number of panels that fit when the window is 1300 pixels wide.
    const int wide = e.window->model().basket.visiblePanels;
    // Narrowing the window must lower the count while keeping at least one panel.
    e.window->resize(900, 720);
    QCoreApplication::processEvents();
    const int narrow = e.window->model().basket.visiblePanels;
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 0);
    // Every counted panel lies left of the right scroll button, the next one
    // does not.
    QWidget* right = e.window->findChild<QWidget*>("imgClipRight");
    ASSERT_NE(right, nullptr);
    BasketStrip* strip = e.window->basketStrip();
    // Panels count from 1, so panel(narrow) is the last one counted. right() + 1 is its right
    // edge, and it must end before the scroll button starts.
    EXPECT_LT(strip->panel(narrow)->geometry().right() + 1, right->x());
    // The next panel reaches the button or goes past it, and it is hidden.
    EXPECT_GE(strip->panel(narrow + 1)->geometry().right() + 1, right->x());
    EXPECT_TRUE(strip->panel(narrow + 1)->isHidden());
}

// --- tool commands ------------------------------------------------------------

namespace {

// One tool button, a way to recognise the dialog it opens, and the checks it makes before opening
// it.
struct Tool {
    const char* button;
    // The dialog's type is the one this accepts.
    std::function<bool(QDialog&)> isDialog;
    // Whether the tool refuses to open before settings are chosen.
    bool checksSettings;
    // Whether the tool refuses to open while the basket is empty.
    bool needsCuts;
};

// The eight tool buttons. The first four edit objects on the cuts and need cuts; the last four do
// not.
std::vector<Tool> tools()
{
    return {
        {"btnSubText", [](QDialog& d) { return qobject_cast<DlgTextObj2*>(&d) != nullptr; }, true, true},
        {"btnBalloon", [](QDialog& d) { return qobject_cast<DlgBalloonObj*>(&d) != nullptr; }, true, true},
        {"btnIcon", [](QDialog& d) { return qobject_cast<DlgDecoContents*>(&d) != nullptr; }, true, true},
        // The filter tool has no settings check.
        {"btnFilterEffect", [](QDialog& d) { return qobject_cast<DlgFrameFilter*>(&d) != nullptr; }, false, true},
        {"btnRotate", [](QDialog& d) { return qobject_cast<DlgRotate*>(&d) != nullptr; }, true, false},
        {"btnLogo", [](QDialog& d) { return qobject_cast<DlgLogoObj*>(&d) != nullptr; }, true, false},
        {"btnEnding", [](QDialog& d) { return qobject_cast<DlgMakeEnding*>(&d) != nullptr; }, true, false},
        {"btnAddImage", [](QDialog& d) { return qobject_cast<DlgInsImage*>(&d) != nullptr; }, true, false},
    };
}

}  // namespace

TEST(ToolCommands, EveryToolChecksTheSettingsThenOpensItsDialog)
{
    // Each tool gets a new editor and goes through three states: no settings, settings with an
    // empty basket, and settings with cuts.
    for (const Tool& tool : tools()) {
        SCOPED_TRACE(tool.button);
        Editor e;
        // Settings never chosen, cuts in the basket.
        fillBasket(e, 2);
        {
            ScopedMessageCatcher messages;
            // Every dialog here is answered with 2, the cancel result, so nothing changes.
            ScopedModalAnswer answer([](QDialog&) { return 2; });
            button(e, tool.button)->click();
            if (tool.checksSettings) {
                EXPECT_EQ(answer.shown(), 0);
                ASSERT_EQ(messages.requests().size(), 1);
                EXPECT_EQ(messages.requests()[0].text, kSettingsFirst);
            } else {
                // The filter tool skips the settings check and, with cuts present, opens its
                // dialog.
                EXPECT_EQ(answer.shown(), 1);
            }
        }
        // Chosen, empty basket.
        chooseSettings(e, 240, 160);
        // Settings are chosen but there are no cuts, so only the tools that need cuts refuse.
        e.window->model().basket.Clear();
        {
            ScopedMessageCatcher messages;
            ScopedModalAnswer answer([](QDialog&) { return 2; });
            button(e, tool.button)->click();
            if (tool.needsCuts) {
                EXPECT_EQ(answer.shown(), 0);
                ASSERT_EQ(messages.requests().size(), 1);
                EXPECT_EQ(messages.requests()[0].text, kEmptyBasket);
                EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
            } else {
                EXPECT_EQ(answer.shown(), 1);
                // Tools that do not need cuts open their dialog without any message.
                EXPECT_TRUE(messages.requests().empty());
            }
        }
        // Chosen, with cuts: the tool's own dialog.
        fillBasket(e, 2);
        {
            ScopedMessageCatcher messages;
            bool right = false;
            ScopedModalAnswer answer([&](QDialog& d) {
                // The dialog's type is checked inside the answer, while the dialog is open.
                right = tool.isDialog(d);
                return 2;
            });
            button(e, tool.button)->click();
            EXPECT_EQ(answer.shown(), 1);
            EXPECT_TRUE(right);
            EXPECT_TRUE(messages.requests().empty());
        }
        // Cancelled: the basket is as it was.
        EXPECT_EQ(e.window->model().basket.count(), 2);
    }
}

TEST(ToolCommands, ObjectAndRotationDialogsGetTheBasket)
{
    Editor e;
    chooseSettings(e, 320, 240);
    fillBasket(e, 2);
    // The combo boxes hold the settings: 640 x 480 there.
    e.window->cbMovieSize()->setCurrentIndex(5);
    Basket& b = e.window->model().basket;
    for (const char* tool : {"btnSubText", "btnBalloon", "btnIcon", "btnFilterEffect"}) {
        SCOPED_TRACE(tool);
        ScopedModalAnswer answer([&](QDialog& d) {
            // All four object tools open a DlgObjBase, which carries the video size and the cut
            // list.
            auto& dlg = dynamic_cast<DlgObjBase&>(d);
            EXPECT_EQ(dlg.videoWidth(), 640);
            EXPECT_EQ(dlg.videoHeight(), 480);
            // The dialog receives the basket's own cut pointers.
            EXPECT_EQ(dlg.cuts(), b.list());
            return 1;
        });
        button(e, tool)->click();
        EXPECT_EQ(answer.shown(), 1);
    }
    {
        // The rotation dialog shows the first cut and writes into the cuts.
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgRotate&>(d);
            EXPECT_EQ(dlg.currentCut(), b.at(0));
            // Rotation 3 is set on cut 0; Next moves to cut 1, where the horizontal flip is set;
            // OK writes both.
            dlg.rotationButton(3)->click();
            dlg.btnNextClick();
            dlg.hFlip()->click();
            dlg.btnOkClick();
            return dlg.result();
        });
        button(e, "btnRotate")->click();
    }
    EXPECT_EQ(b.at(0)->rotation, 3);
    EXPECT_FALSE(b.at(0)->flipHorizontal);
    EXPECT_EQ(b.at(1)->rotation, 0);
    // Each cut keeps only what was set while it was the one shown.
    EXPECT_TRUE(b.at(1)->flipHorizontal);
    // With an empty basket it opens with no cut.
    b.Clear();
    // With the basket cleared, the rotation dialog still opens, but with no current cut.
    ScopedModalAnswer answer([&](QDialog& d) {
        EXPECT_EQ(dynamic_cast<DlgRotate&>(d).currentCut(), nullptr);
        return 2;
    });
    button(e, "btnRotate")->click();
    EXPECT_EQ(answer.shown(), 1);
}

TEST(ToolCommands, LogoDialogEditsTheEditorsLogo)
{
    Editor e;
    chooseSettings(e, 320, 240);
    // A single text logo item, so the dialog's view starts with exactly one layer.
    auto text = std::make_unique<TextLogo>();
    text->text = "LOGO";
    text->rect = {10, 10, 110, 40};
    e.window->model().logo.Add(std::move(text));
    // Cancel after deleting everything keeps the logo; OK after it empties it.
    for (int result : {2, 1}) {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgLogoObj&>(d);
            // The view's picture is as wide as the chosen settings.
            EXPECT_EQ(dlg.view()->bitmap().width(), 320);
            EXPECT_EQ(dlg.view()->layers().count(), 1);
            dlg.btnDelAllClick();
            if (result == 1)
                dlg.btnOkClick();
            else
                dlg.btnCancelClick();
            return dlg.result();
        });
        // Answers Yes to any question asked while the logo dialog runs.
        ScopedMessageCatcher messages(QMessageBox::Yes);
        button(e, "btnLogo")->click();
        EXPECT_EQ(answer.shown(), 1);
        // Cancel leaves the one item in place, while OK after delete-all leaves none.
        EXPECT_EQ(e.window->model().logo.items.size(), result == 1 ? 0u : 1u);
    }
}

TEST(ToolCommands, EndingTwiceEditsTheOneEndingCut)
{
    Editor e;
    chooseSettings(e, 320, 240);
    fillBasket(e, 2);
    Basket& b = e.window->model().basket;
    // Cut 0 is selected, so any later selection of 2 must come from the command.
    b.selected = 0;
    // Cancel: nothing changes.
    {
        ScopedModalAnswer answer([](QDialog&) { return 2; });
        button(e, "btnEnding")->click();
        // Opening the ending dialog pauses the player.
        EXPECT_EQ(e.player->calls.back(), "pause");
    }
    EXPECT_EQ(b.count(), 2);
    EXPECT_EQ(b.selected, 0);
    // First OK: a new ending at the end, checked and selected.
    {
        ScopedMessageCatcher messages;
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgMakeEnding&>(d);
            // One entry with a title and content is added before the background and duration are
            // set.
            dlg.findChild<QLineEdit*>("edtSubject")->setText(QStringLiteral("감독"));
            dlg.findChild<QPlainTextEdit*>("memoContent")->setPlainText(QStringLiteral("홍길동"));
            dlg.btnAddClick();
            // A plain 320 x 240 background whose pixel colour is checked on the cut afterwards.
            dlg.setBackground(Bitmap32(320, 240, 0xFF203040));
            // The duration field holds whole seconds: 7 gives an end of 7 * kSecond from a start
            // of 0.
            dlg.edtDur()->setValue(7);
            dlg.btnOkClick();
            return dlg.result();
        });
        button(e, "btnEnding")->click();
    }
    ASSERT_EQ(b.count(), 3);
    CutInfo* ending = b.at(2);
    EXPECT_EQ(ending->kind, CutKind::Ending);
    EXPECT_TRUE(ending->checked);
    EXPECT_EQ(ending->start, 0);
    EXPECT_EQ(ending->end, 7 * kSecond);
    // An ending cut has no source file.
    EXPECT_TRUE(ending->sourceFile.empty());
    ASSERT_EQ(ending->endings.size(), 1u);
    EXPECT_EQ(ending->endings[0]->title, "감독");
    EXPECT_EQ(ending->picture.width(), 320);
    EXPECT_EQ(ending->picture.pixel(5, 5), 0xFF203040u);
    // The new ending is selected. In the firstShown check below, 2 visible panels give firstShown
    // 1, so the panels show cuts 1 and 2 with the ending last; 5 give 0; with no panel fitting,
    // firstShown is 2, the ending itself.
    EXPECT_EQ(b.selected, 2);
    // The ending in the last used panel; the first one shown while no panel
    // fits (this window was never shown).
    EXPECT_EQ(b.firstShown, b.visiblePanels > 0 ? std::max(0, 3 - b.visiblePanels) : 2);

    // Second run: the dialog is loaded from that cut, which stays the one
    // ending and keeps its (now cleared) check mark.
    ending->checked = false;
    // Clearing the check mark and the selection before the second run shows that the command
    // selects the ending itself and leaves its check mark as it found it.
    b.selected = 0;
    {
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgMakeEnding&>(d);
            // The selection moved to the ending before the dialog opened.
            EXPECT_EQ(b.selected, 2);
            // The dialog is filled from the cut: 7 seconds, one entry and the same background.
            EXPECT_EQ(dlg.edtDur()->value(), 7);
            EXPECT_EQ(dlg.entries().size(), 1u);
            EXPECT_EQ(dlg.background().pixel(5, 5), 0xFF203040u);
            dlg.edtDur()->setValue(12);
            dlg.btnOkClick();
            return dlg.result();
        });
        button(e, "btnEnding")->click();
        EXPECT_EQ(answer.shown(), 1);
    }
    ASSERT_EQ(b.count(), 3);
    // The same cut object is edited in place, not replaced.
    EXPECT_EQ(b.at(2), ending);
    EXPECT_FALSE(ending->checked);
    // 12 in the field gives 12 * kSecond.
    EXPECT_EQ(ending->end, 12 * kSecond);
    EXPECT_EQ(ending->endings.size(), 1u);
}

TEST(ToolCommands, PictureLandsBehindTheEnding)
{
    Editor e;
    chooseSettings(e, 240, 160);
    fillBasket(e, 1);
    // A five-second ending appended after the single cut a.
    auto ending = std::make_unique<CutInfo>();
    ending->kind = CutKind::Ending;
    ending->end = 5 * kSecond;
    Basket& b = e.window->model().basket;
    b.Append(std::move(ending));
    {
        // Cancel adds nothing.
        ScopedModalAnswer answer([](QDialog&) { return 2; });
        // Cancel leaves the basket at two cuts.
        button(e, "btnAddImage")->click();
    }
    EXPECT_EQ(b.count(), 2);
    {
        ScopedModalAnswer answer([](QDialog& d) {
            auto& dlg = dynamic_cast<DlgInsImage&>(d);
            EXPECT_EQ(dlg.view()->bitmap().width(), 240);
            EXPECT_EQ(dlg.view()->bitmap().height(), 160);
            // The delay field holds whole seconds, so 3 gives a picture cut lasting 3 * kSecond.
            dlg.edtDelay()->setValue(3);
            dlg.btnOkClick();
            return dlg.result();
        });
        button(e, "btnAddImage")->click();
    }
    ASSERT_EQ(b.count(), 3);
    // The picture is appended after the ending, at index 2, and the ending stays at index 1.
    CutInfo* picture = b.at(2);
    EXPECT_EQ(picture->kind, CutKind::Picture);
    EXPECT_EQ(b.at(1)->kind, CutKind::Ending);
    EXPECT_TRUE(picture->checked);
    EXPECT_EQ(picture->start, 0);
    EXPECT_EQ(picture->end, 3 * kSecond);
    EXPECT_EQ(picture->picture.width(), 240);
    EXPECT_EQ(picture->picture.height(), 160);
    // The new picture cut is also the selected one.
    EXPECT_EQ(b.selected, 2);
}

namespace {

// The dialogs that put text boxes on a picture of the frame, as their tool
// buttons open them, with the button that adds a text box.
struct TextBoxTool {
    // The label used in the trace.
    const char* what;
    const char* button;   // the editor window's
    const char* addText;  // the dialog's
    // Whether the dialog's OK reached the edit, and with which text.
    std::function<std::optional<std::vector<std::string>>(EditModel&)> made;
};

// The cover, logo and picture dialogs, each with the model check that tells whether OK changed the
// edit.
std::vector<TextBoxTool> textBoxTools()
{
    return {
        {"cover", "btnCover", "spSkinXFormButton1",
         [](EditModel& m) -> std::optional<std::vector<std::string>> {
             // A cover counts only as the first cut. Its text is not read back, so an empty list
             // means it was made but its text goes unchecked.
             if (m.basket.empty() || m.basket.at(0)->kind != CutKind::Cover)
                 return std::nullopt;
             return std::vector<std::string>{};
         }},
        {"logo", "btnLogo", "btnAddTxtLogo",
         [](EditModel& m) -> std::optional<std::vector<std::string>> {
             if (m.logo.items.empty())
                 return std::nullopt;
             const auto* t = dynamic_cast<const TextLogo*>(m.logo.items.back().get());
             // The last logo item holds the typed text, and a non-text item gives an empty list.
             return t ? splitTextLines(t->text) : std::vector<std::string>{};
         }},
        {"picture", "btnAddImage", "btnAddText",
         [](EditModel& m) -> std::optional<std::vector<std::string>> {
             // A picture counts only as the last cut.
             if (m.basket.empty() || m.basket.at(m.basket.count() - 1)->kind != CutKind::Picture)
                 return std::nullopt;
             return std::vector<std::string>{};
         }},
    };
}

// Adds a text box with the dialog's button and opens it for typing as the
// user does: a double click on it.  Returns it once its memo shows.
TextLayer* newBoxInPlace(LayerDialog& dlg, const char* addText)
{
    // Finds the add button by object name in the dialog. Every step that fails returns null, so
    // the caller fails its expectation and cancels.
    auto* add = dlg.findChild<QWidget*>(addText);
    if (!add)
        return nullptr;
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    // The new box is expected to be the dialog's selected layer.
    auto* box = dynamic_cast<TextLayer*>(dlg.selected());
    if (!box)
        return nullptr;
    // The box's centre is in picture coordinates; the view maps it to its own, which is where the
    // double click must land.
    const QPoint at = dlg.view()->pictureToControl(box->location().center()).toPoint();
    QTest::mouseDClick(dlg.view()->viewport(), Qt::LeftButton, {}, at);
    // The memo is not shown at once after the double click, so the wait ends as soon as it is
    // visible.
    if (!QTest::qWaitFor([&] { return box->editor() && box->editor()->isVisible(); }, kEventTimeoutMs))
        return nullptr;
    return box;
}

// Escape as the user presses it: to the control that has the keyboard.
void pressEscape(QWidget* dialog)
{
    // Key events go to the focused widget, or to the dialog itself when the focus lies outside it.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
}

}  // namespace

// Escape inside a text box's memo ends the typing there, as a click beside
// the box does: the text is kept and the dialog stays open, so 확인 then
// makes the cover, the logo or the picture with it.  A second Escape is the
// dialog's Cancel.
TEST(ToolCommands, EscapeInATextBoxEndsTheTypingOnly)
{
    // Text that mixes ASCII and Hangul, compared whole afterwards.
    const QString typed = QStringLiteral("Esc 글");
    for (const TextBoxTool& tool : textBoxTools()) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(std::string(tool.what) + (twice ? ", Escape twice" : ", Escape, then OK"));
            Editor e;
            // The window is shown so the dialog can become active and take keyboard focus.
            e.window->show();
            chooseSettings(e, 320, 240);
            fillBasket(e, 1);
            int result = -1;
            ScopedModalAnswer answer([&](QDialog& d) {
                auto& dlg = dynamic_cast<LayerDialog&>(d);
                // The answer receives the dialog before it is shown. Showing it and waiting until
                // it is active lets the clicks and keys reach it.
                dlg.show();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
                TextLayer* box = newBoxInPlace(dlg, tool.addText);
                EXPECT_NE(box, nullptr);
                if (!box)
                    return 2;
                // Ctrl+A selects anything already in the memo, so the typed text replaces it.
                QTest::keyClick(box->editor(), Qt::Key_A, Qt::ControlModifier);
                test::typeText(box->editor(), typed);
                pressEscape(box->editor());
                EXPECT_TRUE(dlg.isVisible());
                // A result of 0 means the dialog has not been closed yet.
                EXPECT_EQ(dlg.result(), 0);
                EXPECT_FALSE(box->editing());
                EXPECT_FALSE(box->editor()->isVisible());
                // After Escape the box holds the typed text as a single line.
                EXPECT_EQ(box->lines, std::vector<std::string>{typed.toStdString()});
                if (twice) {
                    // The second Escape goes to the dialog and closes it as Cancel.
                    pressEscape(&dlg);
                    EXPECT_FALSE(dlg.isVisible());
                } else {
                    QWidget* ok = dlg.findChild<QWidget*>("btnOk");
                    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                }
                result = dlg.result();
                return result;
            });
            QTest::mouseClick(button(e, tool.button), Qt::LeftButton);
            ASSERT_EQ(answer.shown(), 1);
            const auto made = tool.made(e.window->model());
            if (twice) {
                EXPECT_EQ(result, 2);
                // Cancel leaves nothing in the model.
                EXPECT_FALSE(made.has_value());
            } else {
                EXPECT_EQ(result, 1);
                ASSERT_TRUE(made.has_value());
                // An empty list means the tool's text is not read back, so only the fact that
                // something was made is checked.
                if (!made->empty()) {
                    EXPECT_EQ(*made, std::vector<std::string>{typed.toStdString()});
                }
            }
        }
    }
}

// The ending's length field holds whole seconds from 1 to 100: an ending
// whose length it cannot show keeps that length through 확인 unless the
// user changes the field, and the project file keeps it too.
TEST(ToolCommands, AnEndingKeepsALengthTheFieldCannotShow)
{
    // Lengths are in the cut's units; the case labels read 75'000'000 as 7.5 s, which makes one
    // second 10'000'000 of them.
    struct Case {
        const char* what;
        int64_t length;  // the ending cut's, before
        int shown;       // what the field shows
        int upKeys;      // presses of the up arrow in the field
        int64_t kept;
    } cases[] = {
        {"7.5 s, unchanged", 75'000'000, 7, 0, 75'000'000},
        {"7.5 s, one up", 75'000'000, 7, 1, 8 * kSecond},
        {"0.5 s, unchanged", 5'000'000, 1, 0, 5'000'000},
        {"150 s, unchanged", 150 * kSecond, 100, 0, 150 * kSecond},
        {"12 s, one up", 12 * kSecond, 12, 1, 13 * kSecond},
    };
    // Traced: 7.5 s shows 7 and keeps 75'000'000, while one Up makes 8 and stores 8 * kSecond. 0.5
    // s shows the minimum of 1, and 150 s shows the maximum of 100; both keep their length while
    // untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        e.window->show();
        chooseSettings(e, 320, 240);
        fillBasket(e, 1);
        auto cut = std::make_unique<CutInfo>();
        cut->kind = CutKind::Ending;
        cut->end = c.length;
        // A black 320 x 240 background and one entry give the dialog a complete ending to load.
        cut->picture = Bitmap32(320, 240, 0xFF000000);
        auto entry = std::make_unique<EndingObj>();
        entry->title = "감독";
        entry->content = "홍길동";
        cut->AddEnding(std::move(entry));
        CutInfo* ending = cut.get();
        // Appended after cut a, so the ending sits at index 1.
        e.window->model().basket.Append(std::move(cut));
        ScopedModalAnswer answer([&](QDialog& d) {
            auto& dlg = dynamic_cast<DlgMakeEnding&>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            EXPECT_EQ(dlg.edtDur()->value(), c.shown);
            if (c.upKeys > 0) {
                // A click near the field's left edge gives it focus, so the Up keys reach it.
                QTest::mouseClick(dlg.edtDur(), Qt::LeftButton, {}, QPoint(5, dlg.edtDur()->height() / 2));
                for (int i = 0; i < c.upKeys; ++i)
                    QTest::keyClick(dlg.edtDur(), Qt::Key_Up);
            }
            QWidget* ok = dlg.findChild<QWidget*>("btnOk");
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            return dlg.result();
        });
        QTest::mouseClick(button(e, "btnEnding"), Qt::LeftButton);
        ASSERT_EQ(answer.shown(), 1);
        ASSERT_EQ(e.window->model().basket.count(), 2);
        // The existing cut is edited in place.
        EXPECT_EQ(e.window->model().basket.at(1), ending);
        EXPECT_EQ(ending->start, 0);
        EXPECT_EQ(ending->end, c.kept);

        // Saved and read again.
        const QString path = e.folders.path() + "/ending.vprj";
        QString error;
        ASSERT_TRUE(WriteProjectFile(path, e.window->model(), &error)) << error.toStdString();
        EditModel back;
        ASSERT_TRUE(ReadProjectFile(path, back, &error)) << error.toStdString();
        ASSERT_EQ(back.basket.count(), 2);
        // Compared as end minus start, so what counts is the length, whatever start is read back.
        EXPECT_EQ(back.basket.at(1)->end - back.basket.at(1)->start, c.kept);
    }
}
