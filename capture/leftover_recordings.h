// The files an ended run left in its strip: kept at a log-out, or left when
// the program was killed or crashed.  At the next start they are listed
// again; a recording the run never finished (killed while it recorded, so
// the file never got its index and its header lacks its sizes) is finished
// from what is in it.
//
// Only the files a strip record names are taken back (strip_record.h), and
// only while each is still this user's regular file; a recording is repaired
// only when it has no other name (a hard link) and no running program writes
// it.  Anything else in the folders is left alone.
#pragma once

#include "capture/strip_list.h"
#include "capture/strip_record.h"

#include <QString>

#include <string>
#include <vector>

namespace zib::capture {

struct RestoredFile {
    enum class State { AsItWas, Repaired, Broken };
    std::string path;
    bool saved = false;
    State state = State::AsItWas;
    std::string error;  // Broken: why, in the user's words
};

// Takes back the recorded files that are still there, in their order.
std::vector<RestoredFile> restoreRecordedFiles(const std::vector<RecordedFile>& files);

// What the user is told about the repairs (nothing when none was needed):
// the recordings finished, or those that could not be, with their names.
struct RestoreNote {
    bool show = false;
    bool failure = false;
    QString text, details;
};
RestoreNote restoreNote(const std::vector<RestoredFile>& files);

// The start of a run: takes a record of its own in the folder, lists in the
// strip what the records of ended runs name (finished first where needed),
// names those files in the new record and drops the ended ones.  Answers
// what the user is to be told.
RestoreNote takeBackEndedStrips(const std::string& recordFolder, StripRecord& record, StripList& strip);

}  // namespace zib::capture
