#include "platform/widgets/image_view.h"
#include "platform/widgets/layers.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zib {
namespace {

constexpr Color32 kRed = color32(255, 0, 0);
constexpr Color32 kGrey = color32(50, 50, 50);

// ------------------------------------------------------------ zoom rules

TEST(ImageViewZoom, StepsStopAtTheLimits)
{
    struct Case {
        double from;
        double in;
        double out;
    };
    const Case cases[] = {
        {1.0, 0.8, 1.2}, {0.4, 0.2, 0.6}, {0.3, 0.2, 0.5}, {0.2, 0.2, 0.4},
        {0.1, 0.2, 0.3}, {1.9, 1.7, 2.0}, {2.0, 1.8, 2.0}, {2.5, 2.3, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_NEAR(ImageView::zoomedIn(c.from), c.in, 1e-9);
        EXPECT_NEAR(ImageView::zoomedOut(c.from), c.out, 1e-9);
    }
}

TEST(ImageViewZoom, FitIsTheLargestScaleAtWhichThePictureFits)
{
    EXPECT_DOUBLE_EQ(ImageView::fitScale({640, 480}, {320, 480}), 0.5);
    EXPECT_DOUBLE_EQ(ImageView::fitScale({640, 480}, {1280, 480}), 1.0);
    EXPECT_DOUBLE_EQ(ImageView::fitScale({320, 240}, {960, 960}), 3.0);
    EXPECT_DOUBLE_EQ(ImageView::fitScale({0, 0}, {100, 100}), 1.0);
}

struct ZoomForm {
    QWidget form;
    ImageView* view;
    QPushButton* in;
    QPushButton* out;
    QPushButton* actual;
    QPushButton* fit;

    ZoomForm()
    {
        auto* lay = new QVBoxLayout(&form);
        lay->setContentsMargins(0, 0, 0, 0);
        view = new ImageView(&form);
        auto mk = [&](const char* name) {
            auto* b = new QPushButton(QString::fromLatin1(name), &form);
            b->setObjectName(QString::fromLatin1(name));
            return b;
        };
        in = mk("btnZoomIn");
        out = mk("btnZoomOut");
        actual = mk("btnActual");
        fit = mk("btnFit");
        view->setBitmap(Bitmap32(640, 480, kGrey));
        view->connectZoomButtons(&form);
    }
};

TEST(ImageViewZoom, ButtonsStopAtPointTwoAndTwo)
{
    ZoomForm f;
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(f.in, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.view->scale(), 0.2);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(f.out, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.view->scale(), 2.0);
    QTest::mouseClick(f.actual, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.view->scale(), 1.0);
}

TEST(ImageViewZoom, FitButtonFitsTheWholeFrame)
{
    ImageView view;
    view.resize(320, 480);
    view.setBitmap(Bitmap32(640, 480, kGrey));
    QWidget form;
    auto* b = new QPushButton(&form);
    b->setObjectName("btnFit");
    view.connectZoomButtons(&form);
    QSignalSpy spy(&view, &ImageView::scaleChanged);
    b->click();
    EXPECT_DOUBLE_EQ(view.scale(), 0.5);
    EXPECT_EQ(spy.count(), 1);
}

// ------------------------------------------------------------ layers without a window

TEST(Layers, BitmapLayerPaintsIntoABitmapWithoutAWindow)
{
    LayerCollection layers;
    auto* l = layers.create<BitmapLayer>();
    l->setBitmap(Bitmap32(2, 2, kRed));
    l->setLocation(QRectF(10, 10, 20, 20));

    Bitmap32 frame(64, 64, kGrey);
    layers.paint(frame, LayerMapping{});
    EXPECT_EQ(frame.pixel(10, 10), kRed);
    EXPECT_EQ(frame.pixel(29, 29), kRed);
    EXPECT_EQ(frame.pixel(30, 30), kGrey);
    EXPECT_EQ(frame.pixel(9, 9), kGrey);

    // Through a mapping: half size, shifted by (4, 2).
    Bitmap32 small(64, 64, kGrey);
    layers.paint(small, LayerMapping{0.5, QPointF(4, 2)});
    EXPECT_EQ(small.pixel(9, 7), kRed);
    EXPECT_EQ(small.pixel(18, 16), kRed);
    EXPECT_EQ(small.pixel(19, 17), kGrey);
    EXPECT_EQ(small.pixel(8, 6), kGrey);
}

TEST(Layers, HiddenLayersNeitherPaintNorTakePresses)
{
    LayerCollection layers;
    auto* bottom = layers.create<BitmapLayer>();
    bottom->setLocation(QRectF(0, 0, 50, 50));
    auto* top = layers.create<BitmapLayer>();
    top->setLocation(QRectF(20, 20, 50, 50));
    top->setBitmap(Bitmap32(1, 1, kRed));

    const LayerMapping m;
    EXPECT_EQ(layers.layerAt({30, 30}, m), top);
    EXPECT_EQ(layers.layerAt({10, 10}, m), bottom);
    EXPECT_EQ(layers.layerAt({80, 80}, m), nullptr);
    top->setVisible(false);
    EXPECT_EQ(layers.layerAt({30, 30}, m), bottom);
    Bitmap32 frame(80, 80, kGrey);
    layers.paint(frame, m);
    EXPECT_EQ(frame.pixel(30, 30), kGrey);
}

TEST(Layers, RoundingTakesHalvesToEven)
{
    EXPECT_EQ(roundRect(QRectF(QPointF(10.5, 20.4), QPointF(110.6, 60.5))), QRect(QPoint(10, 20), QPoint(110, 59)));
    EXPECT_EQ(roundRect(QRectF(QPointF(11.5, 0.5), QPointF(12.5, 1.5))), QRect(12, 0, 0, 2));
}

TEST(Layers, RubberBandKeepsTheMinimumSize)
{
    LayerCollection layers;
    auto* l = layers.create<BitmapLayer>();
    l->setLocation(QRectF(100, 100, 100, 50));
    auto* band = layers.create<RubberBandLayer>();
    band->setChild(l);
    using H = RubberBandLayer::Handle;
    struct Case {
        H handle;
        QPointF to;  // from the handle's own corner / edge
        QRectF expect;
    };
    const Case cases[] = {
        {H::Move, {30, -20}, QRectF(130, 80, 100, 50)},
        {H::Right, {-500, 0}, QRectF(100, 100, 10, 50)},
        {H::Left, {500, 0}, QRectF(190, 100, 10, 50)},
        {H::Top, {0, 45}, QRectF(100, 140, 100, 10)},
        {H::Bottom, {0, -45}, QRectF(100, 100, 100, 10)},
        {H::BottomRight, {-95, -45}, QRectF(100, 100, 10, 10)},
        {H::TopLeft, {-20, -10}, QRectF(80, 90, 120, 60)},
        {H::TopRight, {5, 5}, QRectF(100, 105, 105, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.handle));
        l->setLocation(QRectF(100, 100, 100, 50));
        band->beginDrag(c.handle, {0, 0});
        band->dragTo(c.to);
        band->endDrag();
        EXPECT_EQ(l->location(), c.expect);
        EXPECT_EQ(band->location(), c.expect);
    }
}

TEST(Layers, RemovingTheMarkedLayerEmptiesTheBand)
{
    LayerCollection layers;
    auto* l = layers.create<BitmapLayer>();
    auto* band = layers.create<RubberBandLayer>();
    band->setChild(l);
    layers.remove(l);
    EXPECT_EQ(band->child(), nullptr);
    EXPECT_EQ(layers.count(), 1);
    band->beginDrag(RubberBandLayer::Handle::Move, {0, 0});
    band->dragTo({5, 5});  // nothing to move, no crash
}

TEST(Layers, RenderLeavesTheRubberBandOut)
{
    LayerCollection layers;
    auto* l = layers.create<BitmapLayer>();
    l->setBitmap(Bitmap32(1, 1, kRed));
    l->setLocation(QRectF(10, 10, 20, 20));
    layers.create<RubberBandLayer>()->setChild(l);

    Bitmap32 withBand(40, 40, kGrey);
    layers.paint(withBand, LayerMapping{});
    Bitmap32 frame(40, 40, kGrey);
    layers.render(frame);
    EXPECT_NE(withBand, frame);
    Bitmap32 expected(40, 40, kGrey);
    expected.fillRect(QRect(10, 10, 20, 20), kRed);
    EXPECT_EQ(frame, expected);
}

// ------------------------------------------------------------ the widget with the mouse

struct ShownView {
    ImageView view;
    BitmapLayer* layer;

    explicit ShownView(double scale)
    {
        view.resize(640, 480);
        view.setBitmap(Bitmap32(640, 480, kGrey));
        view.setScale(scale);
        layer = view.layers().create<BitmapLayer>();
        layer->setBitmap(Bitmap32(4, 4, kRed));
        layer->setLocation(QRectF(100, 100, 100, 50));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QWidget* vp() { return view.viewport(); }
};

TEST(ImageViewMouse, PressSelectsAndDragMovesTheLayer)
{
    ShownView s(1.0);
    QSignalSpy sel(&s.view, &ImageView::selectionChanged);
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(s.view.selected(), s.layer);
    EXPECT_EQ(sel.count(), 1);
    QTest::mouseMove(s.vp(), QPoint(170, 130));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(170, 130));
    EXPECT_EQ(s.layer->location(), QRectF(120, 110, 100, 50));

    // A press on empty picture clears the selection.
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(500, 400));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(500, 400));
    EXPECT_EQ(s.view.selected(), nullptr);
    EXPECT_FALSE(s.view.rubberBand()->visible());
}

