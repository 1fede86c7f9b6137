// The record of what the thumbnail strip holds: a small file of the
// program's own, rewritten whenever the strip changes, that names every file
// of the strip (and whether it was saved) and the recording under way.  A
// run that ends without deleting its files (a log-out) or that is killed
// leaves its record behind; the next start reads it and lists those files
// again.  Only files a record names are ever taken back or repaired.
//
// Every running program keeps a record of its own in the record folder and
// holds its lock (flock) while it runs; a record whose lock is free belongs
// to a run that has ended, and the next program to start takes its files
// over and removes it.
#pragma once

#include "capture/strip_list.h"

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
    // oldest record first, each file once.  Those records stay until
    // dropEnded().  False, with nothing kept, when the folder cannot be had.
    bool open(const std::string& folder, std::vector<RecordedFile>* ended);
    bool isOpen() const { return fd_ >= 0; }

    // Writes the files of the strip, in their order, and the recording under
    // way ("" for none).  False when the record could not be written.
    bool write(const std::vector<RecordedFile>& files, const std::string& recording);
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
    struct Ended {
        std::string path;
        int fd;
    };
    std::vector<Ended> ended_;
};

// The files of the strip, as a record names them.
std::vector<RecordedFile> recordedFiles(const StripList& strip);

// The files a record names, in its order (for tests and tools); empty when
// the file is no record.
std::vector<RecordedFile> readStripRecord(const std::string& path);

}  // namespace zib::capture
