// Small pieces the content dialogs share: the picture buttons in the suite's
// skin, a box that shows a Bitmap32, the painted pictures of the dialogs
// (the sample video frame and the download banner) and the built-in
// borders.
#pragma once

#include "editor/controls/image_button.h"
#include "platform/bitmap32.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace zib {

// A push button with a caption in the skin's look.
ImageButton* contentPushButton(QWidget* parent, const char* name, const QString& caption);
QLabel* contentLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
// A plain panel filled with one colour.
QWidget* contentPanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour);

// Shows a bitmap at its top-left corner, on the panel colour.
class BitmapBox : public QWidget {
public:
    BitmapBox(QWidget* parent, const Bitmap32& bitmap);

protected:
    void paintEvent(class QPaintEvent*) override;

private:
    const Bitmap32& bitmap_;
};

// A box that shows a picture stretched over it and calls back on a click.
class PictureBox : public QWidget {
public:
    PictureBox(QWidget* parent, std::function<void()> clicked);
    void setPicture(const Bitmap32& picture);
    const Bitmap32& picture() const { return picture_; }

protected:
    void paintEvent(class QPaintEvent*) override;
    void mouseReleaseEvent(class QMouseEvent*) override;

private:
    Bitmap32 picture_;
    std::function<void()> clicked_;
};

// The 400 x 300 picture of a video frame that the border dialog shows under
// the border.
Bitmap32 sampleVideoFrame();
// The banner that leads to the service's download page.
Bitmap32 downloadBanner(int width, int height);

// The built-in borders, n from 1 to 8: the small chooser picture (a BMP file
// image) and the border itself (a content image body).  Empty for other n.
constexpr int kBuiltinBorderCount = 8;
QByteArray builtinBorderPreview(int n);
QByteArray builtinBorderContent(int n);

}  // namespace zib