TEST(ImageViewMouse, HandleResizesButNotBelowTenByTen)
{
    ShownView s(1.0);
    s.view.setSelected(s.layer);
    // Bottom-right handle at (200, 150).
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(s.vp(), QPoint(240, 170));
    EXPECT_EQ(s.layer->location(), QRectF(100, 100, 140, 70));
    QTest::mouseMove(s.vp(), QPoint(20, 20));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(s.layer->location(), QRectF(100, 100, 10, 10));

    // Left handle at (100, 105): dragging past the right edge stops 10 short.
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(100, 105));
    QTest::mouseMove(s.vp(), QPoint(300, 105));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(300, 105));
    EXPECT_EQ(s.layer->location(), QRectF(100, 100, 10, 10));
}

TEST(ImageViewMouse, DragsAreInPicturePixelsAtAnyScale)
{
    ShownView s(0.5);
    // 640 x 480 at half size is centred in the 640 x 480 view: offset (160, 120).
    const LayerMapping m = s.view.mapping();
    EXPECT_EQ(m.offset, QPointF(160, 120));
    EXPECT_EQ(s.view.layerAt(QPointF(215, 175)), s.layer);
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(215, 175));
    QTest::mouseMove(s.vp(), QPoint(225, 185));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(225, 185));
    EXPECT_EQ(s.layer->location(), QRectF(120, 120, 100, 50));
}

