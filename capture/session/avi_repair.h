// Finishing an AVI file whose writing broke off (a full disk): the file is
// cut back to its last whole chunk, gets its index, and its header is told
// the frame and sample counts of what is in it, so that it plays with its
// true length.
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

}  // namespace zib::capture
