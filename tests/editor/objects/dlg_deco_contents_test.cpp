// The decoration dialog: icons picked on the shop page (through a fake
// browser and fetcher) become picture objects of the open cut, shown as icon
// layers on the paused preview and composed into the frames while it plays;
// selecting, moving, resizing, deleting; the cuts one after the other.
#include "editor/objects/dlg_deco_contents.h"

#include "av/zibav_fake.h"
#include "controls/image_button.h"
#include "editor/ui/message_box.h"
#include "engine/cut_info.h"
#include "engine/objects/obj_bmp.h"
#include "tests/common/event_wait.h"
#include "tests/editor/content/content_fakes.h"
#include "tests/editor/objects/obj_dialog_support.h"
#include "tools/content/content_writer.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace zib {
namespace {

using namespace objtest;
using test::deliverPostedEvents;
using test::FakeFetcher;
using test::kEventTimeoutMs;
using test::FakeShopBrowser;
using test::ScopedFakeBrowser;

const QString kShop = "https://shop.lbvideo.invalid/";

// A 20 x 20 icon: a blue square inside a transparent edge.
Bitmap32 iconPicture(Color32 colour = color32(0, 0, 255))
{
    Bitmap32 b(20, 20, 0);
    b.fillRect(QRect(4, 4, 12, 12), colour);
    return b;
}

QByteArray iconBody(const Bitmap32& pic)
{
    const auto bytes = contentwriter::encodeZimg(pic, contentwriter::ColourCodec::Bmp, contentwriter::MaskCodec::Png);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

struct DecoRig {
    explicit DecoRig(uint32_t seed = 5)
    {
        settings.shopAddress = kShop;
        fetcher->bodies["https://shop.lbvideo.invalid/i/blue.zimg"] = iconBody(iconPicture());
        fetcher->bodies["https://shop.lbvideo.invalid/i/red.zimg"] = iconBody(iconPicture(color32(255, 0, 0)));
        fetcher->bodies["https://shop.lbvideo.invalid/i/junk.zimg"] = "no picture here";
        cuts.push_back(videoCut("a", 10 * kSecond, 40 * kSecond));
        cuts.push_back(videoCut("b", 0, 10 * kSecond));
        dlg = std::make_unique<DlgDecoContents>(nullptr, fakePlayback(&fake), settings, fetcher, seed);
        dlg->SetVideoSize(640, 480);
        dlg->SetCuts(raw(cuts));
        dlg->show();  // the first show opens the first cut
    }
    FakeShopBrowser& web() { return *browsers.last; }
    QUrl link(const char* file) const
    {
        return QUrl(kShop + "td_contents.jsp?i=" +
                    QString::fromLatin1(Encrypt(("https://shop.lbvideo.invalid/i/" + std::string(file)), settings.key(),
                                                settings.constants)));
    }
    // Clicks an icon link of the shop page and waits for its answer.
    void pick(const char* file)
    {
        EXPECT_FALSE(web().click(link(file)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->linkHandler()->pending() == 0; }, kEventTimeoutMs));
        EXPECT_TRUE(deliverPostedEvents());
    }
    BmpFrameObj* icon(size_t cut, size_t i) const
    {
        return static_cast<BmpFrameObj*>(cuts[cut]->objects.pictures().at(i).get());
    }
    IconLayer* layerOf(const FrameObj* o) const { return static_cast<IconLayer*>(o->layerLink); }
    int iconLayers() const
    {
        int n = 0;
        for (int i = 0; i < dlg->imgView()->layers().count(); ++i)
            n += dynamic_cast<IconLayer*>(dlg->imgView()->layers().at(i)) != nullptr;
        return n;
    }

    ScopedFakeBrowser browsers;
    ContentLinkSettings settings;
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    std::vector<std::unique_ptr<CutInfo>> cuts;
    av::FakePlayback* fake = nullptr;
    std::unique_ptr<DlgDecoContents> dlg;
};

// An icon already on the first cut.
BmpFrameObj* addExisting(DecoRig& r, IntRect rect, int64_t start, int64_t duration, Color32 colour)
{
    auto o = std::make_unique<BmpFrameObj>();
    o->picture = iconPicture(colour);
    o->picture.setDrawMode(DrawMode::Blend);
    o->rect = rect;
    o->start = start;
    o->duration = duration;
    auto* raw = static_cast<BmpFrameObj*>(r.cuts[0]->objects.AddObject(FrameObjList::Picture, std::move(o)));
    r.dlg->SelectCut(0);  // the layers are built when the cut opens
    return raw;
}

TEST(DlgDecoContents, OpensTheShopsIconPage)
{
    DecoRig r;
    EXPECT_EQ(r.web().loaded, QList<QUrl>{QUrl("https://shop.lbvideo.invalid/td_contents.jsp?mode=icon&grd=")});
    EXPECT_EQ(r.dlg->lblClipSelect()->text(), "동영상선택");
    EXPECT_EQ(r.dlg->lblresTitle()->text(), "화면크기 :");
    EXPECT_EQ(r.dlg->imgView()->size(), QSize(720, 480));
    EXPECT_EQ(r.web().widget()->parentWidget()->size(), QSize(205, 512));
    EXPECT_EQ(r.dlg->curCut(), r.cuts[0].get());
    EXPECT_EQ(r.dlg->iconList(), &r.cuts[0]->objects.pictures());
}

// While the shop's page does not come, the browser's place says so, as in
// the border dialog; the notice goes once the page (or the browser's page
// about a failure) is there.
TEST(DlgDecoContents, SaysItIsConnectingUntilThePageComes)
{
    for (bool arrived : {true, false}) {
        SCOPED_TRACE(arrived ? "the page arrives" : "the page is given up");
        DecoRig r;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(r.dlg.get()));
        QWidget* browser = r.web().widget();
        QWidget* notice = r.dlg->findChild<QWidget*>("pnlTipOpen");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(r.dlg->connectingNoticeShown());
        EXPECT_TRUE(notice->isVisible());
        QStringList lines;
        for (const QLabel* l : notice->findChildren<QLabel*>())
            lines << l->text();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("서버에 접속중입니다."), QStringLiteral("잠시만 기다리십시오.")}));
        // Over the browser, whole, and on top of it.
        const QRect over(notice->mapTo(r.dlg.get(), QPoint()), notice->size());
        const QRect place(browser->mapTo(r.dlg.get(), QPoint()), browser->size());
        EXPECT_TRUE(place.contains(over)) << over.x() << "," << over.y() << " " << over.width() << "x" << over.height();
        EXPECT_GE(over.width(), 150);
        for (const QLabel* l : notice->findChildren<QLabel*>())
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        QWidget* top = r.dlg->childAt(r.dlg->mapFromGlobal(notice->mapToGlobal(notice->rect().center())));
        EXPECT_TRUE(top == notice || notice->isAncestorOf(top));

        r.web().finishLoading(arrived);
        EXPECT_FALSE(r.dlg->connectingNoticeShown());
        EXPECT_FALSE(notice->isVisible());
    }
}

