// Opening a picture file that the user chose in one of the editor's dialogs.
#pragma once

#include "platform/bitmap32.h"
#include "platform/picture_file.h"

#include <QString>

class QWidget;

namespace zib {

// The filter of the dialogs' picture choice (Windows form): every format the
// picture reader knows, then one entry per format.
QString pictureFileFilter();

// Why a picture could not be opened, for the message box.
QString pictureFileMessage(const PictureFile& result);

// Loads the file into picture.  On failure the user is told why (naming the
// file) and picture is left as it was; returns whether it was loaded.
bool openPictureFile(QWidget* parent, const QString& path, Bitmap32& picture);

}  // namespace zib
