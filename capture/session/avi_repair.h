// Finishing an AVI file whose writing broke off (a full disk, or a program
// that was killed while it recorded): the file is cut back to its last whole
// chunk, gets its index, and its header is told the frame and sample counts
// of what is in it, so that it plays with its true length.
#pragma once

#include <string>
#include <vector>

namespace zib::capture {

class RecordingFile;

// keyframes[s][n]: whether the n-th chunk of stream s holds a key frame
// (chunks beyond the list count as key frames for sound, as not for
// pictures).  False with the reason when the file cannot be made whole; the
// parts that could be written stay written.
bool repairAvi(RecordingFile& file, const std::vector<std::vector<bool>>& keyframes, std::string* error);
// The same for a file whose writer is gone: which pictures are key frames is
// read from the pictures themselves.
bool repairAvi(RecordingFile& file, std::string* error);

// Whether the file is an AVI file whose writing never ended: a part without
// its size, or one that reaches beyond the end of the file.
bool aviUnfinished(const RecordingFile& file);

}  // namespace zib::capture
