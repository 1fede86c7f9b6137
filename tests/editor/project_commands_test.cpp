// The project save and open commands with their dialogs and questions:
// refusals, replacing a file only after a question, a damaged file refused
// with the edit left as it was, and an opened edit taking the old one's place.
#include "editor/project_commands.h"

#include "editor/ui/message_box.h"
#include "editor/ui/modal.h"
#include "editor/model/edit_model.h"
#include "editor/model/project_file.h"
#include "engine/objects/obj_balloon.h"
#include "engine/objects/obj_text.h"
#include "platform/bmp.h"
#include "platform/stream.h"
#include "shell_support.h"
#include "tools/project/sample_project.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

TEST(ProjectCommands, SavingAnEmptyBasketIsRefused)
{
    EditModel m;
    ScopedMessageCatcher messages;
    ScopedFileDialogAnswer dialogs;
    // The empty basket is checked before any dialog opens, so the refusal comes with one error
    // message and no file dialog request at all.
    EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Refused);
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests().front().text,
              QStringLiteral("먼저, 편집할 동영상을 선택하고 잘라\r\n\r\n편집 바구니에 넣은 후 편집하십시오."));
    EXPECT_EQ(messages.requests().front().kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST(ProjectCommands, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    // The name is typed without the extension; the command is expected to add ".vprj" and to leave
    // no file under the bare name, as checked after the first save.
    const QString typed = dir.filePath("movie");
    const QString path = typed + ".vprj";  // the name the open dialog shows
    EditModel m;
    sample::fillEdit(m, 2, 1, 8, 6);
    {
        ScopedFileDialogAnswer dialogs({{typed}});
        ScopedMessageCatcher messages;
        // A first save to a name not yet in use asks no question, so the dialog request is the
        // only thing recorded and no message is expected.
        EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Done);
        ASSERT_EQ(dialogs.requests().size(), 1u);
        const FileDialogRequest& r = dialogs.requests().front();
        EXPECT_EQ(r.title, QStringLiteral("프로젝트 파일저장"));
        EXPECT_EQ(r.filter, QStringLiteral("LB Video Editor Projet Files|*.vprj"));
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::SaveFile);
        EXPECT_TRUE(messages.requests().isEmpty());
    }
    const QByteArray first = fileBytes(path);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(QFile::exists(typed));

    // Changing the edit makes the next save produce different bytes, so comparing with the first
    // save shows whether the file was really replaced.
    m.musicFiles.clear();
    {
        ScopedFileDialogAnswer dialogs({{typed}});
        // Answering No to the replace question ends the command as Cancelled; the question names
        // the full path with the added extension, and the file keeps its first bytes.
        ScopedMessageCatcher no(QMessageBox::No);
        EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Cancelled);
        ASSERT_EQ(no.requests().size(), 1);
        EXPECT_EQ(no.requests().front().kind, MessageKind::Question);
        EXPECT_TRUE(no.requests().front().text.contains(path));
    }
    EXPECT_EQ(fileBytes(path), first);
    {
        ScopedFileDialogAnswer dialogs({{typed}});
        // Yes to the same question lets the save go through and overwrite the file.
        ScopedMessageCatcher yes(QMessageBox::Yes);
        EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Done);
    }
    EXPECT_NE(fileBytes(path), first);

    // Cancelling the dialog writes nothing.
    ScopedFileDialogAnswer cancel;
    EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Cancelled);
}

// More paths than the question can name: ten are named and the rest
// counted, and the details list them all.  Saved anyway, the command says
// that the file is not whole.
TEST(ProjectCommands, ManyPathsTheFileCannotHoldAreCountedAndListed)
{
    QTemporaryDir dir;
    EditModel m;
    sample::fillEdit(m, 1, 0, 4, 4);
    // Twelve paths with a character the project file cannot hold; the question names only the
    // first ten, so 10 and 11 are left to the count.
    for (int i = 0; i < 12; ++i) m.videoPaths.push_back("/Vidéos/" + std::to_string(i) + ".avi");
    ScopedFileDialogAnswer dialogs({{dir.filePath("edit")}});
    ScopedMessageCatcher yes(QMessageBox::Yes);
    // Answering Yes saves the file anyway, and the result is SavedLossy rather than Done.
    EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::SavedLossy);
    ASSERT_EQ(yes.requests().size(), 1);
    const MessageRequest& r = yes.requests()[0];
    for (int i = 0; i < 12; ++i) {
        const QString p = QStringLiteral("/Vidéos/%1.avi").arg(i);
        // Each named path is followed by a line break in the question, so indexes 0 to 9 must
        // appear with it and 10 and 11 must not; the details, split on plain newlines, hold all
        // twelve as whole lines.
        EXPECT_EQ(r.text.contains(p + "\r\n"), i < 10) << i;
        EXPECT_TRUE(r.details.split('\n').contains(p)) << i;
    }
    // Twelve paths minus the ten named leave 2, the count shown on its own line.
    EXPECT_TRUE(r.text.contains(QStringLiteral("\r\n(그 밖에 2개)\r\n"))) << r.text.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("edit.vprj")));
}

