// Picture files the user opens (photos, logos, backgrounds): the file is
// read whole, its format recognised by its leading bytes whatever its name
// says, and decoded with the limits below.  A file that cannot be read gives
// a reason and no picture, never a half-made one.
#pragma once

#include "platform/bitmap32.h"
#include "platform/picture_codecs.h"

#include <string>

namespace zib {

// Photos of up to 64 megapixels, 32768 pixels on a side.
inline constexpr PictureLimits kPictureFileLimits{32768, int64_t(1) << 26};
// Larger files are not pictures we would show.
inline constexpr int64_t kMaxPictureFileBytes = int64_t(256) << 20;

enum class PictureFileError {
    None,
    CannotOpen,     // missing, unreadable, or not a regular file
    TooLarge,       // the file, or the picture its header describes
    UnknownFormat,  // none of PNG, JPEG, JPEG 2000, BMP, GIF, TGA
    Damaged,        // recognised, but cut short or malformed
};

struct PictureFile {
    PictureFileError error = PictureFileError::None;
    PictureFormat format = PictureFormat::Unknown;
    Bitmap32 picture;     // empty unless error is None
    std::string details;  // what went wrong, for people (English)

    bool ok() const { return error == PictureFileError::None; }
};

// path: a file-system path (UTF-8 on this system).
PictureFile loadPictureFile(const std::string& path, const PictureLimits& limits = kPictureFileLimits);
// The same for bytes already in memory.
PictureFile decodePictureFile(const uint8_t* data, size_t size,
                              const PictureLimits& limits = kPictureFileLimits);

}  // namespace zib
