// Finishing an AVI file whose writing broke off (a full disk, or a program
// that was killed while it recorded): the file is cut back to its last whole
// chunk, gets its index, and its header is told the frame and sample counts
// of what is in it, so that it plays with its true length.
#pragma once

#include <string>

namespace zib::capture {

class RecordingFile;

// Finishes the file, whichever way its writing ended.  Which pictures are
// key frames is learnt from the pictures themselves; an empty picture chunk
// (the picture before shown longer) is none.  False with the reason when
// the file cannot be made whole; the parts that could be written stay
// written.
bool repairAvi(RecordingFile& file, std::string* error);

// Whether the file is an AVI file whose writing never ended: a part without
// its size, or one that reaches beyond the end of the file.
bool aviUnfinished(const RecordingFile& file);

}  // namespace zib::capture
