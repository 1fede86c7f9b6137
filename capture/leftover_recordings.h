// Recordings that a run of the program left unfinished: the program was
// killed or crashed while it recorded, so the file never got its index and
// its header still lacks its sizes.  They are finished at the next start.
#pragma once

#include <string>
#include <vector>

namespace zib::capture {

struct LeftoverRecording {
    std::string path;
    bool repaired = false;
    std::string error;  // why it could not be finished
};

// Finishes every unfinished AVI file in the folder that is named as the
// program names its recordings (prefix, at least six digits, "." ext) and
// belongs to this user, in the order of their names.  A file that a running
// program still writes (it holds the file's lock) is left alone, and so is
// anything that is not a regular file.
std::vector<LeftoverRecording> recoverLeftoverRecordings(const std::string& folder, const std::string& prefix,
                                                         const std::string& ext);

}  // namespace zib::capture
