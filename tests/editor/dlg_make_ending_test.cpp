// The ending dialog: entries added, changed and deleted with their checks,
// fonts and list rows, the dialog working on copies, the background colour
// and picture, the view scale, and the scrolling preview paced by the tick
// count (also across its wrap).
#include "editor/dlg_make_ending.h"

#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "tests/editor/dialog_answers.h"
#include "engine/ending_roll.h"
#include "engine/util_common.h"
#include "platform/stream.h"
#include "platform/textrenderer.h"
#include "tools/content/content_writer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace zib;

namespace {

class EndingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<DlgMakeEnding>();
        // The lambda captures this, so every read of the tick source returns the current value of
        // ticks, and a test moves time on just by changing that field.
        dlg->setTickSource([this] { return ticks; });
        // The 640 x 480 frame sets the roll's width (640 in the entry test) and the size the fit
        // scale is taken from.
        dlg->SetFrameSize(640, 480);
    }
    void click(const char* name)
    {
        // An ASSERT inside a void helper ends only this helper, so a missing button is recorded as
        // a failure and the calling test then goes on.
        auto* b = dlg->findChild<ImageButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // Emitting clicked directly skips mouse handling, so it works whether or not the dialog is
        // shown or the button lies under the pointer.
        emit b->clicked();
    }
    // Fills the subject line and the content memo without pressing a button, so the same helper
    // serves Add and Edit.
    void type(const QString& title, const QString& content)
    {
        dlg->findChild<QLineEdit*>("edtSubject")->setText(title);
        dlg->findChild<QPlainTextEdit*>("memoContent")->setPlainText(content);
    }
    void add(const QString& title, const QString& content)
    {
        type(title, content);
        click("btnAdd");
    }
    QTreeWidget* list() { return dlg->findChild<QTreeWidget*>("lvEndings"); }
    // isHidden rather than isVisible, because the fixture's dialog is never shown and isVisible
    // would be false for every child of an unshown window.
    bool tipShown() { return !dlg->findChild<QWidget*>("pnlTip")->isHidden(); }
    // Gives -1 when no row is selected; otherwise the row of the first selected item.
    int selectedRow()
    {
        const auto rows = list()->selectedItems();
        return rows.isEmpty() ? -1 : list()->indexOfTopLevelItem(rows.front());
    }

    // Milliseconds as a 32-bit unsigned count, so adding past 0xFFFFFFFF wraps to small values as
    // the preview test needs; 1000 is only a start value.
    uint32_t ticks = 1000;
    std::unique_ptr<DlgMakeEnding> dlg;
    // Catches message box requests instead of showing them; requests() lists them in the order
    // they were raised.
    ScopedMessageCatcher messages;
    // Gives canned replies to the font, colour and file dialogs the buttons open, and records what
    // each dialog was shown with.
    dialogtest::DialogAnswers answers;
};

// The background is copied and the roll is taken by value, so placing the roll for time t of total
// T never touches the dialog's own state; the result is the frame the preview should show at t.
Bitmap32 expectedFrame(const Bitmap32& background, EndingRoll roll, int64_t t, int64_t T)
{
    Bitmap32 frame = background;
    PlaceEndingRoll(frame, roll, t, T);
    return frame;
}

}  // namespace

TEST_F(EndingDialogTest, StartsWithItsDefaults)
{
    // A dialog of its own rather than the fixture's, so no SetFrameSize call has run and the 480 x
    // 360 default frame is seen.
    DlgMakeEnding fresh;
    EXPECT_EQ(fresh.background(), Bitmap32(480, 360));
    EXPECT_EQ(fresh.view()->bitmap(), Bitmap32(480, 360));
    EXPECT_EQ(fresh.selectedIndex(), -1);
    EXPECT_EQ(fresh.edtDur()->value(), 10);
    EXPECT_EQ(fresh.edtDur()->minimum(), 1);
    EXPECT_EQ(fresh.edtDur()->maximum(), 100);
    EXPECT_EQ(fresh.timer()->interval(), 25);
    EXPECT_EQ(fresh.subjectFont(), (FontChoice{"굴림", 12, 0x00FFFF, false, false}));
    EXPECT_EQ(fresh.contentFont(), (FontChoice{"굴림", 12, 0xFFFFFF, false, false}));
    EXPECT_EQ(fresh.view()->size(), QSize(452, 329));
    EXPECT_FALSE(fresh.findChild<QWidget*>("pnlTip")->isHidden());
}

