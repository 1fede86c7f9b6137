// Finishing an AVI file whose writing broke off (a full disk, or a program
// that was killed while it recorded): the file is cut back to its last whole
// chunk, gets its index, and its header is told the frame and sample counts
// of what is in it, so that it plays with its true length.
//
// A recording past 1 GiB is written in several RIFF parts (OpenDML): the
// first part "AVI " with the headers, the movie list, the standard index of
// each stream ("ix00", "ix01" ...) at the end of the movie list and the old
// index "idx1" after it; then parts "AVIX", each a movie list ending in the
// standard indexes of its chunks.  The super index of each stream (its "indx"
// chunk in the headers) points to those standard indexes, and the header
// list "odml" holds the frame count of the whole file.  A part's size is
// written only after all of that, so every part with its size is whole; the
// one being written when the writing broke off is finished here.
#pragma once

#include <cstdint>
#include <string>

namespace zib::capture {

class RecordingFile;

// What a finished file holds, and what had to go to make it whole.
struct AviRepairOutcome {
    int64_t pictures = 0;       // picture chunks with a picture in them
    double droppedSeconds = 0;  // the longest stretch of a stream that went to make room for the index
};

// Finishes the file, whichever way its writing ended.  Which pictures are
// key frames is learnt from the pictures themselves; an empty picture chunk
// (the picture before shown longer) is none.  When the disk has no room for
// the index, the last chunks go to make room for it (outcome->droppedSeconds
// tells how much).  False with the reason when the file cannot be made
// whole; the parts that could be written stay written.
bool repairAvi(RecordingFile& file, std::string* error, AviRepairOutcome* outcome = nullptr);

// Whether the file is an AVI file whose writing never ended: a part without
// its size, one that reaches beyond the end of the file, or several parts
// whose headers were never told that there are several.
bool aviUnfinished(const RecordingFile& file);

}  // namespace zib::capture
