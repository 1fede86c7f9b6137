// The files an ended run left in its strip: kept at a log-out, or left when
// the program was killed or crashed.  At the next start they are listed
// again; a recording the run never finished (killed while it recorded, so
// the file never got its index and its header lacks its sizes) is finished
// from what is in it.
//
// A strip record (strip_record.h) is only a list of names: of what it names,
// only the files the program itself made are taken back, that is files
// directly inside a folder it records or snaps into, under a name it gives
// there ("video000001.avi", "img000001.jpg"), still this user's regular file
// with no other name (a hard link), that no other program has open for
// writing (a program of the user's may append to a file of that name, and
// holds no lock the program knows of).  Where the system cannot tell
// whether one has (a file system without leases), the file is left as well
// and the user is told.  Anything else a record names, and anything else in
// the folders, is left alone: never listed, changed or deleted.
#pragma once

#include "capture/strip_list.h"
#include "capture/strip_record.h"

#include <QString>

#include <string>
#include <time.h>
#include <vector>

namespace zib::capture {

struct RestoredFile {
    // Unchecked: whether another program writes it could not be told; left
    // alone and not listed.
    enum class State { AsItWas, Repaired, Broken, Unchecked };
    std::string path;
    bool saved = false;
    State state = State::AsItWas;
    std::string error;  // Broken: why, in the user's words
};

// The folders the program writes its files into: recordings into the video
// folders, snapshots into the snapshot folders.
struct OwnFolders {
    std::vector<std::string> video, snap;
};

// Takes back the recorded files that are still there and still the
// program's own, in their order (with those that may be but could not be
// checked, as Unchecked).
std::vector<RestoredFile> restoreRecordedFiles(const std::vector<RecordedFile>& files, const OwnFolders& own);

// How a lease on a file is asked for (fcntl F_SETLEASE): answers 0 or -1
// with errno.  Tests put in a file system that grants none; answers the one
// used before.
using LeaseCall = int (*)(int fd, int type);
LeaseCall setLeaseCall(LeaseCall call);

// What the user is told about the repairs (nothing when none was needed):
// the recordings finished, or those that could not be, with their names,
// and the files that were left because they could not be checked.
struct RestoreNote {
    bool show = false;
    bool failure = false;
    QString text, details;
};
RestoreNote restoreNote(const std::vector<RestoredFile>& files);

// The start of a run (begun at `started`): takes a record of its own in the
// folder, lists in the strip what the records of ended runs name and is the
// program's own (finished first where needed), removes the parts of their
// copies that a kill cut off (those the records name, and nothing else),
// names the listed files in the new record and drops the ended ones.
// Answers what the user is to be told.
RestoreNote takeBackEndedStrips(const std::string& recordFolder, const OwnFolders& own,
                                const struct timespec& started, StripRecord& record, StripList& strip);

}  // namespace zib::capture
