// Makes the suite's own decoration content at build time:
//   BALLOON_01..08, 10, 11 .ztxt  the balloon dialog's built-in balloons
//   BORDERn_D.zimg, BORDERn_P.bmp  eight border pictures (content body and a
//                                 small chooser preview), n = 1..8
//   ICON_01..08.zimg              decoration icons
//   FRAME_01.zfrm                 a frame content
// Everything is drawn here with QPainter (antialiased); nothing is taken
// from elsewhere.
//
//   zib_contentgen <content folder> [--seeds <corpus folder>]
// --seeds also writes small seed inputs for the content readers' fuzzers.
#include "tools/content/content_writer.h"

#include "platform/bmp.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace zib;
using namespace zib::contentwriter;

namespace {

// Every picture starts as fully transparent premultiplied ARGB, so anything a drawer leaves
// unpainted (the middle of a border, the space around a balloon) stays see-through in the output.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Converts the premultiplied canvas to plain ARGB32 before building the Bitmap32, so the colour
// channels arrive unscaled by alpha.
Bitmap32 toBitmap(const QImage& img)
{
    return Bitmap32::fromImage(img.convertToFormat(QImage::Format_ARGB32));
}

// Called on every painter that draws a content picture. Antialiasing gives all paths soft edges.
// Smooth pixmap transform only matters when an image is drawn scaled.
void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// --- balloons ---

struct Balloon {
    // Feeds the file name through "BALLOON_%02d.ztxt", so 10 becomes BALLOON_10.ztxt.
    int number;
    // Handed to ztxt together with the encoded picture of this balloon.
    TextRect text;
    // Paints the whole balloon onto a 256 x 192 canvas that prepare() has already set up.
    std::function<void(QPainter&)> draw;
};

// Each drawer keeps its shape, drop shadow included, inside this size. For example, balloon 1's
// tail tip at y 184 plus the 4-pixel shadow offset ends at 188, below 192.
constexpr int kBalloonW = 256, kBalloonH = 192;

// The tail's two base points lie on an ellipse shrunk to 0.9 of the body, so they sit inside the
// oval and the union has no gap. Angles are in degrees with y pointing down, so 90 is straight
// down. Balloon 1 passes 125 ± 12: bases at 113° and 137° are both lower-left, and the tail runs
// to the tip (34, 184).
QPainterPath ovalWithTail(const QRectF& body, QPointF tip, qreal baseAngle, qreal spread)
{
    QPainterPath oval;
    oval.addEllipse(body);
    const QPointF c = body.center();
    auto onOval = [&](qreal deg) {
        const qreal a = qDegreesToRadians(deg);
        return QPointF(c.x() + body.width() / 2 * 0.9 * std::cos(a),
                       c.y() + body.height() / 2 * 0.9 * std::sin(a));
    };
    QPainterPath tail;
    tail.moveTo(onOval(baseAngle - spread));
    // The first side's control point is the midpoint pushed 4 pixels down, so that side bows. The
    // second side uses the plain midpoint as control, which makes it a straight line.
    tail.quadTo((onOval(baseAngle - spread) + tip) / 2 + QPointF(0, 4), tip);
    tail.quadTo((onOval(baseAngle + spread) + tip) / 2, onOval(baseAngle + spread));
    tail.closeSubpath();
    // Uniting gives one outline, so the later stroke does not run across the joint between body
    // and tail.
    return oval.united(tail);
}

// The triangle a–tip–b is united with the box. a and b must lie inside the body, or a notch
// appears. Balloon 2 puts them at y 136, inside a body whose bottom is 140.
QPainterPath roundRectWithTail(const QRectF& body, qreal radius, QPointF a, QPointF tip, QPointF b)
{
    QPainterPath box;
    box.addRoundedRect(body, radius, radius);
    QPainterPath tail;
    tail.moveTo(a);
    tail.lineTo(tip);
    tail.lineTo(b);
    tail.closeSubpath();
    return box.united(tail);
}

// The shadow is painted first, offset 3 right and 4 down at alpha 50, so the fill covers it except
// where it sticks out. save/restore keeps the offset off the fill and stroke. The pen is centred
// on the path, so half its width lies outside the shape. The style argument gives balloon 11 its
// dashed outline.
void fillOutline(QPainter& p, const QPainterPath& path, QColor fill, QColor line, qreal width,
                 Qt::PenStyle style = Qt::SolidLine)
{
    // A soft drop shadow under the shape.
    p.save();
    p.translate(3, 4);
    p.fillPath(path, QColor(0, 0, 0, 50));
    p.restore();
    p.fillPath(path, fill);
    QPen pen(line, width, style, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(path, pen);
}

// A core ellipse, inset 12% of the width and 15% of the height, plus `bumps` circles of radius
// 0.2·height. Their centres sit on an ellipse inset by that radius, so each bump touches r's edge.
// For r = 228 x 140 with 10 bumps: radius 28, centres on half-axes 86 and 42, one every 36°. That
// gives 86 + 28 = 114, exactly half the width.
QPainterPath cloud(const QRectF& r, int bumps)
{
    QPainterPath path;
    path.addEllipse(r.adjusted(r.width() * 0.12, r.height() * 0.15, -r.width() * 0.12, -r.height() * 0.15));
    const QPointF c = r.center();
    for (int i = 0; i < bumps; ++i) {
        const qreal a = 2 * M_PI * i / bumps;
        const QPointF q(c.x() + (r.width() / 2 - r.height() * 0.2) * std::cos(a),
                        c.y() + (r.height() / 2 - r.height() * 0.2) * std::sin(a));
        QPainterPath bump;
        bump.addEllipse(q, r.height() * 0.2, r.height() * 0.2);
        // United one bump at a time, so the result is a single outline and the stroke draws no
        // arcs inside the cloud.
        path = path.united(bump);
    }
    return path;
}

// Builds the balloon list in file order. Only the numbers listed here are written.
std::vector<Balloon> balloons()
{
    std::vector<Balloon> list;
    // 1: classic white oval, tail down-left.
    list.push_back({1, {48, 40, 208, 124}, [](QPainter& p) {
                        fillOutline(p, ovalWithTail(QRectF(12, 10, 232, 140), QPointF(34, 184), 125, 12),
                                    Qt::white, QColor(30, 30, 30), 4);
                    }});
    // 2: rounded box, tail down-right.
    list.push_back({2, {30, 28, 226, 122}, [](QPainter& p) {
                        fillOutline(p,
                                    roundRectWithTail(QRectF(10, 10, 236, 130), 26, QPointF(170, 136),
                                                      QPointF(214, 184), QPointF(200, 136)),
                                    Qt::white, QColor(30, 30, 30), 4);
                    }});
    // 3: thought cloud with trailing bubbles.
    list.push_back({3, {52, 40, 204, 112}, [](QPainter& p) {
                        const QPainterPath c = cloud(QRectF(14, 8, 228, 140), 10);
                        fillOutline(p, c, Qt::white, QColor(60, 60, 60), 3.5);
                        QPainterPath b1, b2;
                        b1.addEllipse(QPointF(52, 160), 11, 9);
                        b2.addEllipse(QPointF(30, 180), 7, 6);
                        fillOutline(p, b1, Qt::white, QColor(60, 60, 60), 3);
                        fillOutline(p, b2, Qt::white, QColor(60, 60, 60), 3);
                    }});
    // 4: shout, a yellow burst with a red outline.
    list.push_back({4, {70, 58, 186, 130}, [](QPainter& p) {
                        QPainterPath star;
                        const QPointF c(128, 94);
                        const int points = 14;
                        // 28 vertices alternate between the outer radii (124, 90) for even i and
                        // the inner radii (92, 62) for odd i, starting straight up. Around centre
                        // (128, 94) the outer points reach x 4..252 and y 4..184, inside the
                        // canvas even with the shadow.
                        for (int i = 0; i < 2 * points; ++i) {
                            const qreal a = M_PI * i / points - M_PI / 2;
                            const qreal rx = (i % 2 ? 92 : 124), ry = (i % 2 ? 62 : 90);
                            const QPointF q(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a));
                            if (i == 0)
                                star.moveTo(q);
                            else
                                star.lineTo(q);
                        }
                        star.closeSubpath();
                        fillOutline(p, star, QColor(255, 232, 64), QColor(214, 40, 40), 4);
                    }});
    // 5: pink oval, tail down-right.
    list.push_back({5, {48, 40, 208, 124}, [](QPainter& p) {
                        fillOutline(p, ovalWithTail(QRectF(12, 10, 232, 140), QPointF(226, 184), 55, 12),
                                    QColor(255, 222, 236), QColor(214, 84, 140), 4);
                    }});
    // 6: sky-blue box, tail up-left.
    list.push_back({6, {30, 66, 226, 162}, [](QPainter& p) {
                        fillOutline(p,
                                    roundRectWithTail(QRectF(10, 50, 236, 130), 22, QPointF(50, 54),
                                                      QPointF(36, 6), QPointF(84, 54)),
                                    QColor(214, 238, 255), QColor(40, 110, 190), 4);
                    }});
    // 7: mint cloud, tail down-left.
    list.push_back({7, {56, 44, 200, 110}, [](QPainter& p) {
                        QPainterPath c = cloud(QRectF(14, 8, 228, 136), 9);
                        QPainterPath tail;
                        // The tail is two curves, from (70, 120) out to the tip (28, 184) and back
                        // to (104, 126). Both ends lie inside the cloud so the union is seamless.
                        tail.moveTo(70, 120);
                        tail.quadTo(60, 160, 28, 184);
                        tail.quadTo(84, 166, 104, 126);
                        tail.closeSubpath();
                        fillOutline(p, c.united(tail), QColor(220, 250, 226), QColor(40, 140, 80), 3.5);
                    }});
    // 8: caption box with a double outline.
    list.push_back({8, {28, 28, 228, 150}, [](QPainter& p) {
                        QPainterPath box;
                        box.addRoundedRect(QRectF(8, 8, 240, 164), 12, 12);
                        fillOutline(p, box, QColor(255, 250, 236), QColor(120, 80, 40), 4);
                        // The inner line sits 8 pixels inside the outer box and is only stroked,
                        // with no shadow, giving the double outline.
                        QPainterPath inner;
                        inner.addRoundedRect(QRectF(16, 16, 224, 148), 8, 8);
                        p.strokePath(inner, QPen(QColor(120, 80, 40), 1.5));
                    }});
    // 10: oval with a tail to the left.
    list.push_back({10, {62, 40, 214, 124}, [](QPainter& p) {
                        fillOutline(p, ovalWithTail(QRectF(30, 12, 214, 156), QPointF(4, 150), 150, 12),
                                    Qt::white, QColor(30, 30, 30), 4);
                    }});
    // 11: whisper, dashed outline.
    list.push_back({11, {48, 40, 208, 124}, [](QPainter& p) {
                        fillOutline(p, ovalWithTail(QRectF(12, 10, 232, 140), QPointF(40, 184), 120, 10),
                                    QColor(250, 250, 255), QColor(90, 90, 120), 3.5, Qt::DashLine);
                    }});
    return list;
}

// --- borders (640 x 480, transparent middle) ---

constexpr int kBorderW = 640, kBorderH = 480;

void border1(QPainter& p)  // gilded wooden frame
{
    QPainterPath outer, inner;
    outer.addRect(0, 0, kBorderW, kBorderH);
    inner.addRoundedRect(QRectF(40, 40, kBorderW - 80, kBorderH - 80), 6, 6);
    const QPainterPath band = outer.subtracted(inner);
    QLinearGradient g(0, 0, 40, 40);
    g.setSpread(QGradient::ReflectSpread);
    g.setColorAt(0, QColor(110, 62, 28));
    g.setColorAt(0.5, QColor(160, 98, 48));
    g.setColorAt(1, QColor(92, 50, 20));
    p.fillPath(band, g);
    p.strokePath(inner, QPen(QColor(232, 196, 96), 5));
    p.strokePath(inner.translated(0, 0), QPen(QColor(120, 90, 30), 1));
}

// Two 56-pixel strips, top and bottom. Sprocket holes are 22 x 24, one every 40 pixels from x 14,
// at y 16 and y 440. The last column starts at 614 and ends at 636, so each strip gets 16 holes
// and 32 subtractions in all.
void border2(QPainter& p)  // film strip
{
    QPainterPath strip;
    strip.addRect(0, 0, kBorderW, 56);
    strip.addRect(0, kBorderH - 56, kBorderW, 56);
    for (int x = 14; x < kBorderW; x += 40)
        for (int y : {16, kBorderH - 40}) {
            QPainterPath hole;
            hole.addRoundedRect(QRectF(x, y, 22, 24), 4, 4);
            strip = strip.subtracted(hole);
        }
    p.fillPath(strip, QColor(24, 24, 28));
}

void border3(QPainter& p)  // soft dark vignette
{
    // A radial gradient squeezed to the picture's shape.
    p.save();
    // Scaling y by 480/640 = 0.75 turns the gradient's circle into an ellipse of the picture's
    // shape. The radius is 640·0.72 = 460.8, clear up to 0.6 of it and reaching alpha 230 at the
    // rim. A picture corner maps to distance about 452.5, so the corners are nearly, but not
    // fully, that dark.
    p.translate(kBorderW / 2.0, kBorderH / 2.0);
    p.scale(1.0, double(kBorderH) / kBorderW);
    QRadialGradient g(QPointF(0, 0), kBorderW * 0.72);
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(0.6, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 230));
    // The square spans ±640 in scaled units, which is ±480 vertically on the picture, so the whole
    // picture is covered.
    p.fillRect(QRectF(-kBorderW, -kBorderW, 2.0 * kBorderW, 2.0 * kBorderW), g);
    p.restore();
}