TEST_F(EndingDialogTest, EntriesAreCheckedAndKeepTheirLeadingBlanks)
{
    // A title made only of blanks counts as empty: one message, and no entry is added.
    add(QStringLiteral("   "), QStringLiteral("내용"));
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].text, QStringLiteral("제목을 입력 하세요"));
    // A content of spaces, a newline and a tab is also empty, giving the second message; the list
    // stays empty and the tip panel stays up.
    add(QStringLiteral("제목"), QStringLiteral(" \n\t"));
    ASSERT_EQ(messages.requests().size(), 2);
    EXPECT_EQ(messages.requests()[1].text, QStringLiteral("내용을 입력 하세요"));
    EXPECT_TRUE(dlg->entries().empty());
    EXPECT_TRUE(tipShown());

    // Trailing blanks of the title and trailing empty lines of the content are dropped, leading
    // blanks are kept, and each newline is stored as CR LF, as the next checks show.
    add(QStringLiteral("  감독  "), QStringLiteral("홍길동\n김철수\n이영희\n\n"));
    ASSERT_EQ(dlg->entries().size(), 1u);
    const EndingObj& e = *dlg->entries()[0];
    EXPECT_EQ(e.title, "  감독");
    EXPECT_EQ(e.content, "홍길동\r\n김철수\r\n이영희");
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("  감독"));
    // The second column shows only the first content line followed by "...".
    EXPECT_EQ(list()->topLevelItem(0)->text(1), QStringLiteral("홍길동..."));
    EXPECT_EQ(dlg->selectedIndex(), 0);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(e.titleFont.name, "굴림");
    // The 12 chosen for the title font is stored as -16, which matches 12 x 96 / 72 = 16 pixels
    // given as a negative height.
    EXPECT_EQ(e.titleFont.height, -16);
    EXPECT_EQ(e.titleFont.color, 0x00FFFFu);
    EXPECT_EQ(e.contentFont.color, 0xFFFFFFu);

    // All three lines are in the roll, which shows at the top of the frame.
    const int title = TextRenderer::measure(e.title, e.titleFont.toLogFont()).height();
    const int content = TextRenderer::measure(e.content, e.contentFont.toLogFont()).height();
    const int line = TextRenderer::measure("홍길동", e.contentFont.toLogFont()).height();
    // The three lines measured together are exactly three single lines high, so the dropped
    // trailing empty lines add no height.
    EXPECT_EQ(content, 3 * line);
    // The roll stacks the title, a fixed spacing, the content and a second fixed spacing.
    EXPECT_EQ(dlg->roll().height(), title + kEndingTitleSpacing + content + kEndingContentSpacing);
    EXPECT_EQ(dlg->roll().width(), 640);
    Bitmap32 shown = dlg->background();
    EndingRoll roll = dlg->roll();
    // Drawing the roll at offset 0 puts its top at the frame's top: the still picture the view
    // shows while no preview runs.
    roll.draw(shown, 0);
    EXPECT_EQ(dlg->view()->bitmap(), shown);
    // Guards against a roll that draws nothing, which would make the previous check pass
    // trivially.
    EXPECT_NE(dlg->view()->bitmap(), dlg->background());
}