// A picked icon covers the open cut from its start to its end, is 100 x 100
// near the frame's middle, and is selected on the paused preview.
TEST(DlgDecoContents, PickedIconCoversTheCut)
{
    DecoRig r;
    r.pick("blue.zimg");
    ASSERT_EQ(r.cuts[0]->objects.pictures().size(), 1u);
    BmpFrameObj* o = r.icon(0, 0);
    EXPECT_EQ(o->start, 10 * kSecond);
    EXPECT_EQ(o->duration, 30 * kSecond);
    EXPECT_EQ(o->appearKind, 0u);
    EXPECT_EQ(o->disappearKind, 0u);
    EXPECT_EQ(o->rect.width(), 100);
    EXPECT_EQ(o->rect.height(), 100);
    EXPECT_LE(std::abs(o->rect.left + 50 - 320), 50);
    EXPECT_LE(std::abs(o->rect.top + 50 - 240), 50);
    EXPECT_EQ(o->picture, iconPicture());
    EXPECT_EQ(o->picture.drawMode(), DrawMode::Blend);

    IconLayer* layer = r.layerOf(o);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->object, o);
    EXPECT_EQ(layer->location(), QRectF(o->rect.toQRect()));
    EXPECT_EQ(layer->bitmap(), iconPicture());
    EXPECT_EQ(r.dlg->selLayer(), layer);
    EXPECT_EQ(r.dlg->imgView()->selected(), layer);
    EXPECT_EQ(r.dlg->curObject(), o);
    EXPECT_FALSE(r.dlg->playing());
    // The link never reached the browser as a navigation.
    EXPECT_TRUE(r.web().navigated.isEmpty());
}