// Starts at the bottom point (0.9·s below c), and two mirrored cubics meet at the top notch 0.35·s
// above c and come back. With no closeSubpath the path ends where it began, so fills and strokes
// still treat it as closed.
QPainterPath heart(QPointF c, qreal s)
{
    QPainterPath h;
    h.moveTo(c.x(), c.y() + s * 0.9);
    h.cubicTo(c.x() - s * 1.6, c.y() - s * 0.1, c.x() - s * 0.6, c.y() - s * 1.2, c.x(), c.y() - s * 0.35);
    h.cubicTo(c.x() + s * 0.6, c.y() - s * 1.2, c.x() + s * 1.6, c.y() - s * 0.1, c.x(), c.y() + s * 0.9);
    return h;
}

// Makes 2·points vertices, the first straight up, alternating between radius r and r·inner. The
// default gives a five-point star; the frame rosette uses 4 points and 0.4.
QPainterPath starPath(QPointF c, qreal r, int points = 5, qreal inner = 0.45)
{
    QPainterPath s;
    for (int i = 0; i < 2 * points; ++i) {
        const qreal a = M_PI * i / points - M_PI / 2;
        const qreal rr = i % 2 ? r * inner : r;
        const QPointF q(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0)
            s.moveTo(q);
        else
            s.lineTo(q);
    }
    s.closeSubpath();
    return s;
}

