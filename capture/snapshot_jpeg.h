// Snapshots: a picture encoded as a baseline JPEG (quality 90) and written to
// a file descriptor.
#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace zib::capture {

constexpr int kSnapshotQuality = 90;

// The JPEG bytes of the picture (baseline, 4:2:0, the given quality); empty
// for a null picture or when the encoder fails.
std::vector<unsigned char> encodeJpeg(const QImage& picture, int quality = kSnapshotQuality);

// Encodes and writes the picture to fd, then closes fd.  False with a reason
// in error when it cannot.
bool writeSnapshot(const QImage& picture, int fd, std::string* error);

}  // namespace zib::capture