TEST(ImageViewMouse, PressHandlerCanHandThePressToTheBand)
{
    ShownView s(1.0);
    s.view.setAutoSelect(false);
    QObject::connect(&s.view, &ImageView::layerPressed, &s.view,
                     [&](Layer* hit, QPointF picturePt, Qt::MouseButton) {
                         s.view.setSelected(hit);
                         s.view.beginBandDrag(s.view.pictureToControl(picturePt));
                     });
    // A press on the layer selects it and moves it at once.
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(150, 120));
    QTest::mouseMove(s.vp(), QPoint(160, 125));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(160, 125));
    EXPECT_EQ(s.view.selected(), s.layer);
    EXPECT_EQ(s.layer->location(), QRectF(110, 105, 100, 50));
    // A press on its top edge resizes it.
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(160, 105));
    QTest::mouseMove(s.vp(), QPoint(160, 95));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(160, 95));
    EXPECT_EQ(s.layer->location(), QRectF(110, 95, 100, 60));
}

TEST(ImageViewMouse, ViewPaintsPictureLayersAndBand)
{
    ShownView s(1.0);
    s.view.setSelected(s.layer);
    const Bitmap32 buf = s.view.renderBuffer();
    ASSERT_EQ(buf.width(), 640);
    EXPECT_EQ(buf.pixel(50, 50), kGrey);
    EXPECT_EQ(buf.pixel(150, 125), kRed);
    // The band's handle at the top-left corner is drawn over the picture.
    EXPECT_NE(buf.pixel(100, 100), kGrey);
}

