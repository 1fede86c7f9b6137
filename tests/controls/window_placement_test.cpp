// Where dialogs and message boxes open: centred on the window they belong to
// and moved, not resized, into the screen's available area -- here a screen
// of 1366 x 768 with a task bar of 40 pixels along its bottom.
#include "controls/window_placement.h"

#include "controls/message_route.h"
#include "tests/common/next_modal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zib;

namespace {

const QRect kAvailable(0, 0, 1366, 728);  // 1366 x 768 less a 40-pixel task bar

}  // namespace

TEST(WindowPlacement, CentredOnTheOwnerAndMovedIntoTheAvailableArea)
{
    struct Case {
        const char* what;
        QSize size;
        QRect owner;
        QRect available;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"centred on a maximised main window", {310, 233}, {0, 0, 1366, 728}, kAvailable, {528, 247}},
        {"centred on a dialog", {310, 233}, {439, 0, 488, 760}, kAvailable, {528, 263}},
        {"a dialog that fits goes up, above the task bar", {481, 700}, {0, 0, 1366, 768}, kAvailable, {442, 28}},
        {"taller than the area: its caption stays on the screen", {488, 760}, {0, 0, 1366, 728}, kAvailable,
         {439, 0}},
        {"wider and taller than the area: the top-left corner stays", {1500, 900}, {0, 0, 1366, 728}, kAvailable,
         {0, 0}},
        {"owner near the bottom right corner", {300, 150}, {1200, 650, 200, 100}, kAvailable, {1066, 578}},
        {"owner off the top left", {300, 150}, {-400, -300, 200, 100}, kAvailable, {0, 0}},
        {"a second screen to the right", {300, 200}, {1366, 0, 1920, 1040}, {1366, 0, 1920, 1040},
         {2176, 420}},
        {"a task bar on the left", {400, 300}, {0, 0, 400, 300}, {60, 0, 1306, 768}, {60, 0}},
    };
    for (const Case& c : cases) {
        const QPoint at = placedTopLeft(c.size, c.owner, c.available);
        EXPECT_EQ(at, c.topLeft) << c.what;
        // Never resized: only the window's corner comes back.
        const QRect placed(at, c.size);
        if (c.size.width() <= c.available.width() && c.size.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(placed)) << c.what;
        }
    }
}

// A real message box, as the editor and the capture program show them: over
// its parent, within the available area, whatever the box's size.
TEST(WindowPlacement, MessageBoxesOpenOverTheirParentWithinTheAvailableArea)
{
    ScopedAvailableArea area(kAvailable);
    struct Case {
        const char* what;
        QRect parent;
        bool inside;  // the parent lies wholly in the area
    };
    const Case cases[] = {
        {"parent in the middle", {400, 200, 560, 320}, true},
        {"parent dragged over the task bar", {1100, 600, 500, 400}, false},
    };
    for (const Case& c : cases) {
        QWidget parent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        parent.setGeometry(c.parent);
        parent.show();
        QRect box;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        test::onNextModal<QMessageBox>([&](QMessageBox& b) {
            box = b.frameGeometry();
            icon = b.icon();
            QAbstractButton* ok = b.button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
        const auto answer = execMessageBox(&parent, QMessageBox::Warning, "Kinemark",
                                           QStringLiteral("동영상 제작에 실패하였습니다."), {}, QMessageBox::Ok,
                                           QMessageBox::NoButton);
        EXPECT_EQ(answer, QMessageBox::Ok) << c.what;
        EXPECT_EQ(icon, QMessageBox::Warning) << c.what;
        ASSERT_FALSE(box.isEmpty()) << c.what;
        EXPECT_TRUE(kAvailable.contains(box)) << c.what;
        EXPECT_EQ(box.topLeft(), placedTopLeft(box.size(), parent.frameGeometry(), kAvailable)) << c.what;
        if (c.inside) {
            const QPoint off = box.center() - parent.frameGeometry().center();
            EXPECT_LE(std::abs(off.x()), 1) << c.what;
            EXPECT_LE(std::abs(off.y()), 1) << c.what;
        }
    }
}