// Icons picked one right after the other land on different spots: the
// placement has a generator of its own, seeded once.
TEST(DlgDecoContents, IconsPickedTogetherSpreadOut)
{
    DecoRig r;
    r.pick("blue.zimg");
    r.pick("red.zimg");
    ASSERT_EQ(r.cuts[0]->objects.pictures().size(), 2u);
    EXPECT_NE(r.icon(0, 0)->rect, r.icon(0, 1)->rect);
    EXPECT_EQ(r.icon(0, 1)->picture, iconPicture(color32(255, 0, 0)));
    // The same seed places the same way.
    DecoRig again;
    again.pick("blue.zimg");
    EXPECT_EQ(again.icon(0, 0)->rect, r.icon(0, 0)->rect);
}

TEST(DlgDecoContents, WhatAddsNothing)
{
    DecoRig r;
    ScopedMessageCatcher messages;
    r.pick("junk.zimg");
    EXPECT_TRUE(r.cuts[0]->objects.pictures().empty());
    ASSERT_EQ(messages.requests().size(), 1);
    EXPECT_EQ(messages.requests()[0].text, QString::fromUtf8(kContentUnreadableText));
    r.pick("missing.zimg");
    EXPECT_TRUE(r.cuts[0]->objects.pictures().empty());
    EXPECT_EQ(messages.requests().size(), 1);
    // A plain link of the page is the browser's.
    EXPECT_TRUE(r.web().click(QUrl(kShop + "td_contents.jsp?mode=icon&grd=&page=2")));
    EXPECT_EQ(r.iconLayers(), 0);
}

// Selecting an icon keeps the play position on it: to its start when before
// its span, to 0.1 s before its end when after, nowhere when inside.
TEST(DlgDecoContents, SelectingAnIconSeeksIntoItsSpan)
{
    DecoRig r;
    BmpFrameObj* late = addExisting(r, {100, 100, 200, 200}, 20 * kSecond, 5 * kSecond, color32(0, 0, 255));
    BmpFrameObj* early = addExisting(r, {400, 100, 500, 200}, 10 * kSecond, 2 * kSecond, color32(0, 255, 0));
    ASSERT_EQ(r.iconLayers(), 2);
    ImageView* view = r.dlg->imgView();

    clickPicture(view, {150, 150});
    EXPECT_EQ(r.dlg->curObject(), late);
    EXPECT_EQ(r.fake->seeks.back().time, 20 * kSecond);
    EXPECT_EQ(r.fake->position(), r.fake->frameTime());

    clickPicture(view, {450, 150});
    EXPECT_EQ(r.dlg->curObject(), early);
    EXPECT_EQ(r.fake->seeks.back().time, 12 * kSecond - kSecond / 10);

    const size_t seeks = r.fake->seeks.size();
    r.dlg->SelectIcon(nullptr);
    clickPicture(view, {450, 150});  // inside its span now
    EXPECT_EQ(r.fake->seeks.size(), seeks);
    EXPECT_EQ(r.dlg->selLayer(), r.layerOf(early));
}

