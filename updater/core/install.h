// All-or-nothing installation of downloaded files.
//
// First every file is staged: copied to a hidden name beside its target
// (with the target's permissions, or 0755 for a new file) and flushed to
// disk.  Then each target is replaced by a rename, after its old file was
// kept as a backup beside it.  When any step fails, the targets already
// replaced get their old files back (new ones are removed), the staged
// copies are removed, and the failure is reported; on success the backups
// are removed.
//
// Before it touches a target the installation notes every name it will use
// in a journal, and notes again when the replacing begins; it holds a lock
// on the journal until it is done.  A run that was killed half-way is made
// whole at the next start by Recover: while staging, or while some staged
// copy was not yet in place, the old files come back; when every new file
// was in place, the backups go.  A journal whose installation still runs
// (its lock is held) is left alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>

namespace zib::updater {

struct InstallItem {
    std::string source;  // the downloaded (and unpacked) file
    std::string target;  // where it goes (an absolute path)
    // The target's folder held open (not owned), through which the target
    // and the files beside it are reached by their names, whatever its
    // path names meanwhile; -1: they are reached by their paths.
    int folder = -1;
    // The downloaded file held open (not owned), read from its start in
    // place of source: what was checked is what is installed.  -1: source
    // is opened by its path.
    int sourceFd = -1;
};

// Where an installation of one product may put files: the product's program
// itself, and files directly inside the suite's shared folder.
struct InstallScope {
    std::string productProgram;  // an absolute path ("" for none)
    std::string sharedDir;       // an absolute path ending in "/" ("" for none)
    // Their folders held open (not owned), as InstallItem::folder; -1: none.
    int programFolder = -1;
    int sharedFolder = -1;
    // Whether target is the product's program, or a file name of the kind a
    // description may name (IsSafeFileName) right after the shared folder:
    // compared as written, so that no "..", no sub-folder and no link to a
    // folder leads elsewhere.
    bool allows(const std::string& target) const;
    // The folder held open of an allowed target (-1: none).
    int folderOf(const std::string& target) const;
};

class Installer {
public:
    // journal: a file in the updater's private folder ("" for none): its
    // name in journalFolder held open (not owned), or its path (AT_FDCWD).
    explicit Installer(std::vector<InstallItem> items, std::string journal = {}, int journalFolder = AT_FDCWD);
    ~Installer();  // removes what stage() left when commit() was not called
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    size_t size() const { return items_.size(); }
    // Stages item i; false (with error()) when its copy cannot be made.
    bool stage(size_t i);
    // Replaces every target by its staged copy; on a failure puts every old
    // file back and returns false.
    bool commit();
    const std::string& error() const { return error_; }
    // Whether the step failed because the journal could not be written
    // (error() says why, errno's value in journalError()).
    bool journalFailed() const { return journalError_ != 0; }
    int journalError() const { return journalError_; }

    enum class Recovery {
        Nothing,     // no installation was interrupted
        RolledBack,  // the old files are back
        Finished,    // every new file was in place; the backups are gone
        Failed,      // the journal is unreadable or a step failed (why)
        InUse,       // its installation still runs; nothing was touched
    };
    // Makes an installation that left this journal whole; the journal goes
    // unless a step failed (the next start tries again).  Only a journal
    // that this installation could have written is followed: a regular file
    // of this user's that no one else may write, at most kMaxJournalBytes,
    // every target allowed by scope, every other name one of the hidden
    // names beside its target.  Anything else in its place (a folder, a
    // link, a pipe, a device, a file of other names) is removed untouched,
    // with Failed and why.  Neither reading nor the lock ever waits.  The
    // journal is a name in journalFolder held open, or a path (AT_FDCWD).
    static Recovery Recover(const std::string& journal, const InstallScope& scope, std::string& why,
                            int journalFolder = AT_FDCWD);

    // The largest journal written and read; an installation of more files
    // than fit fails before it touches anything.
    static constexpr size_t kMaxJournalBytes = size_t(4) << 20;

    // For tests: called before each replacing rename with the item's index;
    // returning false makes that step fail.
    std::function<bool(size_t)> beforeReplace;
    // For tests: called after each step that changes the disk (the journal
    // noted, a file staged, a backup kept, a target replaced, a backup
    // removed).
    std::function<void()> afterStep;

private:
    struct Entry;
    bool note(const char* phase);
    void step() const;
    void discardStaged();
    static bool rollBack(const std::vector<Entry>& entries, const std::function<void()>& step);
    static bool removeBackups(const std::vector<Entry>& entries, const std::function<void()>& step);

    std::vector<InstallItem> items_;
    std::vector<Entry> entries_;
    std::vector<bool> staged_;
    std::string journal_;
    int journalFolder_;
    int journalFd_ = -1;  // holds the journal's lock
    int journalError_ = 0;
    bool noted_ = false;
    bool keepJournal_ = false;
    std::string error_;
};

}  // namespace zib::updater
