// The border picture dialogs: the built-in borders, the caller's picture in
// and out, and the shop page through a fake browser and a fake fetcher.
#include "editor/content/content_widgets.h"
#include "editor/content/dlg_contents.h"
#include "editor/content/dlg_web_contents.h"
#include "editor/ui/message_box.h"
#include "contentlib/ornalib.h"
#include "platform/stream.h"
#include "tests/common/event_wait.h"
#include "tests/editor/content/builtin_borders.h"
#include "tests/editor/content/content_fakes.h"

#include <QDesktopServices>
#include <QTest>
#include "tests/common/window_mouse.h"
#include <QTimer>
#include <gtest/gtest.h>

using namespace zib;
using namespace zib::test;

namespace {

constexpr Color32 kGrey = 0xFF808080u;

// A border of our own: opaque red edges 8 pixels wide, transparent inside.
Bitmap32 frameBorder()
{
    Bitmap32 b(64, 48, color32(255, 0, 0));
    b.fillRect(QRect(8, 8, 48, 32), 0);
    return b;
}

// The preview as the dialogs draw it: grey, optionally the sample, then the
// border stretched over everything.
Bitmap32 expectedPreview(const Bitmap32& preview, const Bitmap32* sample, const Bitmap32& border)
{
    Bitmap32 e(preview.width(), preview.height(), kGrey);
    if (sample)
        e.draw(0, 0, *sample);
    Bitmap32 b = border;
    b.setDrawMode(DrawMode::Blend);
    // Shrunk for the screen with filtering, as every preview.
    e.drawFiltered(e.boundsRect(), b);
    return e;
}

// Ends the next modal run of a dialog by a click on a button.
void clickLater(QWidget* dlg, const char* button)
{
    QTimer::singleShot(0, dlg, [dlg, button] {
        auto* b = dlg->findChild<ImageButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        emit b->clicked();
    });
}

const QString kShop = "https://shop.lbvideo.invalid/";

QUrl linkTo(const QString& download, const ContentLinkSettings& s)
{
    return QUrl(kShop + "td_contents.jsp?pick=" +
                QString::fromLatin1(Encrypt(download.toStdString(), s.key(), s.constants)));
}

struct WebFixture : ::testing::Test {
    ScopedFakeBrowser browsers;
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    ContentLinkSettings settings;
    std::unique_ptr<DlgWebContents> dlg;

    void SetUp() override
    {
        settings.shopAddress = kShop;
        fetcher->bodies["https://shop.lbvideo.invalid/c/border5.zimg"] = builtinBorderContent(5);
        fetcher->bodies["https://shop.lbvideo.invalid/c/border2.zimg"] = builtinBorderContent(2);
        fetcher->bodies["https://shop.lbvideo.invalid/c/junk.zimg"] = QByteArray("not a picture at all");
        dlg = std::make_unique<DlgWebContents>(nullptr, settings, fetcher);
    }
    FakeShopBrowser& web() { return *browsers.last; }
    bool waitIdle() { return QTest::qWaitFor([&] { return dlg->linkHandler()->pending() == 0; }, kEventTimeoutMs); }
};

}  // namespace

TEST(DlgContents, BuiltinBoxesShowTheirPictures)
{
    DlgContents dlg;
    for (int i = 1; i <= 8; ++i) {
        auto* box = dlg.findChild<PictureBox*>(QStringLiteral("pbox%1").arg(i));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->picture().empty()) << i;
        EXPECT_EQ(box->property("tag").toInt(), i - 1);
    }
    EXPECT_EQ(dlg.previewBitmap().width(), 400);
    EXPECT_EQ(dlg.previewBitmap().height(), 300);
    EXPECT_EQ(dlg.previewBitmap().pixel(200, 150), kGrey);
}

// OK without a choice gives back what came in; the last of two choices
// counts; Cancel says so.
TEST(DlgContents, ChoicesAndResults)
{
    {
        DlgContents dlg;
        clickLater(&dlg, "btnOk");
        EXPECT_EQ(dlg.exec(), DlgContents::ResultOk);
        EXPECT_TRUE(dlg.picture().empty());
    }
    {
        DlgContents dlg;
        dlg.setPicture(frameBorder());
        clickLater(&dlg, "btnOk");
        EXPECT_EQ(dlg.exec(), DlgContents::ResultOk);
        EXPECT_EQ(dlg.picture(), frameBorder());
    }
    {
        DlgContents dlg;
        dlg.ContentsClick(0);
        dlg.ContentsClick(3);
        EXPECT_EQ(dlg.picture(), decodeBuiltin(4));
        EXPECT_EQ(dlg.picture().drawMode(), DrawMode::Blend);
        EXPECT_EQ(dlg.previewBitmap(), expectedPreview(dlg.previewBitmap(), nullptr, decodeBuiltin(4)));
        clickLater(&dlg, "btnCancel");
        EXPECT_EQ(dlg.exec(), DlgContents::ResultCancel);
    }
}

// The banner opens the service's download page in the user's browser.
TEST(DlgContents, BannerOpensTheDownloadPage)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    DlgContents dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // A double click is one click.
    zib::test::windowDoubleClick(dlg.findChild<QWidget*>("imgDownload"));
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], ContentLinkSettings::load().downloadPage());
    EXPECT_EQ(catcher.opened[0].path(), "/download.jsp");
}

