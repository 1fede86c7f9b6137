// The pictures of the preview player and of the object dialogs' gauges
// (markers, transport and cut buttons, the idle picture), painted in the
// suite's own look, and the gauge's pieces that both build on.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;

namespace zib {

class ImageButton;

// The three 7 x 8 gauge markers: the play position (yellow, under the
// gauge, pointing up) and the start and end of a range (green, over the
// gauge, pointing down).  The hot spot is column 3.
enum class MarkerKind { Progress, RangeStart, RangeEnd };
QImage markerPicture(MarkerKind kind);
// A marker as a label of 7 x 8 showing its picture, with a tag, a tool tip
// and the horizontal-resize cursor.
QLabel* makeMarker(QWidget* parent, const char* name, MarkerKind kind, int tag, const QString& toolTip);

// A box that paints itself through a callback (the range gauge).
class PaintBox : public QWidget {
public:
    PaintBox(QWidget* parent, const char* name, std::function<void(QPainter&, const QRect&)> paint);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

// The gauge's background and its sunken frame, over r.
void paintGaugeFrame(QPainter& p, const QRect& r);

// The part of a "short|long" hint after the bar (all of it without a bar).
QString longHint(const char* hint);

// Glyphs of the transport buttons.
enum class PlayerGlyph { Play, Pause, Back, Forward, SetStart, SetEnd, Reset, RangeEntry, Previous, Next,
                   ZoomIn, ZoomOut, Actual, Fit };
// A button picture with a glyph: state 0 up, 1 pressed, 2 hovered, 3 disabled.
QImage playerGlyphPicture(PlayerGlyph glyph, int state, int width = 28, int height = 24);
// A picture button showing the glyph in its four states, named `name`, with
// an optional tool tip.
ImageButton* makePlayerButton(QWidget* parent, const char* name, PlayerGlyph glyph, const QString& tip = {},
                             int width = 28, int height = 24);

// The cut button's normal and blink pictures (29 x 28).
QImage cutPicture(bool blink);
// The picture shown while the player has no file.
QImage idlePicture();

// A label at a place in a colour of its own.
QLabel* makeColourLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                        const QColor& colour);

// A class-library colour value (0x00BBGGRR) as a QColor.
constexpr QRgb winColorRgb(uint32_t bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

}  // namespace zib
