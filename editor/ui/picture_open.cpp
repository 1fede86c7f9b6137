/*
 * Connects the picture loader to the dialogs. It supplies the pipe-separated filter of readable
 * formats, turns each load error into a message, and makes openPictureFile show that message with
 * the file's name.
 */
#include "editor/ui/picture_open.h"

#include "editor/ui/message_box.h"

#include <QFile>
#include <QFileInfo>

namespace zib {

QString pictureFileFilter()
{
    // Pairs of description and patterns separated by "|", which qtFileFilter converts to Qt's form
    // for the dialog.
    return QStringLiteral(
        "All (*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.tga;*.jp2;*.j2k)|*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.tga;*.jp2;*.j2k|"
        "Portable Network Graphics (*.png)|*.png|GIF Image (*.gif)|*.gif|"
        "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
        "Targa Image (*.tga)|*.tga|JPEG 2000 Image (*.jp2;*.j2k)|*.jp2;*.j2k");
}

QString pictureFileMessage(const PictureFile& result)
{
    switch (result.error) {
    case PictureFileError::None: return {};
    case PictureFileError::CannotOpen: return QStringLiteral("사진 파일을 열 수 없습니다.");
    case PictureFileError::TooLarge: return QStringLiteral("사진이 너무 커서 열 수 없습니다.");
    case PictureFileError::UnknownFormat:
        return QStringLiteral("읽을 수 없는 형식의 파일입니다.\n(PNG, JPEG, JPEG 2000, BMP, GIF, TGA 사진을 열 수 있습니다.)");
    case PictureFileError::Damaged: return QStringLiteral("사진 파일이 손상되어 열 수 없습니다.");
    }
    // Reached only for an error value outside the listed cases.
    return {};
}

bool openPictureFile(QWidget* parent, const QString& path, Bitmap32& picture)
{
    // The path is encoded to the file system's bytes before loading.
    PictureFile r = loadPictureFile(QFile::encodeName(path).toStdString());
    if (!r.ok()) {
        showInfo(parent, pictureFileMessage(r) + QStringLiteral("\n\n") + QFileInfo(path).fileName(),
                 QString::fromStdString(r.details));
        return false;
    }
    // Assigned only on success, so a failed load leaves the caller's picture as it was.
    picture = std::move(r.picture);
    return true;
}

}  // namespace zib
