// The usage tip, the upload notice and the service panel: their results and
// the addresses their links hand to the opener.
#include "controls/image_button.h"
#include "editor/dlg_tip.h"
#include "editor/frm_ad.h"
#include "editor/frm_service.h"
#include "editor/ui/message_box.h"
#include "shell_support.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include "tests/common/window_mouse.h"
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

TEST(DlgTip, TipStartsAtTheTop)
{
    DlgTip dlg;
    dlg.show();
    QApplication::processEvents();
    // The tip picture must sit in the scroll area's viewport at its top-left corner, with the bar
    // at 0 and a maximum above 0, so the picture is taller than the box and the dialog opens
    // showing its start.
    auto* box = dlg.findChild<QScrollArea*>("ScrollBox");
    auto* tip = dlg.findChild<QLabel*>("imgTip");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->parentWidget(), box->viewport());
    EXPECT_EQ(tip->pos(), QPoint(0, 0));
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("사용팁"));
    EXPECT_TRUE(dlg.btnMinimize()->isHidden());
    EXPECT_TRUE(dlg.btnMaximize()->isHidden());
}

TEST(DlgTip, ButtonsAndLink)
{
    ScopedUserFolders folders;
    ScopedUrlCatcher urls;
    DlgTip dlg;
    dlg.show();
    // The address is caught by ScopedUrlCatcher instead of being opened, and the dialog stays open
    // after the click.
    QTest::mouseClick(dlg.findChild<QLabel*>("imgURL"), Qt::LeftButton);
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0], QUrl("https://www.lbvideo.invalid/"));
    EXPECT_TRUE(dlg.isVisible());
    // A double click opens the page once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    zib::test::windowDoubleClick(dlg.findChild<QLabel*>("imgURL"));
    // The double click adds exactly one address, two in all.
    EXPECT_EQ(urls.urls.size(), 2);

    dlg.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    DlgTip other;
    other.show();
    // Emitting the close button's signal directly ends the dialog with ResultCancel rather than
    // Accepted.
    other.btnClose()->clicked();
    EXPECT_EQ(other.result(), int(FrmBase::ResultCancel));
}

TEST(FrmAd, Results)
{
    FrmAd ok;
    ok.show();
    ok.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(ok.result(), int(QDialog::Accepted));
    FrmAd cancel;
    cancel.show();
    auto* close = cancel.findChild<ImageButton*>("imgbtnSendClose");
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->geometry(), QRect(200, 6, 12, 11));
    // 205,10 lies inside the button's rectangle of x 200 to 211 and y 6 to 16, so a click there
    // reaches the close button and no other child.
    EXPECT_EQ(cancel.childAt(205, 10), close);
    emit cancel.findChild<ImageButton*>("imgbtnSendClose")->clicked();
    EXPECT_EQ(cancel.result(), int(FrmBase::ResultCancel));
    EXPECT_FALSE(cancel.isVisible());
    for (const char* name : {"Label4", "Label1", "Label2", "Label3", "Label6"})
        EXPECT_NE(ok.findChild<QLabel*>(name), nullptr) << name;
    EXPECT_EQ(ok.findChild<QLabel*>("Label1")->text(), QStringLiteral("현재 서버전송은 작동 안됩니다."));
    EXPECT_EQ(ok.size(), QSize(220, 244));
}

TEST(FrmService, ButtonsOpenTheirPages)
{
    ScopedUserFolders folders;
    ScopedUrlCatcher urls;
    FrmService dlg;
    dlg.show();
    // The window is as large as its background picture.
    EXPECT_EQ(dlg.size(), dlg.findChild<QLabel*>("imgBack")->pixmap().size());
    // Button 1 is hidden, yet emitting its clicked signal still opens an address, so all sixteen
    // buttons add one each.
    EXPECT_TRUE(dlg.button(1)->isHidden());
    for (int n = 1; n <= 16; ++n)
        emit dlg.button(n)->clicked();
    ASSERT_EQ(urls.urls.size(), 16);
    EXPECT_EQ(urls.urls[0], QUrl("https://www.lbvideo.invalid/lumbrook.jsp"));
    // Buttons 1 and 15 (indexes 0 and 14) lead to the same page, button 14 to another.
    EXPECT_EQ(urls.urls[14], QUrl("https://www.lbvideo.invalid/lumbrook.jsp"));
    EXPECT_EQ(urls.urls[13], QUrl("https://www.lbvideo.invalid/contents.jsp"));
    // Every set-up button has an address of its own.
    QSet<QUrl> setups;
    // These twelve are the set-up buttons; a set of their addresses holding twelve entries shows
    // no two share an address.
    for (int n : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}) {
        const QUrl u = urls.urls[n - 1];
        EXPECT_EQ(u.host(), "www.lbvideo.invalid");
        EXPECT_TRUE(u.path().startsWith("/setup/")) << u.toString().toStdString();
        setups.insert(u);
    }
    EXPECT_EQ(setups.size(), 12);
    EXPECT_TRUE(dlg.isVisible());

    // The last button announces a service still to come, on mouse down.
    ScopedMessageCatcher messages;
    // Button 17 acts on mouse press rather than on a click, shows an information message and opens
    // no address, so the count stays at sixteen.
    QTest::mousePress(dlg.button(17), Qt::LeftButton);
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].text, QStringLiteral("향후 서비스 예정입니다."));
    EXPECT_EQ(messages.requests()[0].kind, MessageKind::Information);
    EXPECT_EQ(urls.urls.size(), 16);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("  멀티미디어 편집 프로그램 임대서비스"));
}
