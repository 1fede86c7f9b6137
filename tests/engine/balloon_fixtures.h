// Balloon content made for the tests with the content writer: a 200 x 100
// balloon picture (opaque red body, transparent corners) whose text area is
// (20, 10, 180, 70), written as a .ztxt file into a private folder.
#pragma once

#include "platform/bitmap32.h"
#include "tools/content/content_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace zib::balloontest {

constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;
constexpr contentwriter::TextRect kTextRect{20, 10, 180, 70};
const Color32 kBody = color32(255, 0, 0);

// The balloon picture: red inside (10, 5)-(190, 95), transparent elsewhere.
inline Bitmap32 balloonPicture()
{
    Bitmap32 b(kPictureWidth, kPictureHeight, 0);
    b.fillRect(QRect(10, 5, 180, 90), kBody);
    return b;
}

class BalloonFolder {
public:
    BalloonFolder() { EXPECT_TRUE(dir_.isValid()); }

    std::string path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const contentwriter::Bytes& data) const
    {
        const std::string p = path(name);
        contentwriter::writeFile(p, data);
        return p;
    }
    // The standard balloon as a .ztxt file.
    std::string balloon(const std::string& name = "balloon.ztxt") const
    {
        return write(name, contentwriter::ztxt(kTextRect, contentwriter::encodePng(balloonPicture())));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace zib::balloontest