// Calls f at evenly spaced points around a rectangle's outline.
void aroundEdge(const QRectF& r, qreal step, const std::function<void(QPointF, int)>& f)
{
    // i counts calls across both loops, so callers can cycle sizes and colours with i % 2 or i %
    // 3. The top/bottom loop starts at the left corners and runs while x ≤ right + 0.5. The right
    // corners are reached only when the width is a multiple of the step. The side loop skips the
    // top and bottom rows. For border4: x takes 13 values from 26 to 573.2, y takes 9 values from
    // 71.6 to 436.4, for 44 calls in all.
    int i = 0;
    for (qreal x = r.left(); x <= r.right() + 0.5; x += step) {
        f(QPointF(x, r.top()), i++);
        f(QPointF(x, r.bottom()), i++);
    }
    for (qreal y = r.top() + step; y < r.bottom() - 0.5; y += step) {
        f(QPointF(r.left(), y), i++);
        f(QPointF(r.right(), y), i++);
    }
}

void border4(QPainter& p)  // hearts
{
    const QColor colours[] = {QColor(240, 80, 120), QColor(255, 150, 180), QColor(214, 40, 90)};
    // Hearts cycle together through sizes 18, 21 and 24 and the three colours. Each gets a 2, 3
    // offset shadow and a white outline.
    aroundEdge(QRectF(26, 26, kBorderW - 52, kBorderH - 52), 45.6, [&](QPointF c, int i) {
        const QPainterPath h = heart(c, 18 + (i % 3) * 3);
        p.fillPath(h.translated(2, 3), QColor(0, 0, 0, 50));
        p.fillPath(h, colours[i % 3]);
        p.strokePath(h, QPen(Qt::white, 2));
    });
}

