// Small pieces the content dialogs share: a box that shows a Bitmap32, a
// clickable picture box, the notice shown while the shop's page comes, the
// painted pictures of the dialogs (the sample video frame and the download
// banner) and the built-in borders.  The labels,
// panels and push buttons come from the common builders (form_helpers.h).
#pragma once

#include "platform/bitmap32.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

namespace zib {

// Shows a bitmap at its top-left corner, on the panel colour.
class BitmapBox : public QWidget {
public:
    BitmapBox(QWidget* parent, const Bitmap32& bitmap);

protected:
    void paintEvent(class QPaintEvent*) override;

private:
    const Bitmap32& bitmap_;
};

// A box that shows a picture stretched over it and calls back on a click
// (one for a double click; editor/ui/click.h).
class PictureBox : public QWidget {
public:
    PictureBox(QWidget* parent, std::function<void()> clicked);
    void setPicture(const Bitmap32& picture);
    const Bitmap32& picture() const { return picture_; }

protected:
    void paintEvent(class QPaintEvent*) override;

private:
    Bitmap32 picture_;
};

class ShopBrowser;

// The notice "서버에 접속중입니다." / "잠시만 기다리십시오." (pnlTipOpen) in the
// middle of the panel that holds a shop browser, over the browser, until the
// browser's first page has arrived or been given up.
QWidget* makeConnectingNotice(QWidget* browserPanel, ShopBrowser& browser);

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
