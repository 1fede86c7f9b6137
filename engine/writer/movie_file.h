// The file a production writes before it becomes the user's movie.
//
// The movie is written beside its target and put in place by a rename only
// when it is complete, so a failed or cancelled run never touches a movie
// that is already there.  Where the file system allows, the file has no
// name while it is written (O_TMPFILE): a run that is killed leaves nothing
// behind.  Elsewhere it is a hidden file ".<name>.XXXXXX<ext>" that this
// run holds locked; hidden files of that pattern beside the same target that
// nobody holds are left-overs of a killed run and are removed when the next
// run begins.  Either way the finished movie gets the permissions that the
// user's umask gives a new file.
//
//   MovieFile f;
//   if (!f.create(target, ".wmv", &error)) ...   // error says why, with the system's reason
//   encoder writes to f.writePath()
//   if (!f.commit(&error)) ...                   // the movie is now at target
//   (destroying an uncommitted MovieFile discards it)
#pragma once

#include <string>

namespace zib {

class MovieFile {
public:
    enum class Kind { Unnamed, Hidden };

    // allowUnnamed false always uses a hidden named file (for tests).
    explicit MovieFile(bool allowUnnamed = true) : allowUnnamed_(allowUnnamed) {}
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    bool create(const std::string& target, const std::string& extension, std::string* error);
    // The path to write the movie to (a name under /proc/self/fd for an
    // unnamed file).
    const std::string& writePath() const { return writePath_; }
    Kind kind() const { return kind_; }
    // Puts the written file at the target, replacing what is there.
    bool commit(std::string* error);
    // Removes the file now (also done by the destructor when not committed).
    void discard();
    // The system's error number of the last create or commit that failed
    // (0 after one that succeeded).
    int systemError() const { return systemError_; }

    // The file-creation mask of this process, read without changing it.
    static unsigned currentUmask();

private:
    void removeStaleBeside() const;
    bool failWith(std::string* error, const std::string& text, int err);

    bool allowUnnamed_;
    Kind kind_ = Kind::Unnamed;
    int fd_ = -1;
    std::string target_;
    std::string extension_;
    std::string hiddenPath_;  // Hidden kind: the file itself
    std::string writePath_;
    bool committed_ = false;
    int systemError_ = 0;
};

}  // namespace zib