// Dragging the band moves and resizes the icon's rectangle (whole pixels);
// the span markers change its span.
TEST(DlgDecoContents, BandAndMarkersEditTheIcon)
{
    DecoRig r;
    BmpFrameObj* o = addExisting(r, {100, 100, 200, 200}, 10 * kSecond, 30 * kSecond, color32(0, 0, 255));
    ImageView* view = r.dlg->imgView();
    auto at = [&](QPointF p) { return view->pictureToControl(p).toPoint(); };
    mouse(view->viewport(), QEvent::MouseButtonPress, at({150, 150}));
    mouse(view->viewport(), QEvent::MouseMove, at({180, 130}));
    mouse(view->viewport(), QEvent::MouseButtonRelease, at({180, 130}));
    EXPECT_EQ(o->rect, (IntRect{130, 80, 230, 180}));
    EXPECT_EQ(r.layerOf(o)->location(), QRectF(130, 80, 100, 100));

    // The bottom-right handle.
    mouse(view->viewport(), QEvent::MouseButtonPress, at({230, 180}));
    mouse(view->viewport(), QEvent::MouseMove, at({260.4, 240.6}));
    mouse(view->viewport(), QEvent::MouseButtonRelease, at({260.4, 240.6}));
    EXPECT_EQ(o->rect.left, 130);
    EXPECT_EQ(o->rect.top, 80);
    EXPECT_NEAR(o->rect.right, 260, 1);
    EXPECT_NEAR(o->rect.bottom, 241, 1);

    const int l = r.dlg->gauge()->x(), w = r.dlg->gauge()->width();
    dragMarker(r.dlg->imgLeftRange(), l + w / 2);
    EXPECT_NEAR(double(o->start), double(25 * kSecond), double(kSecond));
    EXPECT_EQ(o->endTime(), 40 * kSecond);
}

// Deleting the selected icon leaves no current object: the markers hide and
// later drags change nothing.
TEST(DlgDecoContents, DeletingTheSelectedIcon)
{
    DecoRig r;
    r.pick("blue.zimg");
    r.pick("red.zimg");
    BmpFrameObj* blue = r.icon(0, 0);
    const int64_t blueStart = blue->start;
    auto* btnDelete = r.dlg->findChild<ImageButton*>("btnDelete");
    ASSERT_NE(btnDelete, nullptr);
    emit btnDelete->clicked();  // the red one, selected last
    ASSERT_EQ(r.cuts[0]->objects.pictures().size(), 1u);
    EXPECT_EQ(r.icon(0, 0), blue);
    EXPECT_EQ(r.iconLayers(), 1);
    EXPECT_EQ(r.dlg->curObject(), nullptr);
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    EXPECT_TRUE(r.dlg->imgLeftRange()->isHidden());
    dragMarker(r.dlg->imgLeftRange(), r.dlg->gauge()->x() + 100);
    EXPECT_EQ(blue->start, blueStart);
    // With nothing selected delete does nothing.
    emit btnDelete->clicked();
    EXPECT_EQ(r.cuts[0]->objects.pictures().size(), 1u);
}