// The star rectangle at 17 runs along the middle of the 34-pixel band. Star radius alternates 12/9
// with i % 2, and every third star (i % 3 == 0) is white.
void border5(QPainter& p)  // night band with stars
{
    QPainterPath outer, inner;
    outer.addRect(0, 0, kBorderW, kBorderH);
    inner.addRoundedRect(QRectF(34, 34, kBorderW - 68, kBorderH - 68), 18, 18);
    QLinearGradient g(0, 0, 0, kBorderH);
    g.setColorAt(0, QColor(20, 30, 90));
    g.setColorAt(1, QColor(60, 20, 100));
    p.fillPath(outer.subtracted(inner), g);
    aroundEdge(QRectF(17, 17, kBorderW - 34, kBorderH - 34), 40, [&](QPointF c, int i) {
        p.fillPath(starPath(c, i % 2 ? 9 : 12), i % 3 ? QColor(255, 236, 120) : Qt::white);
    });
    p.strokePath(inner, QPen(QColor(255, 236, 120, 200), 2));
}

// The opening is inset 30 at the top and sides. Its height is 480 − 110 = 370, so it ends at y 400
// and leaves an 80-pixel bottom margin. Outside the outer rounded corners the picture stays
// transparent.
void border6(QPainter& p)  // white photo frame, wider at the bottom
{
    QPainterPath outer, inner;
    outer.addRoundedRect(QRectF(0, 0, kBorderW, kBorderH), 10, 10);
    inner.addRect(QRectF(30, 30, kBorderW - 60, kBorderH - 110));
    p.fillPath(outer.subtracted(inner), QColor(250, 250, 246));
    p.strokePath(inner, QPen(QColor(200, 200, 196), 2));
}

// Six petals at 60° steps, centred 0.55·r out with radius 0.42·r, so they reach about 0.97·r. The
// yellow centre of radius 0.3·r is drawn last, over the petal bases.
void flower(QPainter& p, QPointF c, qreal r, QColor petal)
{
    for (int i = 0; i < 6; ++i) {
        const qreal a = M_PI * i / 3;
        QPainterPath e;
        const QPointF at(c.x() + r * 0.55 * std::cos(a), c.y() + r * 0.55 * std::sin(a));
        e.addEllipse(at, r * 0.42, r * 0.42);
        p.fillPath(e, petal);
        p.strokePath(e, QPen(petal.darker(130), 1.5));
    }
    QPainterPath centre;
    centre.addEllipse(c, r * 0.3, r * 0.3);
    p.fillPath(centre, QColor(255, 200, 40));
}

