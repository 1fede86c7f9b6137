/*
 * Wraps the decoders so callers get a PictureFile result instead of exceptions. Each failure is
 * mapped to a PictureFileError kind plus a readable reason. loadPictureFile reads the whole file,
 * refusing oversized ones, then passes the bytes to decodePictureFile.
 */
#include "platform/picture_file.h"

#include "platform/stream.h"

#include <new>
#include <stdexcept>

namespace zib {

PictureFile decodePictureFile(const uint8_t* data, size_t size, const PictureLimits& limits)
{
    PictureFile r;
    r.format = detectPictureFormat(data, size);
    if (r.format == PictureFormat::Unknown) {
        r.error = PictureFileError::UnknownFormat;
        r.details = "not a picture format this program reads";
        return r;
    }
    try {
        r.picture = decodePicture(data, size, limits);
    } catch (const PictureSizeError& e) {
        r.error = PictureFileError::TooLarge;
        r.details = e.what();
    } catch (const PictureError& e) {
        r.error = PictureFileError::Damaged;
        r.details = e.what();
    } catch (const std::bad_alloc&) {
        r.error = PictureFileError::TooLarge;
        r.details = "not enough memory for the picture";
    } catch (const std::length_error&) {
        r.error = PictureFileError::TooLarge;
        r.details = "picture size out of range";
    }
    // Discards any partly assigned picture so a failed result never carries pixels.
    if (!r.ok())
        r.picture = Bitmap32();
    return r;
}

PictureFile loadPictureFile(const std::string& path, const PictureLimits& limits)
{
    std::vector<uint8_t> bytes;
    try {
        FileStream f(path, FileStream::Mode::Read);
        // Checked before reading so an oversized file is never loaded into memory.
        if (f.size() > kMaxPictureFileBytes) {
            PictureFile r;
            r.error = PictureFileError::TooLarge;
            r.details = "file too large";
            return r;
        }
        bytes = f.readBytes(f.size());
    } catch (const StreamError& e) {
        PictureFile r;
        r.error = PictureFileError::CannotOpen;
        r.details = e.what();
        return r;
    } catch (const std::bad_alloc&) {
        PictureFile r;
        r.error = PictureFileError::TooLarge;
        r.details = "not enough memory for the file";
        return r;
    }
    return decodePictureFile(bytes.data(), bytes.size(), limits);
}

}  // namespace zib