// Paths and texts the file cannot hold are asked about in one question: the
// paths first, then each text with its place, the piece of it around the
// first character that would be lost and those characters; the details give
// the texts whole.
TEST(ProjectCommands, PathsAndTextsTheFileCannotHoldAreAskedAboutTogether)
{
    QTemporaryDir dir;
    EditModel m;
    sample::fillEdit(m, 1, 1, 4, 4);  // the cover, then a video cut with a subtitle and a balloon
    m.musicFiles.push_back("/m/música.mp3");
    // Index 1 is the video cut after the cover, named "2번째 컷" (the 2nd cut) in the question: cuts
    // are counted from 1 there, and the subtitle at index 0 is "자막 1".
    auto& subtitle = dynamic_cast<TextFrameObj&>(*m.basket.at(1)->objects.texts().at(0));
    // The é comes far into a long line, so the question shows only a piece starting with "..." a
    // few words before it and running to the end of the text.
    subtitle.text = "한 줄 자막입니다. 이 줄은 아주 길어서 물음표가 될 글자 é 가 서른 글자 뒤에 옵니다.";
    auto& balloon = dynamic_cast<BalloonFrameObj&>(*m.basket.at(1)->objects.balloons().at(0));
    // Three lines; the question shows only the line holding ï between "..." marks, while the
    // details join all the lines with " / ".
    balloon.SetText("첫 줄\r\nnaïve\r\n끝 줄");
    ScopedFileDialogAnswer dialogs({{dir.filePath("edit")}});
    ScopedMessageCatcher yes(QMessageBox::Yes);
    EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::SavedLossy);
    ASSERT_EQ(yes.requests().size(), 1);
    const MessageRequest& r = yes.requests()[0];
    // The paths block comes first, then the texts block, each with its own explanation, and one
    // closing question for both.
    EXPECT_EQ(r.text,
              QStringLiteral("다음 파일의 경로에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n"
                             "/m/música.mp3\r\n\r\n"
                             "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열 때 이 파일들을 찾을 수 "
                             "없습니다.\r\n\r\n"
                             "다음 글에는 프로젝트 파일에 저장할 수 없는 글자가 있습니다.\r\n\r\n"
                             "2번째 컷, 자막 1: \"...물음표가 될 글자 é 가 서른 글자 뒤에 옵니다.\" (é)\r\n"
                             "2번째 컷, 말풍선 1: \"...naïve...\" (ï)\r\n\r\n"
                             "그대로 저장하면 이 글자들은 \"?\"로 바뀌어, 프로젝트를 다시 열면 글이 달라집니다.\r\n\r\n"
                             "그래도 저장하시겠습니까?"));
    // No is the default button, so pressing Enter on this question does not save a file that would
    // lose characters.
    EXPECT_EQ(r.defaultButton, QMessageBox::No);
    EXPECT_EQ(r.details, QStringLiteral("/m/música.mp3\n"
                                        "2번째 컷, 자막 1: \"한 줄 자막입니다. 이 줄은 아주 길어서 물음표가 될 글자 é "
                                        "가 서른 글자 뒤에 옵니다.\" (é)\n"
                                        "2번째 컷, 말풍선 1: \"첫 줄 / naïve / 끝 줄\" (ï)"));
    EXPECT_TRUE(QFile::exists(dir.filePath("edit.vprj")));
}

