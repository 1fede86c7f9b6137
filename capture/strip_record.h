// The record of what the thumbnail strip holds: a small file of the
// program's own, rewritten whenever the strip changes, that names every file
// of the strip (and whether it was saved), the recording under way and the
// folders that copies are being saved into.  A run that ends without
// deleting its files (a log-out) or that is killed leaves its record behind;
// the next start reads it, lists those files again and clears the parts of
// copies cut off in those folders.  Only files a record names are ever taken
// back or repaired, and only those the program itself made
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
#include <string>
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
    // oldest run first, each file once, and the folders their copies were
    // being saved into.  Those records stay until dropEnded().  False, with
    // nothing kept, when the folder cannot be had.
    bool open(const std::string& folder, std::vector<RecordedFile>* ended,
              std::vector<std::string>* endedCopyFolders = nullptr);
    bool isOpen() const { return fd_ >= 0; }

    // Writes the files of the strip, in their order, the recording under way
    // ("" for none) and the folders copies are being saved into.  False when
    // the record could not be written.
    bool write(const std::vector<RecordedFile>& files, const std::string& recording,
               const std::vector<std::string>& copyFolders = {});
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
    std::vector<std::string> copyFolders;
};

// What a record holds, in its order (for tests and tools); empty when the
// file is no record.
StripRecordContents readStripRecord(const std::string& path);

}  // namespace zib::capture
