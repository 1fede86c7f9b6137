// The record of what the thumbnail strip holds: a small file of the
// program's own, rewritten whenever the strip changes, that names every file
// of the strip (and whether it was saved), the recording under way and the
// parts of the copies being saved (file_copy.h).  A run that ends without
// deleting its files (a log-out) or that is killed leaves its record behind;
// the next start reads it, lists those files again and removes the parts of
// its copies that were cut off.  Only files a record names are ever taken
// back, repaired or removed, and only those the program itself made
// (leftover_recordings.h).
//
// Every running program keeps a record of its own in the record folder and
// holds its lock (flock) while it runs; a record whose lock is free belongs
// to a run that has ended, and the next program to start takes its files
// over and removes it.  Each record carries the number of its run, one more
// than any record in the folder had when the run started, so that the files
// of ended runs come back in the order the runs were made.
#pragma once

#include "capture/strip_list.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zib::capture {

struct RecordedFile {
    std::string path;
    bool saved = false;
};

class StripRecord {
public:
    StripRecord() = default;
    ~StripRecord();
    StripRecord(const StripRecord&) = delete;
    StripRecord& operator=(const StripRecord&) = delete;

    // Makes a record of this run in the folder (created private when
    // missing) and answers the files that the records of ended runs name,
    // oldest run first, each file once, and the parts of their copies that
    // were being written.  Those records stay until dropEnded().  False,
    // with nothing kept, when the folder cannot be had.
    bool open(const std::string& folder, std::vector<RecordedFile>* ended,
              std::vector<std::string>* endedParts = nullptr);
    bool isOpen() const;

    // Writes the files of the strip, in their order, and the recording under
    // way ("" for none), with the parts of the copies that run.  False when
    // the record could not be written.
    bool write(const std::vector<RecordedFile>& files, const std::string& recording);
    // Names the part of a copy in the record once it exists (made), and no
    // more once it is gone or has become the copy; with the strip's files
    // as last written.  Safe from any thread.  False when the record could
    // not be written.
    bool notePart(const std::string& part, bool made);
    // Removes the records of ended runs that open() read, once this run's
    // own record names what it took from them.
    void dropEnded();
    // Closes the record and leaves it for the next start (records of ended
    // runs not yet dropped stay as well).
    void close();
    // Removes this run's record and those it took over, and closes: the run
    // ended with nothing to keep.
    void remove();

    const std::string& path() const { return path_; }

private:
    bool writeLocked();

    mutable std::mutex mutex_;  // everything below: copies note their parts from their own thread
    std::vector<RecordedFile> files_;
    std::string recording_;
    std::vector<std::string> parts_;
    int fd_ = -1;
    std::string path_;
    uint64_t run_ = 0;
    struct Ended {
        std::string path;
        int fd;
    };
    std::vector<Ended> ended_;
};

// The files of the strip, as a record names them.
std::vector<RecordedFile> recordedFiles(const StripList& strip);

// What a record holds.
struct StripRecordContents {
    uint64_t run = 0;  // 0: a record of an earlier version, which kept no number
    std::vector<RecordedFile> files;
    std::vector<std::string> parts;
};

// No run writes a record anywhere near this size (each line is a file the
// user made, or a copy that runs): a larger file is taken for a damaged
// record and neither read nor changed.
constexpr int64_t kStripRecordLimit = int64_t(32) << 20;

// Reads a record from its bytes, in its order: false when they are no
// record (another file, or larger than kStripRecordLimit).  A record cut
// short by a kill holds what it had up to its last whole line.  Takes time
// in proportion to the bytes.
bool parseStripRecord(std::string_view text, StripRecordContents* contents);
// The same from a file (for tests and tools); empty when the file is no
// record.
StripRecordContents readStripRecord(const std::string& path);

}  // namespace zib::capture