// Playing hides the layers and deselects; the icons are composed into the
// frames within their spans.  Pausing shows the layers again.
TEST(DlgDecoContents, PlayAndPause)
{
    DecoRig r;
    BmpFrameObj* o = addExisting(r, {100, 100, 200, 200}, 10 * kSecond, 30 * kSecond, color32(0, 0, 255));
    clickPicture(r.dlg->imgView(), {150, 150});
    ASSERT_EQ(r.dlg->selLayer(), r.layerOf(o));
    // Paused: the frame holds no icon, the layer shows it.
    EXPECT_NE(r.dlg->previewBitmap().pixel(150, 150), color32(0, 0, 255));

    r.dlg->btnPlayClick();
    EXPECT_TRUE(r.dlg->playing());
    EXPECT_EQ(r.dlg->selLayer(), nullptr);
    EXPECT_EQ(r.dlg->curObject(), nullptr);
    EXPECT_FALSE(r.layerOf(o)->visible());
    r.fake->clock().advance(kSecond);
    r.fake->pump();
    EXPECT_EQ(r.dlg->previewBitmap().pixel(150, 150), color32(0, 0, 255));
    // A press where the hidden layer lies selects nothing.
    clickPicture(r.dlg->imgView(), {150, 150});
    EXPECT_EQ(r.dlg->selLayer(), nullptr);

    r.dlg->btnStopClick();
    EXPECT_FALSE(r.dlg->playing());
    EXPECT_TRUE(r.layerOf(o)->visible());
    EXPECT_NE(r.dlg->previewBitmap().pixel(150, 150), color32(0, 0, 255));
    clickPicture(r.dlg->imgView(), {150, 150});
    EXPECT_EQ(r.dlg->selLayer(), r.layerOf(o));
}

// Each cut shows its own icons; closing the dialog keeps every change.
TEST(DlgDecoContents, CutsOneAfterTheOther)
{
    auto r = std::make_unique<DecoRig>();
    r->pick("blue.zimg");
    r->dlg->btnNextClick();
    EXPECT_EQ(r->dlg->curCut(), r->cuts[1].get());
    EXPECT_EQ(r->iconLayers(), 0);
    EXPECT_EQ(r->icon(0, 0)->layerLink, nullptr);
    r->pick("red.zimg");
    r->pick("red.zimg");
    EXPECT_EQ(r->iconLayers(), 2);
    EXPECT_EQ(r->icon(1, 0)->start, 0);
    EXPECT_EQ(r->icon(1, 0)->duration, 10 * kSecond);
    r->dlg->btnPrevClick();
    EXPECT_EQ(r->iconLayers(), 1);
    EXPECT_EQ(r->layerOf(r->icon(0, 0))->object, r->icon(0, 0));

    std::vector<std::unique_ptr<CutInfo>> cuts = std::move(r->cuts);
    r->dlg.reset();
    EXPECT_EQ(cuts[0]->objects.pictures().size(), 1u);
    EXPECT_EQ(cuts[1]->objects.pictures().size(), 2u);
    for (const auto& c : cuts)
        for (const auto& o : c->objects.pictures())
            EXPECT_EQ(o->layerLink, nullptr);
}

// Without a video cut nothing opens and a picked icon has nowhere to go.
TEST(DlgDecoContents, NoVideoCut)
{
    ScopedFakeBrowser browsers;
    auto fetcher = std::make_shared<FakeFetcher>();
    fetcher->bodies["https://shop.lbvideo.invalid/i/blue.zimg"] = iconBody(iconPicture());
    ContentLinkSettings settings;
    av::FakePlayback* fake = nullptr;
    std::vector<std::unique_ptr<CutInfo>> cuts;
    cuts.push_back(pictureCut());
    DlgDecoContents dlg(nullptr, fakePlayback(&fake), settings, fetcher, 1);
    dlg.SetVideoSize(640, 480);
    dlg.SetCuts(raw(cuts));
    dlg.show();
    EXPECT_EQ(dlg.curCut(), nullptr);
    EXPECT_FALSE(browsers.last->click(QUrl(kShop + "x?" +
                                           QString::fromLatin1(Encrypt("https://shop.lbvideo.invalid/i/blue.zimg",
                                                                       settings.key(), settings.constants)))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.linkHandler()->pending() == 0; }, kEventTimeoutMs));
    EXPECT_TRUE(deliverPostedEvents());
    EXPECT_TRUE(cuts[0]->objects.pictures().empty());
    emit dlg.findChild<ImageButton*>("btnDelete")->clicked();
    dlg.btnPlayClick();
    dlg.btnStopClick();
}

}  // namespace
}  // namespace zib
