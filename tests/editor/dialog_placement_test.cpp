// The editor's dialogs and message boxes open over the window they belong to
// and within the screen's available area: a screen of 1366 x 768 whose task
// bar takes the bottom 40 pixels.  Each opens for real, through the editor's
// own command, from a click on its button.
#include "controls/window_placement.h"
#include "editor/dlg_make_ending.h"
#include "editor/dlg_save_video.h"
#include "editor/dlg_time_range.h"
#include "editor/frm_veditor.h"
#include "editor/objects/dlg_balloon_obj.h"
#include "editor/ui/modal.h"
#include "editor_window_support.h"
#include "tests/common/next_modal.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zib;
using namespace zib::test;

namespace {

const QRect kAvailable(0, 0, 1366, 728);

void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

template <class T = QWidget>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The editor window as the main window lies on that screen, maximised, with
// its output settings chosen and two cuts in the basket.
struct PlacedEditor {
    explicit PlacedEditor(av::FakeLibrary* library = nullptr) : e(library)
    {
        e.window->model().settings = {0, 1000, 320, 240, true};
        e.window->WriteSettingCombos();
        for (const char* file : {"/v/a.avi", "/v/b.avi"})
            e.window->model().basket.InsertCut(file, nullptr, 0, 10'000'000);
        e.window->basketStrip()->DrawCutPanels();
        // Frameless, as the main window that hosts it.
        e.window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        e.window->setGeometry(kAvailable);
        e.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e.window.get()));
    }
    // Where a window of this size opens over `owner`.
    static QPoint over(const QRect& window, const QRect& owner)
    {
        return placedTopLeft(window.size(), owner, kAvailable);
    }

    ScopedAvailableArea area{kAvailable};
    Editor e;
};

}  // namespace

// The balloon and ending dialogs, the tallest, open whole inside the area,
// centred on the editor.  The balloon dialog's span entry opens over the
// balloon dialog, the open-file dialog over the editor.
TEST(DialogPlacement, DialogsOpenOverTheirOwnerWithinTheAvailableArea)
{
    PlacedEditor p;
    FrmVEditor* editor = p.e.window.get();
    const QRect main = editor->frameGeometry();
    ASSERT_EQ(main, kAvailable);

    QRect balloon, span;
    onNextModal<DlgBalloonObj>([&](DlgBalloonObj& d) {
        balloon = d.frameGeometry();
        onNextModal<DlgTimeRange>([&](DlgTimeRange& t) {
            span = t.frameGeometry();
            QTest::keyClick(&t, Qt::Key_Escape);
        });
        click(child(&d, "btnCutHand"));
        click(child(&d, "spSkinXFormButton1"));
    });
    click(child(editor, "btnBalloon"));
    ASSERT_EQ(balloon.size(), QSize(488, 723));
    EXPECT_EQ(balloon.topLeft(), PlacedEditor::over(balloon, main));
    EXPECT_TRUE(kAvailable.contains(balloon));
    ASSERT_FALSE(span.isEmpty());
    EXPECT_EQ(span.topLeft(), PlacedEditor::over(span, balloon));
    EXPECT_TRUE(kAvailable.contains(span));
    EXPECT_TRUE(balloon.contains(span));

    QRect ending;
    onNextModal<DlgMakeEnding>([&](DlgMakeEnding& d) {
        ending = d.frameGeometry();
        click(child(&d, "btnCancel"));
    });
    click(child(editor, "btnEnding"));
    ASSERT_EQ(ending.width(), 481);
    ASSERT_LE(ending.height(), kAvailable.height());
    EXPECT_EQ(ending.topLeft(), PlacedEditor::over(ending, main));
    EXPECT_TRUE(kAvailable.contains(ending));

    QRect files;
    onNextModal<QFileDialog>([&](QFileDialog& d) {
        files = d.frameGeometry();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    click(child(editor, "btnOpen"));
    ASSERT_FALSE(files.isEmpty());
    EXPECT_TRUE(kAvailable.contains(files));
    // Centred, but for the window system's frame, unknown before the dialog
    // first shows.
    const QPoint off = files.center() - main.center();
    EXPECT_LE(std::abs(off.x()), 2);
    EXPECT_LE(std::abs(off.y()), 2);
}

// A production that fails: the production dialog opens over the editor, the
// failure over the production dialog, with the warning icon.
TEST(DialogPlacement, ProductionFailureIsAWarningOverTheProductionDialog)
{
    av::FakeLibrary library;
    library.failCreate = true;
    PlacedEditor p(&library);
    FrmVEditor* editor = p.e.window.get();
    ScopedFileDialogAnswer target({{p.e.folders.path() + "/movie.wmv"}});

    QRect production, box;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    onNextModal<QMessageBox>([&](QMessageBox& b) {
        box = b.frameGeometry();
        icon = b.icon();
        text = b.text();
        if (auto* dlg = qobject_cast<DlgSaveVideo*>(b.parentWidget()))
            production = dlg->frameGeometry();
        click(b.button(QMessageBox::Ok));
    });
    click(child(editor, "btnSave"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("동영상 제작에 실패하였습니다."))) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    ASSERT_FALSE(production.isEmpty());
    EXPECT_EQ(production.topLeft(), PlacedEditor::over(production, editor->frameGeometry()));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.topLeft(), PlacedEditor::over(box, production));
    EXPECT_TRUE(production.contains(box));
    EXPECT_FALSE(QFileInfo::exists(p.e.folders.path() + "/movie.wmv"));
}

// On that screen the ending dialog shows its empty list's tip whole and, once
// the user has typed and added five entries, all five rows of its list; the
// dialog still fits the available area.
TEST(DialogPlacement, EndingDialogShowsFiveRowsAndItsTip)
{
    PlacedEditor p;
    FrmVEditor* editor = p.e.window.get();
    bool checked = false;
    onNextModal<DlgMakeEnding>([&](DlgMakeEnding& d) {
        EXPECT_TRUE(kAvailable.contains(d.frameGeometry()));
        auto* list = child<QTreeWidget>(&d, "lvEndings");
        QWidget* tip = child(&d, "pnlTip");
        QWidget* rows = list->viewport();
        const QRect shown = rows->rect();
        ASSERT_TRUE(tip->isVisible());
        const QList<QLabel*> lines = tip->findChildren<QLabel*>();
        ASSERT_EQ(lines.size(), 2);
        for (const QLabel* l : lines) {
            const QRect at(l->mapTo(rows, QPoint()), l->size());
            EXPECT_TRUE(shown.contains(at)) << l->text().toStdString();
            EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString();
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
        auto* title = child<QLineEdit>(&d, "edtSubject");
        auto* content = child<QPlainTextEdit>(&d, "memoContent");
        for (int i = 1; i <= 5; ++i) {
            title->clear();
            click(title);
            QTest::keyClicks(title, QStringLiteral("Title %1").arg(i));
            content->clear();
            click(content);
            QTest::keyClicks(content, QStringLiteral("Name %1").arg(i));
            click(child(&d, "btnAdd"));
        }
        ASSERT_EQ(list->topLevelItemCount(), 5);
        EXPECT_FALSE(tip->isVisible());
        list->scrollToTop();
        for (int i = 0; i < 5; ++i) {
            const QRect row = list->visualItemRect(list->topLevelItem(i));
            EXPECT_TRUE(shown.contains(row)) << "row " << i + 1 << " at " << row.y() << ".." << row.bottom()
                                             << " of " << shown.height();
        }
        checked = true;
        click(child(&d, "btnCancel"));
    });
    click(child(editor, "btnEnding"));
    EXPECT_TRUE(checked);
}