TEST(ImageViewMouse, TransparentPartsOfThePictureShowBlack)
{
    ShownView s(1.0);
    s.view.setBitmap(Bitmap32(640, 480));  // cleared to 0
    const QImage shown = s.vp()->grab().toImage();
    EXPECT_EQ(shown.pixel(20, 20) & 0xFFFFFFu, 0u);
    EXPECT_EQ(s.view.renderBuffer().pixel(20, 20), color32(0, 0, 0));
}

// ------------------------------------------------------------ shrinking

// One-pixel black and white lines (or a checkerboard): shrunk by picking
// pixels they turn all black or all white; filtered they turn grey.
Bitmap32 finePattern(int w, int h, int kind)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int bit = kind == 0 ? x & 1 : kind == 1 ? y & 1 : (x + y) & 1;
            b.setPixel(x, y, bit ? color32(255, 255, 255) : color32(0, 0, 0));
        }
    return b;
}

TEST(ImageViewShrink, FitAveragesFinePatternsAndOneToOneShowsThePixels)
{
    const struct {
        const char* name;
        int kind;
    } patterns[] = {{"columns", 0}, {"rows", 1}, {"checkerboard", 2}};
    for (const auto& c : patterns) {
        SCOPED_TRACE(c.name);
        QWidget form;
        auto* view = new ImageView(&form);
        view->setGeometry(0, 0, 320, 240);
        // As the dialogs' views: no scroll bars.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* fit = new QPushButton(QStringLiteral("Fit"), &form);
        fit->setObjectName("btnFit");
        fit->setGeometry(0, 250, 60, 24);
        auto* actual = new QPushButton(QStringLiteral("1:1"), &form);
        actual->setObjectName("btnActual");
        actual->setGeometry(70, 250, 60, 24);
        view->connectZoomButtons(&form);
        form.resize(330, 280);
        const Bitmap32 picture = finePattern(640, 480, c.kind);
        view->setBitmap(picture);
        // An icon layer of the same pattern, shrunk with the frame.
        auto* icon = view->layers().create<BitmapLayer>();
        icon->setBitmap(finePattern(100, 100, c.kind));
        icon->setLocation(QRectF(20, 20, 100, 100));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        QTest::mouseClick(fit, Qt::LeftButton, {}, fit->rect().center());
        ASSERT_DOUBLE_EQ(view->scale(), 0.5);
        const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(320, 240));
        int outside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int v = qRed(shown.pixel(x, y));
                if (v < 112 || v > 143)
                    ++outside;
            }
        // Every shown pixel is the grey mean of the lines it covers.
        EXPECT_EQ(outside, 0);

        QTest::mouseClick(actual, Qt::LeftButton, {}, actual->rect().center());
        ASSERT_DOUBLE_EQ(view->scale(), 1.0);
        // Exactly the frame as the movie gets it: the picture with the icon
        // drawn at its own size.
        Bitmap32 frame = picture;
        view->layers().render(frame);
        const Bitmap32 buffer = view->renderBuffer();
        ASSERT_FALSE(buffer.empty());
        EXPECT_EQ(buffer, frame.copy(buffer.boundsRect()));
    }
}

}  // namespace
}  // namespace zib