TEST_F(WebFixture, OpensTheShopsBorderPage)
{
    EXPECT_EQ(web().loaded, QList<QUrl>{QUrl("https://shop.lbvideo.invalid/td_contents.jsp?mode=drama&grd=")});
    EXPECT_TRUE(dlg->connectingNoticeShown());
    web().finishLoading(true);
    EXPECT_FALSE(dlg->connectingNoticeShown());
    // The base's own controls give way to the browser and its buttons.
    for (const char* hidden : {"pnlBorders", "btnOk", "btnCancel", "cbUseBorder", "lblBorder", "lblPreviewNote"})
        EXPECT_TRUE(dlg->findChild<QWidget*>(hidden)->isHidden()) << hidden;
    for (const char* shown : {"spSkinXFormButton1", "spSkinXFormButton2", "lblWebNote", "imgPreview", "Web"})
        EXPECT_FALSE(dlg->findChild<QWidget*>(shown)->isHidden()) << shown;
}

// The caller's border shows over the sample frame, also when the shop page
// cannot be reached, and OK gives it back.
TEST_F(WebFixture, CurrentBorderOverTheSampleWithTheShopUnreachable)
{
    dlg->setPicture(frameBorder());
    clickLater(dlg.get(), "spSkinXFormButton1");
    QTimer::singleShot(0, dlg.get(), [&] { web().finishLoading(false); });
    EXPECT_EQ(dlg->exec(), DlgContents::ResultOk);
    EXPECT_FALSE(dlg->connectingNoticeShown());
    EXPECT_EQ(dlg->picture(), frameBorder());
    const Bitmap32 sample = sampleVideoFrame();
    EXPECT_EQ(dlg->previewBitmap(), expectedPreview(dlg->previewBitmap(), &sample, frameBorder()));
}

TEST_F(WebFixture, MarkedLinkBecomesTheBorder)
{
    // Ordinary links of the shop are left alone.
    EXPECT_TRUE(web().click(QUrl(kShop + "td_contents.jsp?mode=drama&grd=&page=2")));
    EXPECT_EQ(fetcher->requestCount(), 0);

    EXPECT_FALSE(web().click(linkTo("https://shop.lbvideo.invalid/c/border5.zimg", settings)));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fetcher->requests, QList<QUrl>{QUrl("https://shop.lbvideo.invalid/c/border5.zimg")});
    EXPECT_EQ(dlg->picture(), decodeBuiltin(5));
    const Bitmap32 sample = sampleVideoFrame();
    EXPECT_EQ(dlg->previewBitmap(), expectedPreview(dlg->previewBitmap(), &sample, decodeBuiltin(5)));

    clickLater(dlg.get(), "spSkinXFormButton2");
    EXPECT_EQ(dlg->exec(), DlgContents::ResultCancel);
}

// Content that holds no picture changes nothing and says so; a failed fetch
// and an address off the shop's host change nothing, silently.
TEST_F(WebFixture, WhatAddsNothing)
{
    dlg->setPicture(frameBorder());
    ScopedMessageCatcher messages;

    EXPECT_FALSE(web().click(linkTo("https://shop.lbvideo.invalid/c/junk.zimg", settings)));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dlg->picture(), frameBorder());
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].text, QString::fromUtf8(kContentUnreadableText));

    EXPECT_FALSE(web().click(linkTo("https://shop.lbvideo.invalid/c/missing.zimg", settings)));
    ASSERT_TRUE(waitIdle());
    for (const char* elsewhere : {"https://elsewhere.example/c/border5.zimg",
                                  "https://shop.lbvideo.invalid.elsewhere.example/c/border5.zimg",
                                  "https://me:pw@shop.lbvideo.invalid/c/border5.zimg"}) {
        EXPECT_FALSE(web().click(linkTo(QString::fromLatin1(elsewhere), settings))) << elsewhere;
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_TRUE(deliverPostedEvents());  // the refusals are told after the browser's answer
    EXPECT_EQ(fetcher->requestCount(), 2);
    EXPECT_EQ(dlg->picture(), frameBorder());
    EXPECT_EQ(messages.requests().size(), 1);
    EXPECT_TRUE(web().navigated.isEmpty());
}

// Of two borders picked one after the other the second counts, even when the
// first arrives later.
TEST_F(WebFixture, LastPickCounts)
{
    fetcher->hold();
    web().click(linkTo("https://shop.lbvideo.invalid/c/border5.zimg", settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetcher->requestCount() == 1; }, kEventTimeoutMs));
    web().click(linkTo("https://shop.lbvideo.invalid/c/border2.zimg", settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetcher->requestCount() == 2; }, kEventTimeoutMs));
    fetcher->open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dlg->picture(), decodeBuiltin(2));
}

// Closing the dialog while a fetch is running ends the fetch; nothing
// arrives later.
TEST_F(WebFixture, CloseDuringAFetch)
{
    fetcher->hold();
    web().click(linkTo("https://shop.lbvideo.invalid/c/border5.zimg", settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetcher->requestCount() == 1; }, kEventTimeoutMs));
    clickLater(dlg.get(), "spSkinXFormButton2");
    EXPECT_EQ(dlg->exec(), DlgContents::ResultCancel);
    dlg.reset();
    EXPECT_TRUE(deliverPostedEvents());  // what the fetch still posted goes nowhere
}