TEST(ProjectCommands, AFailedSaveSaysSo)
{
    QTemporaryDir dir;
    EditModel m;
    sample::fillEdit(m, 1, 0, 4, 4);
    // The folder does not exist, so the write fails; the command reports Failed with one error
    // message rather than a question.
    ScopedFileDialogAnswer dialogs({{dir.filePath("no/such/folder/edit.vprj")}});
    ScopedMessageCatcher messages;
    EXPECT_EQ(actPrjSaveExecute(nullptr, m), ProjectCommandResult::Failed);
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests().front().kind, MessageKind::Error);
    EXPECT_TRUE(messages.requests().front().text.startsWith(QStringLiteral("프로젝트 파일을 저장하지 못했습니다.")));
}

TEST(ProjectCommands, OpenReplacesTheEditOnlyWhenTheWholeFileReads)
{
    QTemporaryDir dir;
    EditModel stored;
    sample::fillEdit(stored, 3, 1, 8, 6);
    const QString good = dir.filePath("good.vprj");
    // Writes the stored edit directly, without the command, to have a good file to open.
    ASSERT_TRUE(WriteProjectFile(good, stored));
    const QString damaged = dir.filePath("damaged.vprj");
    {
        QByteArray bytes = fileBytes(good);
        // Cutting the last five bytes leaves a file that begins well but cannot be read to its
        // end.
        bytes.truncate(bytes.size() - 5);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    EditModel m;
    // Keeping this cut's pointer lets the test show later that the very same cut object survived a
    // failed open.
    m.basket.InsertCut("/shown.avi", nullptr, 0, 10'000'000);
    m.videoPaths = {"/shown.avi"};
    // A view setting that opening a project is expected to keep, checked after the good file is
    // opened.
    m.basket.visiblePanels = 7;
    const CutInfo* shownCut = m.basket.at(0);
    int replaced = 0;

    // A damaged file: refused with the part named; nothing changes.
    {
        ScopedFileDialogAnswer dialogs({{damaged}});
        // No answers the question about saving the current edit first, so the command goes
        // straight to the open dialog.
        ScopedMessageCatcher messages(QMessageBox::No);  // do not save first
        EXPECT_EQ(actPrjOpenExecute(nullptr, m, [&] { ++replaced; }), ProjectCommandResult::Failed);
        // Two messages: the save-first question, then the error about the damaged file.
        ASSERT_EQ(messages.requests().size(), 2);
        EXPECT_EQ(messages.requests()[0].text,
                  QStringLiteral("프로젝트(PRJ) 파일을 열면 작업 중인 내용이 삭제됩니다.\r\n\r\n"
                                 "현재 작업 중인 내용을 저장하시겠습니까?"));
        EXPECT_EQ(messages.requests()[1].kind, MessageKind::Error);
        // The error is expected to name the part that could not be read, here the volume ("음량").
        EXPECT_TRUE(messages.requests()[1].text.contains(QStringLiteral("음량")))
            << messages.requests()[1].text.toStdString();
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests().front().title, QStringLiteral("프로젝트 파일열기"));
    }
    // The replace callback runs only when the opened edit takes over, so it has not run after the
    // failed open.
    EXPECT_EQ(replaced, 0);
    ASSERT_EQ(m.basket.count(), 1);
    EXPECT_EQ(m.basket.at(0), shownCut);
    EXPECT_EQ(m.videoPaths, std::vector<std::string>{"/shown.avi"});

    // A good file takes the edit's place.
    {
        ScopedFileDialogAnswer dialogs({{good}});
        ScopedMessageCatcher messages(QMessageBox::No);
        EXPECT_EQ(actPrjOpenExecute(nullptr, m, [&] { ++replaced; }), ProjectCommandResult::Done);
    }
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(m.basket.count(), stored.basket.count());
    // After the open the selection is cleared to -1 and the panels start at the first cut, while
    // visiblePanels keeps the 7 set before.
    EXPECT_EQ(m.basket.selected, -1);
    EXPECT_EQ(m.basket.firstShown, 0);
    EXPECT_EQ(m.basket.visiblePanels, 7);
    EXPECT_EQ(m.videoPaths, stored.videoPaths);
    EXPECT_TRUE(m.settings.chosen);
    // The stored edit's logo has three items; the same count after a second open shows the logo
    // list is replaced rather than added to.
    EXPECT_EQ(m.logo.items.size(), 3u);

    // Opening it a second time does not double the logo.
    {
        ScopedFileDialogAnswer dialogs({{good}});
        ScopedMessageCatcher messages(QMessageBox::No);
        // The callback argument can be left out.
        EXPECT_EQ(actPrjOpenExecute(nullptr, m), ProjectCommandResult::Done);
    }
    EXPECT_EQ(m.logo.items.size(), 3u);
}