void border7(QPainter& p)  // flowers and leaves in the corners
{
    const QPointF corners[] = {{0, 0}, {kBorderW, 0}, {0, kBorderH}, {kBorderW, kBorderH}};
    const QColor petals[] = {QColor(255, 140, 170), QColor(190, 150, 255), QColor(255, 180, 90),
                             QColor(140, 200, 255)};
    for (int k = 0; k < 4; ++k) {
        const QPointF c = corners[k];
        // sx and sy point from the corner into the picture. For the top-right corner (640, 0) they
        // are −1 and 1.
        const qreal sx = c.x() == 0 ? 1 : -1, sy = c.y() == 0 ? 1 : -1;
        for (int i = 0; i < 3; ++i) {
            QPainterPath leaf;
            const QPointF base(c.x() + sx * 20, c.y() + sy * 20);
            // i / 2.0 gives leaf angles of 0°, 45° and 90°. Each leaf is 120 long from a base 20
            // in from the corner. `off` is perpendicular to the leaf at 0.2 of its length, so the
            // two curves bulge to opposite sides and form a lens.
            const qreal a = M_PI / 2 * (i / 2.0);
            const QPointF tipPoint(base.x() + sx * 120 * std::cos(a), base.y() + sy * 120 * std::sin(a));
            const QPointF mid = (base + tipPoint) / 2;
            const QPointF off(-(tipPoint.y() - base.y()) * 0.2, (tipPoint.x() - base.x()) * 0.2);
            leaf.moveTo(base);
            leaf.quadTo(mid + off, tipPoint);
            leaf.quadTo(mid - off, base);
            p.fillPath(leaf, QColor(70, 160, 80));
        }
        // One large flower near the corner and two small ones along its two edges. Petal colours
        // rotate by corner so neighbouring flowers differ.
        flower(p, QPointF(c.x() + sx * 46, c.y() + sy * 46), 34, petals[k]);
        flower(p, QPointF(c.x() + sx * 112, c.y() + sy * 24), 20, petals[(k + 1) % 4]);
        flower(p, QPointF(c.x() + sx * 24, c.y() + sy * 108), 20, petals[(k + 2) % 4]);
    }
}

void border8(QPainter& p)  // polka dots on a bright band
{
    QPainterPath outer, inner;
    outer.addRect(0, 0, kBorderW, kBorderH);
    inner.addRoundedRect(QRectF(30, 30, kBorderW - 60, kBorderH - 60), 24, 24);
    const QPainterPath band = outer.subtracted(inner);
    p.fillPath(band, QColor(255, 214, 80));
    p.save();
    // Clipping to the band keeps dots out of the opening. The grid runs 20 pixels past the picture
    // so partial dots fill the outer edge. Odd rows shift 11 to stagger the dots, and i keeps
    // counting across rows so the colours shift too. The white line is drawn after restore so the
    // clip does not cut it.
    p.setClipPath(band);
    const QColor dots[] = {QColor(240, 90, 90), QColor(80, 170, 240), QColor(90, 200, 120)};
    int i = 0;
    for (int y = 0; y < kBorderH + 20; y += 22)
        for (int x = (y / 22) % 2 ? 11 : 0; x < kBorderW + 20; x += 22) {
            QPainterPath d;
            d.addEllipse(QPointF(x, y), 6, 6);
            p.fillPath(d, dots[i++ % 3]);
        }
    p.restore();
    p.strokePath(inner, QPen(Qt::white, 4));
}

// --- icons (128 x 128) ---