TEST_F(EndingDialogTest, FontsGoToTheNextEntryAndSelectingARowLoadsIt)
{
    FontChoice big{"돋움", 20, 0x0000FF, true, false};
    // The next font dialog returns big; the check below shows it was opened with the default title
    // font.
    answers.answerFont(big);
    click("btnSubjectFont");
    EXPECT_EQ(answers.titles.back(), QStringLiteral("Font"));
    EXPECT_EQ(answers.fontsShown.back(), (FontChoice{"굴림", 12, 0x00FFFF, false, false}));
    add(QStringLiteral("출연"), QStringLiteral("아빠"));
    // A second choice made after the first entry was added: it goes only to the next entry, so
    // entry 0 keeps big.
    answers.answerFont(FontChoice{"굴림", 9, 0x00FF00, false, true});
    click("btnSubjectFont");
    add(QStringLiteral("촬영"), QStringLiteral("엄마"));
    EXPECT_EQ(fontChoiceOf(dlg->entries()[0]->titleFont), big);

    // Selecting a row loads that entry's texts and fonts into the fields, so subjectFont goes back
    // from the later choice to big.
    list()->setCurrentItem(list()->topLevelItem(0));
    EXPECT_EQ(dlg->selectedIndex(), 0);
    EXPECT_EQ(dlg->findChild<QLineEdit*>("edtSubject")->text(), QStringLiteral("출연"));
    EXPECT_EQ(dlg->findChild<QPlainTextEdit*>("memoContent")->toPlainText(), QStringLiteral("아빠"));
    EXPECT_EQ(dlg->subjectFont(), big);

    // A change goes to the selected entry, with the fonts now chosen.
    type(QStringLiteral("출연진"), QStringLiteral("아빠\n엄마"));
    // Edit rewrites the selected entry in place; the count stays at 2, and the row's text is
    // refreshed with the same trimming and "..." rules as Add.
    click("btnEdit");
    EXPECT_EQ(dlg->entries()[0]->title, "출연진");
    EXPECT_EQ(dlg->entries()[0]->content, "아빠\r\n엄마");
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("출연진"));
    EXPECT_EQ(list()->topLevelItem(0)->text(1), QStringLiteral("아빠..."));
    EXPECT_EQ(dlg->entries().size(), 2u);
}

TEST_F(EndingDialogTest, DeletingSelectsTheNewLastRowOrNone)
{
    // A fresh dialog has no selection (index -1), so Delete and Edit are no-ops here.
    click("btnDelete");  // nothing selected: nothing happens
    click("btnEdit");
    for (const char* t : {"하나", "둘", "셋"})
        add(QString::fromUtf8(t), QStringLiteral("내용"));
    // Add selects the row it appends, so after three adds the selection is index 2.
    ASSERT_EQ(dlg->selectedIndex(), 2);
    click("btnDelete");
    EXPECT_EQ(dlg->entries().size(), 2u);
    EXPECT_EQ(dlg->selectedIndex(), 1);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(list()->topLevelItem(1)->text(0), QStringLiteral("둘"));

    // Deleting row 0 of two leaves one row, which is both the new last row and row 0.
    list()->setCurrentItem(list()->topLevelItem(0));
    click("btnDelete");
    EXPECT_EQ(dlg->selectedIndex(), 0);
    EXPECT_EQ(dlg->entries()[0]->title, "둘");
    click("btnDelete");
    EXPECT_TRUE(dlg->entries().empty());
    EXPECT_EQ(dlg->selectedIndex(), -1);
    EXPECT_TRUE(tipShown());
    // With no entries left, the roll is empty and the view falls back to the bare background.
    EXPECT_TRUE(dlg->roll().empty());
    EXPECT_EQ(dlg->view()->bitmap(), dlg->background());
}

TEST_F(EndingDialogTest, WorksOnCopiesUntilTheEntriesAreStored)
{
    std::vector<EndingObjPtr> cut;
    auto e = std::make_unique<EndingObj>();
    e->title = "감독";
    e->content = "나\r\n너";
    e->titleFont.color = 0x123456;
    cut.push_back(std::move(e));

    // The dialog loads copies of the entries and selects the first row, which fills the fields and
    // builds the roll at once.
    dlg->LoadEntries(cut);
    EXPECT_EQ(dlg->selectedIndex(), 0);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(list()->topLevelItem(0)->text(1), QStringLiteral("나..."));
    EXPECT_FALSE(dlg->roll().empty());
    type(QStringLiteral("바뀐 제목"), QStringLiteral("내용"));
    click("btnEdit");
    add(QStringLiteral("추가"), QStringLiteral("내용"));
    // Cancel only sets the result; the caller's vector is untouched until StoreEntries.
    click("btnCancel");
    EXPECT_EQ(dlg->result(), DlgMakeEnding::ResultCancel);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->title, "감독");

    // StoreEntries replaces the vector's contents with the dialog's entries even after Cancel, so
    // the caller decides by the result whether to store.
    dlg->StoreEntries(cut);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0]->title, "바뀐 제목");
    EXPECT_EQ(cut[1]->title, "추가");
    // The stored entries are fresh objects, not the dialog's own, so later changes in the dialog
    // do not reach the caller's entries.
    EXPECT_NE(cut[0].get(), dlg->entries()[0].get());
}