TEST(ProjectCommands, ABorderThatCannotBeReadIsLeftOutAndTheUserTold)
{
    QTemporaryDir dir;
    EditModel stored;
    sample::fillEdit(stored, 2, 1, 8, 6);
    // The stored edit must have a border, or there would be nothing to damage.
    ASSERT_FALSE(stored.border.empty());
    MemoryStream picture;
    // Writes the border alone, to have its exact bytes to look for inside the whole saved project.
    writeBitmapStream(picture, stored.border);
    QByteArray bytes;
    {
        MemoryStream whole;
        SaveProject(whole, stored);
        bytes = QByteArray(reinterpret_cast<const char*>(whole.data().data()), qsizetype(whole.data().size()));
    }
    // The border's bit count made one no bitmap has (2).
    const QByteArray image(reinterpret_cast<const char*>(picture.data().data()), qsizetype(picture.data().size()));
    // Finds where the border picture's bytes begin within the project; the offset of 28 is counted
    // from there, so the change lands inside the border picture and nowhere else.
    const qsizetype at = bytes.lastIndexOf(image);
    // Greater than zero also requires that the picture was found, since lastIndexOf gives -1 when
    // it is missing.
    ASSERT_GT(at, 0);
    bytes[at + 28] = 2;
    const QString path = dir.filePath("border.vprj");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    EditModel m;
    ScopedFileDialogAnswer dialogs({{path}});
    ScopedMessageCatcher messages;
    // A border that cannot be read does not fail the open: the result is Done, with one
    // Information message instead of an error.
    EXPECT_EQ(actPrjOpenExecute(nullptr, m), ProjectCommandResult::Done);
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.requests()[0].text,
              QStringLiteral("프로젝트 파일에 저장된 테두리 그림이 손상되어 읽을 수 없습니다.\r\n\r\n"
                             "테두리를 뺀 나머지 내용을 열었습니다. 테두리가 필요하면 다시 넣어 주십시오."));
    // The rest of the edit is whole.
    EXPECT_TRUE(m.border.empty());
    // Everything apart from the border matches the stored edit: cuts, paths, music, logo and both
    // volumes.
    EXPECT_EQ(m.basket.count(), stored.basket.count());
    EXPECT_EQ(m.videoPaths, stored.videoPaths);
    EXPECT_EQ(m.musicFiles, stored.musicFiles);
    EXPECT_EQ(m.logo.items.size(), stored.logo.items.size());
    EXPECT_FLOAT_EQ(m.musicVolume, stored.musicVolume);
    EXPECT_FLOAT_EQ(m.clipVolume, stored.clipVolume);
}

TEST(ProjectCommands, YesBeforeOpeningSavesFirstAndGoesOnAfterACancelledSave)
{
    QTemporaryDir dir;
    EditModel m;
    sample::fillEdit(m, 1, 0, 4, 4);
    const int before = m.basket.count();
    // Yes to saving, then the save dialog cancelled, then the open dialog
    // cancelled too.
    ScopedFileDialogAnswer dialogs({{}, {}});
    ScopedMessageCatcher yes(QMessageBox::Yes);
    // A cancelled save does not stop the command: it goes on to the open dialog, and only that
    // second cancel ends it as Cancelled with the basket unchanged.
    EXPECT_EQ(actPrjOpenExecute(nullptr, m), ProjectCommandResult::Cancelled);
    // The two empty answers are used in order: the first by the save dialog, the second by the
    // open dialog.
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[0].mode, FileDialogRequest::Mode::SaveFile);
    EXPECT_EQ(dialogs.requests()[1].mode, FileDialogRequest::Mode::OpenFile);
    EXPECT_EQ(m.basket.count(), before);
}

TEST(ProjectCommands, AnEmptyBasketOpensWithoutAQuestion)
{
    EditModel m;
    ScopedFileDialogAnswer dialogs;
    ScopedMessageCatcher messages;
    // An empty basket has nothing to lose, so no save-first question is asked; the one open dialog
    // is cancelled because no answer was given.
    EXPECT_EQ(actPrjOpenExecute(nullptr, m), ProjectCommandResult::Cancelled);
    EXPECT_TRUE(messages.requests().isEmpty());
    EXPECT_EQ(dialogs.requests().size(), 1u);
}