void iconStar(QPainter& p)
{
    // The centre sits at 68 so the top point lands at y 10, where the vertical gradient starts.
    const QPainterPath s = starPath(QPointF(64, 68), 58);
    QLinearGradient g(0, 10, 0, 120);
    g.setColorAt(0, QColor(255, 240, 120));
    g.setColorAt(1, QColor(250, 170, 20));
    p.fillPath(s, g);
    p.strokePath(s, QPen(QColor(200, 120, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}
void iconHeart(QPainter& p)
{
    // With s = 54 the bottom tip is at 112.6 and the notch at 45.1. The radial gradient's
    // off-centre origin puts the highlight upper left.
    const QPainterPath h = heart(QPointF(64, 64), 54);
    QRadialGradient g(QPointF(46, 40), 80);
    g.setColorAt(0, QColor(255, 140, 160));
    g.setColorAt(1, QColor(210, 20, 60));
    p.fillPath(h, g);
    p.strokePath(h, QPen(QColor(150, 10, 40), 3));
}
void iconFlower(QPainter& p)
{
    QPainterPath stem;
    stem.moveTo(64, 70);
    stem.quadTo(70, 100, 62, 126);
    // The stem is drawn first so the flower, reaching about 48.5 pixels from (64, 52), covers its
    // top end.
    p.strokePath(stem, QPen(QColor(60, 150, 70), 6, Qt::SolidLine, Qt::RoundCap));
    flower(p, QPointF(64, 52), 50, QColor(250, 120, 170));
}
void iconSun(QPainter& p)
{
    // Twelve rays, one every 30°. Each is a triangle with its base on radius 40, ±0.18 rad wide,
    // and its tip at radius 62. The disc of radius 38 drawn afterwards hides the ray bases.
    for (int i = 0; i < 12; ++i) {
        const qreal a = M_PI * i / 6;
        QPainterPath ray;
        ray.moveTo(64 + 40 * std::cos(a - 0.18), 64 + 40 * std::sin(a - 0.18));
        ray.lineTo(64 + 62 * std::cos(a), 64 + 62 * std::sin(a));
        ray.lineTo(64 + 40 * std::cos(a + 0.18), 64 + 40 * std::sin(a + 0.18));
        ray.closeSubpath();
        p.fillPath(ray, QColor(255, 160, 30));
    }
    QPainterPath disc;
    disc.addEllipse(QPointF(64, 64), 38, 38);
    QRadialGradient g(QPointF(54, 52), 50);
    g.setColorAt(0, QColor(255, 250, 160));
    g.setColorAt(1, QColor(255, 190, 30));
    p.fillPath(disc, g);
}
void iconNote(QPainter& p)
{
    QPainterPath n;
    n.addEllipse(QPointF(36, 100), 20, 15);
    n.addEllipse(QPointF(94, 88), 20, 15);
    n.addRect(QRectF(50, 24, 8, 78));
    n.addRect(QRectF(108, 12, 8, 78));
    QPainterPath beam;
    beam.moveTo(50, 24);
    beam.lineTo(116, 12);
    beam.lineTo(116, 30);
    beam.lineTo(50, 42);
    beam.closeSubpath();
    // Uniting merges heads, stems and beam into one outline, so the stroke traces only the note's
    // outer edge.
    n = n.united(beam);
    p.fillPath(n, QColor(60, 70, 160));
    p.strokePath(n, QPen(QColor(30, 30, 90), 2));
}
void iconSmile(QPainter& p)
{
    QPainterPath face;
    face.addEllipse(QPointF(64, 64), 58, 58);
    QRadialGradient g(QPointF(48, 44), 90);
    g.setColorAt(0, QColor(255, 240, 120));
    g.setColorAt(1, QColor(250, 200, 30));
    p.fillPath(face, g);
    p.strokePath(face, QPen(QColor(190, 130, 0), 3));
    QPainterPath eyes;
    eyes.addEllipse(QPointF(44, 50), 7, 10);
    eyes.addEllipse(QPointF(84, 50), 7, 10);
    p.fillPath(eyes, QColor(60, 40, 20));
    QPainterPath mouth;
    mouth.moveTo(34, 76);
    mouth.quadTo(64, 110, 94, 76);
    p.strokePath(mouth, QPen(QColor(60, 40, 20), 6, Qt::SolidLine, Qt::RoundCap));
}
void iconCrown(QPainter& p)
{
    QPainterPath c;
    c.moveTo(14, 100);
    c.lineTo(8, 36);
    c.lineTo(40, 64);
    c.lineTo(64, 22);
    c.lineTo(88, 64);
    c.lineTo(120, 36);
    c.lineTo(114, 100);
    c.closeSubpath();
    // The band is added as a separate subpath, not united. Its whole outline, including its top
    // edge across the crown's base, therefore gets stroked. The gems then sit on the band's middle
    // line, y 105.
    c.addRoundedRect(QRectF(12, 96, 104, 18), 4, 4);
    QLinearGradient g(0, 20, 0, 114);
    g.setColorAt(0, QColor(255, 236, 130));
    g.setColorAt(1, QColor(220, 160, 20));
    p.fillPath(c, g);
    p.strokePath(c, QPen(QColor(160, 100, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QColor gems[] = {QColor(220, 30, 60), QColor(40, 120, 230), QColor(40, 180, 90)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath gem;
        gem.addEllipse(QPointF(36 + 28 * i, 105), 6, 6);
        p.fillPath(gem, gems[i]);
    }
}
void iconBolt(QPainter& p)
{
    // One closed zigzag: down-left from the top, a step right, down to the bottom tip, back up and
    // right, a step left, and up to the top again.
    QPainterPath b;
    b.moveTo(76, 4);
    b.lineTo(24, 72);
    b.lineTo(58, 72);
    b.lineTo(44, 124);
    b.lineTo(104, 50);
    b.lineTo(68, 50);
    b.lineTo(86, 4);
    b.closeSubpath();
    QLinearGradient g(0, 0, 0, 128);
    g.setColorAt(0, QColor(255, 250, 150));
    g.setColorAt(1, QColor(255, 180, 0));
    p.fillPath(b, g);
    p.strokePath(b, QPen(QColor(190, 110, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// --- frame source: 48 x 48, corners 16 x 16, edge pieces 16 long ---

QImage frameSource()
{
    // A 3 x 3 grid of 16-pixel cells: corner pieces in the corner cells, edge pieces in the middle
    // cells, and the centre cell left transparent. These sizes match the FrameHeader written in
    // makeContent.
    QImage img = canvas(48, 48);
    QPainter p(&img);
    prepare(p);
    const QColor gold(214, 170, 60), dark(130, 90, 20), light(255, 236, 160);
    // Edge bands: a gold rail with a bead every 16 pixels, so tiles join.
    auto band = [&](QRectF r, bool horizontal) {
        // The gradient runs across the rail, dark–light–dark, so it looks rounded and is the same
        // along the whole tile. Repeated tiles therefore join without a seam.
        QLinearGradient g(r.topLeft(), horizontal ? r.bottomLeft() : r.topRight());
        g.setColorAt(0, dark);
        g.setColorAt(0.5, light);
        g.setColorAt(1, dark);
        // Insetting 3 on each side leaves a 10-pixel rail in a 16-pixel piece.
        const qreal across = 3;  // the rail is a little thinner than the piece
        p.fillRect(horizontal ? r.adjusted(0, across, 0, -across) : r.adjusted(across, 0, -across, 0), g);
        // One bead per tile, at its centre, so a tiled edge shows a bead every 16 pixels.
        const QPointF c = r.center();
        QPainterPath bead;
        bead.addEllipse(c, 3.5, 3.5);
        p.fillPath(bead, gold);
        p.strokePath(bead, QPen(dark, 1));
    };
    band(QRectF(16, 0, 16, 16), true);
    band(QRectF(16, 32, 16, 16), true);
    band(QRectF(0, 16, 16, 16), false);
    band(QRectF(32, 16, 16, 16), false);
    // Corners: a gold rosette.
    for (QPointF c : {QPointF(8, 8), QPointF(40, 8), QPointF(8, 40), QPointF(40, 40)}) {
        QPainterPath r;
        // A radius of 7.5 fills the 16-pixel corner cell almost to its edge. The gradient origin
        // is offset up and left for a highlight, and a small dark four-point star marks the
        // centre.
        r.addEllipse(c, 7.5, 7.5);
        QRadialGradient g(c - QPointF(2, 2), 9);
        g.setColorAt(0, light);
        g.setColorAt(1, gold);
        p.fillPath(r, g);
        p.strokePath(r, QPen(dark, 1.2));
        p.fillPath(starPath(c, 4.5, 4, 0.4), dark);
    }
    return img;
}

// --- output ---

void save(const std::filesystem::path& dir, const std::string& name, const Bytes& data)
{
    // Joins folder and file name; the folder must already exist.
    writeFile((dir / name).string(), data);
}

void makeContent(const std::filesystem::path& dir)
{
    // Writes the balloons, then borders, icons and the frame.
    for (const Balloon& b : balloons()) {
        QImage img = canvas(kBalloonW, kBalloonH);
        QPainter p(&img);
        prepare(p);
        b.draw(p);
        p.end();
        // The longest name, "BALLOON_11.ztxt", fits the 32-byte buffer with room to spare.
        char name[32];
        std::snprintf(name, sizeof name, "BALLOON_%02d.ztxt", b.number);
        save(dir, name, ztxt(b.text, encodePng(toBitmap(img))));
    }

    // Array order sets the number in the file name: border1 becomes BORDER1_D.zimg and
    // BORDER1_P.bmp.
    const std::function<void(QPainter&)> borders[] = {border1, border2, border3, border4,
                                                      border5, border6, border7, border8};
    for (int i = 0; i < 8; ++i) {
        QImage img = canvas(kBorderW, kBorderH);
        QPainter p(&img);
        prepare(p);
        borders[i](p);
        p.end();
        const Bitmap32 pic = toBitmap(img);
        // Colour is stored as JPEG and the mask as PNG.
        save(dir, "BORDER" + std::to_string(i + 1) + "_D.zimg",
             encodeZimg(pic, ColourCodec::Jpeg, MaskCodec::Png, 90));
        // Chooser preview: the border over the preview's grey.
        QImage preview(80, 60, QImage::Format_ARGB32);
        // The preview is opaque grey before the border is drawn over it at one eighth scale (640 →
        // 80). Transparent parts of the border show grey, and encodeBmp24 gets a fully opaque
        // image.
        preview.fill(QColor(0x80, 0x80, 0x80));
        QPainter pp(&preview);
        // This painter does not go through prepare(), so smooth scaling is set here for the
        // downscale.
        pp.setRenderHint(QPainter::SmoothPixmapTransform);
        pp.drawImage(QRectF(0, 0, 80, 60), img);
        pp.end();
        save(dir, "BORDER" + std::to_string(i + 1) + "_P.bmp", zib::encodeBmp24(toBitmap(preview)));
    }

    const std::function<void(QPainter&)> icons[] = {iconStar, iconHeart, iconFlower, iconSun,
                                                    iconNote, iconSmile, iconCrown, iconBolt};
    for (int i = 0; i < 8; ++i) {
        QImage img = canvas(128, 128);
        QPainter p(&img);
        prepare(p);
        icons[i](p);
        p.end();
        char name[32];
        std::snprintf(name, sizeof name, "ICON_%02d.zimg", i + 1);
        // Icons store both colour and mask as BMP.
        save(dir, name, encodeZimg(toBitmap(img), ColourCodec::Bmp, MaskCodec::Bmp));
    }

    // Every corner and edge piece is 16 x 16, matching the grid in frameSource().
    FrameHeader h;
    h.topLeftWidth = h.topLeftHeight = h.topRightWidth = h.topRightHeight = 16;
    h.bottomLeftWidth = h.bottomLeftHeight = h.bottomRightWidth = h.bottomRightHeight = 16;
    h.topWidth = h.bottomWidth = h.leftHeight = h.rightHeight = 16;
    h.topHeight = h.bottomHeight = h.leftWidth = h.rightWidth = 16;
    // No inner area: the middle of the frame stays transparent.
    h.innerLeft = h.innerTop = 0;
    h.innerWidthLess = h.innerHeightLess = 0x7FFFFFFF;
    h.edgeMode = 0;
    const Bytes body = encodeZimg(toBitmap(frameSource()), ColourCodec::Bmp, MaskCodec::Png);
    save(dir, "FRAME_01.zfrm", zfrm(h, body));
}

// Small valid inputs for the fuzzers, one folder per target.
void makeSeeds(const std::filesystem::path& dir)
{
    // One small star picture feeds every seed.
    QImage img = canvas(12, 10);
    {
        QPainter p(&img);
        prepare(p);
        p.fillPath(starPath(QPointF(6, 5), 5), QColor(250, 200, 40));
    }
    const Bitmap32 pic = toBitmap(img);
    // Creates one folder per fuzz target, with parents, before writing into it.
    auto seed = [&](const std::string& target, const std::string& name, const Bytes& data) {
        std::filesystem::create_directories(dir / target);
        save(dir / target, name, data);
    };
    // Three colour/mask pairings: JPEG with PNG, BMP with BMP, and JPEG with no mask.
    seed("fuzz_zimg", "jpeg_png.zimg", encodeZimg(pic, ColourCodec::Jpeg, MaskCodec::Png));
    seed("fuzz_zimg", "bmp_bmp.zimg", encodeZimg(pic, ColourCodec::Bmp, MaskCodec::Bmp));
    seed("fuzz_zimg", "jpeg_only.zimg", encodeZimg(pic, ColourCodec::Jpeg, MaskCodec::None));
    seed("fuzz_ztxt", "balloon.ztxt", ztxt({2, 2, 10, 8}, encodePng(pic)));
    // The same picture, encoded as a grey-plus-alpha PNG.
    seed("fuzz_ztxt", "palette.ztxt", ztxt({0, 0, 4, 4}, encodePng(pic, PngKind::GreyAlpha)));
    FrameHeader h;
    // Corner pieces 4 x 4, edge pieces 4 long and 3 thick. The same header is reused for the
    // second seed, which changes only edgeMode.
    h.topLeftWidth = h.topLeftHeight = h.topRightWidth = h.topRightHeight = 4;
    h.bottomLeftWidth = h.bottomLeftHeight = h.bottomRightWidth = h.bottomRightHeight = 4;
    h.topWidth = h.bottomWidth = h.leftHeight = h.rightHeight = 4;
    h.topHeight = h.bottomHeight = h.leftWidth = h.rightWidth = 3;
    h.innerLeft = h.innerTop = 3;
    h.innerWidthLess = h.innerHeightLess = 6;
    seed("fuzz_zfrm", "tiled.zfrm", zfrm(h, encodeZimg(pic, ColourCodec::Bmp, MaskCodec::Png)));
    h.edgeMode = 1;
    seed("fuzz_zfrm", "stretched.zfrm", zfrm(h, encodeZimg(pic, ColourCodec::Jpeg, MaskCodec::Bmp)));
    // Three TGA variants: default options, RLE stored top-down, and 8-bit grey with RLE and no
    // alpha bits.
    seed("fuzz_tga", "plain32.tga", encodeTga(pic));
    TgaOptions rle;
    rle.rle = true;
    rle.topDown = true;
    seed("fuzz_tga", "rle32.tga", encodeTga(pic, rle));
    TgaOptions grey;
    grey.bits = 8;
    grey.alphaBits = 0;
    grey.rle = true;
    seed("fuzz_tga", "grey_rle.tga", encodeTga(pic, grey));
}

}  // namespace

int main(int argc, char** argv)
{
    // Accepts either one argument or exactly three with "--seeds" second. Anything else prints
    // usage and exits 2.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--seeds")) {
        std::fprintf(stderr, "usage: %s <content folder> [--seeds <corpus folder>]\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        // Creates the content folder and any missing parents.
        std::filesystem::create_directories(dir);
        makeContent(dir);
        // Seeds are written only after all content succeeded. Their folder needs no creation here,
        // because seed() creates each target folder with its parents.
        if (argc == 4)
            makeSeeds(argv[3]);
    } catch (const std::exception& e) {
        // Any std::exception from either step ends the run with code 1. Files written before it
        // stay on disk.
        std::fprintf(stderr, "zib_contentgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