// Entries read from a file show in the list, the title and 내용 as Windows
// shows their bytes, and the preview draws them so: A2 E8 as the postal
// mark, a pair the page leaves undefined as one '?' with the syllable after
// it whole.  Stored without a change, they write back the bytes they were
// read from.
TEST_F(EndingDialogTest, EntriesReadFromAFileShowAsTheirCodePageShowsThem)
{
    const std::string title = "\xBE\xD5\xA2\xE8\xB5\xDA";                   // 앞㉾뒤
    const std::string content = "\xC9\xA1\xB0\xA1\r\n\xBE\xD5\xA2\xE8\xB5\xDA";  // ?가, 앞㉾뒤
    // Built in the layout LoadFromStream reads: for the title and then the content a 32-bit length
    // and that many bytes, followed by two fonts.
    MemoryStream record;
    for (const std::string* text : {&title, &content}) {
        record.writeI32(int32_t(text->size()));
        record.write(text->data(), text->size());
    }
    Font f;
    f.name = "굴림";
    f.height = 20;
    WriteStreamFont(record, f);
    WriteStreamFont(record, f);
    record.seek(0);
    std::vector<EndingObjPtr> cut;
    cut.push_back(std::make_unique<EndingObj>());
    cut[0]->LoadFromStream(record);
    // A copy whose texts are the Unicode strings the dialog should display; the reference roll
    // below is built from it.
    auto shown = std::make_unique<EndingObj>();
    shown->Assign(*cut[0]);
    shown->title = "앞㉾뒤";
    shown->content = "?가\r\n앞㉾뒤";

    dlg->LoadEntries(cut);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("앞㉾뒤"));
    EXPECT_EQ(list()->topLevelItem(0)->text(1), QStringLiteral("?가..."));
    // A real mouse click at the row's centre, so selection goes through the list's own mouse
    // handling rather than setCurrentItem.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->topLevelItem(0)).center());
    EXPECT_EQ(dlg->findChild<QLineEdit*>("edtSubject")->text(), QStringLiteral("앞㉾뒤"));
    EXPECT_EQ(dlg->findChild<QPlainTextEdit*>("memoContent")->toPlainText(), QStringLiteral("?가\n앞㉾뒤"));

    EndingRoll expected;
    std::vector<EndingObjPtr> asShown;
    asShown.push_back(std::move(shown));
    // The reference roll is laid out with the same 640 x 480 frame the fixture set.
    ASSERT_TRUE(MakeEndingRoll(expected, asShown, 640, 480));
    ASSERT_EQ(dlg->roll().height(), expected.height());
    EXPECT_TRUE(dlg->roll().picture(0, expected.height()) == expected.picture(0, expected.height()));

    dlg->StoreEntries(cut);
    MemoryStream back;
    cut.at(0)->SaveToStream(back);
    // Storing without an edit must reproduce the bytes that were read, not a re-encoding of the
    // displayed text.
    EXPECT_EQ(back.data(), record.data());
}

TEST_F(EndingDialogTest, ViewScaleFollowsTheFrameSizeAndTheZoomButtons)
{
    dlg->SetFrameSize(320, 240);
    // For 320 x 240 the view (452 x 329) would fit at min(452 / 320, 329 / 240) ≈ 1.37, but the
    // scale stays at 1.0, so fitting never enlarges.
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 1.0);
    EXPECT_EQ(dlg->findChild<QLabel*>("lblRes")->text(), QStringLiteral("320 x 240"));
    dlg->SetFrameSize(1280, 720);
    // 452 / 1280 = 0.353125 is below 329 / 720 ≈ 0.457, so the width decides the fit.
    EXPECT_DOUBLE_EQ(dlg->fitScale(), 0.353125);
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 0.353125);
    EXPECT_EQ(dlg->background().width(), 1280);
    EXPECT_EQ(dlg->view()->bitmap().height(), 720);

    // From 0.3, btnZoomInClick gives 0.2 and a second press keeps 0.2.
    dlg->view()->setScale(0.3);
    dlg->btnZoomInClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 0.2);
    dlg->btnZoomInClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 0.2);
    dlg->view()->setScale(1.9);
    // From 1.9, btnZoomOutClick gives 2.0.
    dlg->btnZoomOutClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 2.0);
    // A manual zoom lets scroll bars appear as needed; fitting turns the horizontal one off, since
    // the frame then fits the view.
    EXPECT_EQ(dlg->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    dlg->btnFitClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 0.353125);
    EXPECT_EQ(dlg->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    dlg->btnActualClick();
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), 1.0);
}

TEST_F(EndingDialogTest, BackgroundColourAndPicture)
{
    // The answer is laid out 0x00BBGGRR: the low byte 0x80 becomes red and 0x20 becomes blue, as
    // the expected colour shows.
    answers.answerColour(0x00204080);
    click("btnBkColor");
    EXPECT_EQ(dlg->background(), Bitmap32(640, 480, color32(0x80, 0x40, 0x20)));

    // A 100 x 100 picture covers the 640 x 480 frame at 6.4: 640 x 640 at
    // (0, -80), so the frame's middle row is the picture's middle.
    QTemporaryDir dir;
    // Top half red, bottom half blue, so the row where the colour changes shows where the
    // picture's middle landed.
    Bitmap32 half(100, 100, color32(255, 0, 0));
    half.fillRect(QRect(0, 50, 100, 50), color32(0, 0, 255));
    const QString png = dir.filePath("half.png"), broken = dir.filePath("broken.jpg");
    contentwriter::writeFile(png.toStdString(), contentwriter::encodePng(half));
    contentwriter::writeFile(broken.toStdString(), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
    answers.answerOpenFile(png);
    click("btnBkImage");
    EXPECT_EQ(answers.fileTitles().back(), QStringLiteral("배경사진"));
    const Bitmap32& bg = dlg->background();
    EXPECT_EQ(bg.pixel(0, 0), color32(255, 0, 0));
    // At scale 6.4 and offset -80, frame row 236 maps to picture row (236 + 80) / 6.4 ≈ 49.4 (red)
    // and row 244 to ≈ 50.6 (blue), on either side of the boundary at 50.
    EXPECT_EQ(bg.pixel(639, 236), color32(255, 0, 0));
    EXPECT_EQ(bg.pixel(0, 244), color32(0, 0, 255));
    EXPECT_EQ(bg.pixel(639, 479), color32(0, 0, 255));
    EXPECT_EQ(dlg->view()->bitmap(), bg);
    EXPECT_TRUE(messages.requests().empty());

    // bg is a reference to the dialog's background, so a copy is needed for a meaningful
    // comparison after the failed load.
    const Bitmap32 before = bg;
    answers.answerOpenFile(broken);
    click("btnBkImage");
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_TRUE(messages.requests()[0].text.contains(QStringLiteral("broken.jpg")));
    // A picture that cannot be decoded raises a message naming the file and leaves the background
    // as it was.
    EXPECT_EQ(dlg->background(), before);
}

TEST_F(EndingDialogTest, PreviewScrollsForItsLengthAcrossAWrapOfTheTickCount)
{
    add(QStringLiteral("감독"), QStringLiteral("홍길동"));
    const Bitmap32 atTop = dlg->view()->bitmap();
    // The default length of 10 in units of 10,000,000 per second; one tick of 1 ms is 10,000 of
    // these units.
    const int64_t T = 10 * 10'000'000LL;
    // The preview starts 3000 ms before the 32-bit count wraps.
    ticks = 0xFFFFFFFFu - 3000;  // wraps 3 s into the preview
    click("btnPreview");
    EXPECT_TRUE(dlg->previewing());
    EXPECT_TRUE(dlg->timer()->isActive());
    click("btnPreview");  // a second press does nothing
    // This wraps ticks around to 2000, yet the elapsed time is the full 5000 ms, so the difference
    // is taken modulo 2^32.
    ticks += 5000;
    EXPECT_EQ(dlg->previewElapsed(), 5 * 10'000'000LL);
    // The timer slot is called directly; the real timer's firing plays no part in these checks.
    dlg->TimerTimer();
    EXPECT_EQ(dlg->view()->bitmap(), expectedFrame(dlg->background(), dlg->roll(), 5 * 10'000'000LL, T));
    EXPECT_NE(dlg->view()->bitmap(), atTop);

    // Zooming to actual size during the preview; the check at the end shows the fit scale is
    // restored when the preview stops.
    dlg->btnActualClick();
    // 9999 ms in total: one short of the 10 s length, so the preview still runs.
    ticks += 4999;
    dlg->TimerTimer();
    EXPECT_TRUE(dlg->previewing());
    // At exactly 10,000 ms the preview ends: the timer stops and the roll is shown at the top
    // again.
    ticks += 1;
    dlg->TimerTimer();
    EXPECT_FALSE(dlg->previewing());
    EXPECT_FALSE(dlg->timer()->isActive());
    EXPECT_EQ(dlg->view()->bitmap(), atTop);
    EXPECT_DOUBLE_EQ(dlg->view()->scale(), dlg->fitScale());

    // Stop ends a running preview the same way.
    click("btnPreview");
    ticks += 2000;
    dlg->TimerTimer();
    click("btnStop");
    EXPECT_FALSE(dlg->previewing());
    EXPECT_EQ(dlg->view()->bitmap(), atTop);
}

// Credits far longer than the largest picture: loading them lays out the
// roll and draws only its top; the preview scrolls the whole of it by, its
// last entry (in red) included.
TEST_F(EndingDialogTest, PreviewOfLongCreditsShowsTheirLastEntry)
{
    std::vector<EndingObjPtr> cut;
    // 300 entries of three content lines each; only the last is coloured 0x0000FF, which is red in
    // the 0x00BBGGRR layout the colour test showed.
    for (int i = 0; i < 300; ++i) {
        auto e = std::make_unique<EndingObj>();
        e->title = "역할 " + std::to_string(i);
        e->content = "이름\r\nName\r\n이름 " + std::to_string(i);
        e->titleFont.height = e->contentFont.height = 16;
        e->titleFont.color = e->contentFont.color = i == 299 ? 0x0000FF : 0xFFFFFF;
        cut.push_back(std::move(e));
    }
    size_t bytes = 0;
    // Adds up every allocation TextRenderer makes while the entries are loaded; it is cleared
    // right after, so later drawing is not counted.
    TextRenderer::setAllocationWatcher([&](size_t n) { bytes += n; });
    dlg->LoadEntries(cut);
    TextRenderer::setAllocationWatcher({});
    const int RH = dlg->roll().height();
    // Each entry is 16 rows of title, 48 of content (three lines of 16) and 50 of spacing, 114 in
    // all; 300 x 114 = 34,200.
    ASSERT_EQ(RH, 300 * (16 + 15 + 48 + 35));
    // The top of the roll, two bands, rasterised once (a byte of coverage
    // and four of picture a pixel), not the whole roll.
    EXPECT_LE(bytes, size_t(2) * 5 * 640 * 2 * EndingRoll::kBandRows);

    // Counts strongly red pixels: red above 200 and green below 60.
    auto red = [](const Bitmap32& f) {
        int n = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                n += redOf(f.pixel(x, y)) > 200 && greenOf(f.pixel(x, y)) < 60;
        return n;
    };
    // The last entry begins about 34,000 rows down, so the top of the roll holds no red.
    EXPECT_EQ(red(dlg->view()->bitmap()), 0);
    // 100 s, the spin box's maximum.
    dlg->edtDur()->setValue(100);
    const int64_t T = 100 * 10'000'000LL;
    click("btnPreview");
    // The times at which the last entry lies in the middle of the frame,
    // and just before it comes in.
    const uint32_t start = ticks;
    // 240 - 57 puts the middle of the 114-row entry on the frame's middle row; 490 is below the
    // 480-row frame.
    for (const auto& [entryTop, shows] : {std::pair{240 - 57, true}, {480 + 10, false}}) {
        // y + RH - 114 = entryTop, y = trunc(480 - t / T x (480 + RH)).
        const int64_t t = int64_t((480.0 - (entryTop - RH + 114)) / (480.0 + RH) * double(T));
        // Dividing by 10,000 turns 100-ns units into millisecond ticks.
        ticks = start + uint32_t(t / 10'000);
        dlg->TimerTimer();
        // Both times lie before T, so the preview must still be running when the frame is checked.
        ASSERT_TRUE(dlg->previewing());
        EXPECT_EQ(red(dlg->view()->bitmap()) > 10, shows) << entryTop;
    }
}

