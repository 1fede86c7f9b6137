#include "updater/core/install.h"

#include "updater/core/util.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::updater {

struct Installer::Entry {
    std::string target;
    std::string staged;  // the new file, beside the target
    std::string backup;  // the old file, beside the target
    bool existed = false;
    // Where the three are reached: by their names in the target's folder
    // held open, or (AT_FDCWD) by their paths.
    int dir = AT_FDCWD;
    std::string targetName, stagedName, backupName;

    void reachThrough(int folder)
    {
        const bool byName = folder >= 0;
        dir = byName ? folder : AT_FDCWD;
        targetName = byName ? FileNameOf(target) : target;
        stagedName = byName ? FileNameOf(staged) : staged;
        backupName = byName ? FileNameOf(backup) : backup;
    }
};

namespace {

constexpr const char* kJournalMark = "tidewell installation 1";
constexpr const char* kStaging = "staging";
constexpr const char* kReplacing = "replacing";

std::string reason() { return std::strerror(errno); }

bool present(int dir, const std::string& name)
{
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes the file; true when it is gone.
bool removeFile(int dir, const std::string& name) { return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT; }

// Copies the whole of in, from its start, whatever its offset.
bool copyInto(int in, int out)
{
    std::vector<char> buf(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        at += n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// A fresh hidden name beside the target (see IsHiddenSibling).
std::string besideTarget(const std::string& target, const char* suffix)
{
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = HiddenSiblingPrefix(target);
    for (int i = 0; i < 12; ++i)
        name += letters[rng() % (sizeof letters - 1)];
    return name + suffix;
}

// Flushes the folder of the file named (a name in dir, or a path).
void syncFolder(int dir, const std::string& file)
{
    const std::string folder = FolderOf(file);
    const int fd = ::openat(dir, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Installer::Installer(std::vector<InstallItem> items, std::string journal, int journalFolder)
    : items_(std::move(items)), staged_(items_.size(), false), journal_(std::move(journal)),
      journalFolder_(journalFolder)
{
    for (const InstallItem& item : items_) {
        Entry e;
        e.target = item.target;
        e.staged = besideTarget(item.target, ".new");
        e.backup = besideTarget(item.target, ".bak");
        e.reachThrough(item.folder);
        entries_.push_back(std::move(e));
    }
}

Installer::~Installer() { discardStaged(); }

void Installer::step() const
{
    if (afterStep)
        afterStep();
}

// The journal: the mark, the phase, then for each item its target, staged
// copy, backup and whether the target existed, every field ended by a NUL
// (no path holds one).
bool Installer::note(const char* phase)
{
    if (journal_.empty())
        return true;
    std::string text = std::string(kJournalMark) + '\0' + phase + '\0';
    for (const Entry& e : entries_) {
        for (const std::string& field : {e.target, e.staged, e.backup, std::string(e.existed ? "1" : "0")}) {
            text += field;
            text += '\0';
        }
    }
    if (text.size() > kMaxJournalBytes) {
        error_ = "too many files to note for one installation";
        return false;
    }
    // The new journal is locked before it takes the journal's name, so that
    // no recovery takes it for one that was left behind.
    int fd = -1;
    if (!WriteFileReplacingAt(journalFolder_, journal_, text, &fd)) {
        journalError_ = errno;
        error_ = "cannot note the installation: " + reason();
        return false;
    }
    if (journalFd_ >= 0)
        ::close(journalFd_);
    journalFd_ = fd;
    syncFolder(journalFolder_, journal_);
    noted_ = true;
    step();
    return true;
}

void Installer::discardStaged()
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (staged_[i])
            removeFile(entries_[i].dir, entries_[i].stagedName);
        staged_[i] = false;
    }
    if (noted_ && !keepJournal_)
        ::unlinkat(journalFolder_, journal_.c_str(), 0);
    noted_ = false;
    if (journalFd_ >= 0)
        ::close(journalFd_);
    journalFd_ = -1;
}

bool Installer::stage(size_t i)
{
    if (i >= items_.size())
        return false;
    if (!noted_ && !note(kStaging))
        return false;
    const InstallItem& item = items_[i];
    Entry& e = entries_[i];
    // The file held open is read as it is; a path is opened here.
    const int in = item.sourceFd >= 0 ? ::fcntl(item.sourceFd, F_DUPFD_CLOEXEC, 0)
                                      : ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat srcSt {};
    if (in < 0 || ::fstat(in, &srcSt) != 0 || !S_ISREG(srcSt.st_mode)) {
        error_ = "cannot read the downloaded file " + FileNameOf(item.source);
        if (in >= 0)
            ::close(in);
        return false;
    }
    mode_t mode = 0755;
    struct stat targetSt {};
    if (::fstatat(e.dir, e.targetName.c_str(), &targetSt, 0) == 0) {
        if (!S_ISREG(targetSt.st_mode)) {
            ::close(in);
            error_ = "cannot replace " + item.target + ": it is not a file";
            return false;
        }
        mode = targetSt.st_mode & 07777;
    }
    if (staged_[i]) {
        removeFile(e.dir, e.stagedName);
        staged_[i] = false;
    }
    const int out = ::openat(e.dir, e.stagedName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        error_ = "cannot create a file beside " + item.target + ": " + reason();
        ::close(in);
        return false;
    }
    const bool ok = copyInto(in, out) && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    const std::string why = reason();
    ::close(in);
    if (::close(out) != 0 || !ok) {
        removeFile(e.dir, e.stagedName);
        error_ = "cannot write a file beside " + item.target + ": " + why;
        return false;
    }
    staged_[i] = true;
    step();
    return true;
}

bool Installer::commit()
{
    for (bool ready : staged_) {
        if (!ready) {
            error_ = "not every file was made ready";
            discardStaged();
            return false;
        }
    }
    for (Entry& e : entries_)
        e.existed = present(e.dir, e.targetName);
    if (!note(kReplacing)) {
        discardStaged();
        return false;
    }
    bool failed = false;
    for (size_t i = 0; i < items_.size() && !failed; ++i) {
        const Entry& e = entries_[i];
        if (e.existed) {
            if (::linkat(e.dir, e.targetName.c_str(), e.dir, e.backupName.c_str(), 0) != 0) {
                error_ = "cannot keep a copy of " + e.target + ": " + reason();
                failed = true;
                continue;
            }
            step();
        }
        if (beforeReplace && !beforeReplace(i)) {
            error_ = "cannot replace " + e.target + ": stopped";
            failed = true;
        } else if (::renameat(e.dir, e.stagedName.c_str(), e.dir, e.targetName.c_str()) != 0) {
            error_ = "cannot replace " + e.target + ": " + reason();
            failed = true;
        } else {
            staged_[i] = false;
            step();
        }
    }
    const bool whole = failed ? rollBack(entries_, afterStep) : removeBackups(entries_, afterStep);
    // A journal whose files could not all be put right stays for the next
    // start.
    keepJournal_ = !whole;
    std::fill(staged_.begin(), staged_.end(), false);
    discardStaged();
    return !failed;
}

// Puts the old files back.  A target whose staged copy is gone was
// replaced: its backup goes back (or, when it did not exist before, the new
// file goes).  Then the backups of the others and every staged copy go.
// Every step may be repeated, so an interrupted roll-back can run again.
bool Installer::rollBack(const std::vector<Entry>& entries, const std::function<void()>& step)
{
    bool ok = true;
    for (size_t k = entries.size(); k-- > 0;) {
        const Entry& e = entries[k];
        if (present(e.dir, e.stagedName))
            continue;
        if (e.existed) {
            if (present(e.dir, e.backupName))
                ok = ::renameat(e.dir, e.backupName.c_str(), e.dir, e.targetName.c_str()) == 0 && ok;
        } else {
            ok = removeFile(e.dir, e.targetName) && ok;
        }
        syncFolder(e.dir, e.targetName);
        if (step)
            step();
    }
    for (const Entry& e : entries) {
        ok = removeFile(e.dir, e.backupName) && ok;
        ok = removeFile(e.dir, e.stagedName) && ok;
    }
    return ok;
}

bool Installer::removeBackups(const std::vector<Entry>& entries, const std::function<void()>& step)
{
    bool ok = true;
    for (const Entry& e : entries) {
        ok = removeFile(e.dir, e.backupName) && ok;
        syncFolder(e.dir, e.targetName);
        if (step)
            step();
    }
    return ok;
}

namespace {

// Reads the journal into text without following a link and without
// waiting: Missing when there is none, InUse when its installation holds
// it, Refused (why) when what lies there is not a journal that this user's
// installation could have written.  On Read the journal stays locked by
// fd, for the caller to close.
enum class JournalFile { Missing, Read, Refused, InUse };

JournalFile readJournal(int folder, const std::string& name, std::string& text, std::string& why, int& fd)
{
    switch (OpenLocked(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, fd)) {
    case FileLock::Locked:
        break;
    case FileLock::Held:
        return JournalFile::InUse;
    case FileLock::Failed:
        if (errno == ENOENT)
            return JournalFile::Missing;
        why = "cannot open it: " + reason();
        return JournalFile::Refused;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        why = "cannot read it: " + reason();
    else if (!S_ISREG(st.st_mode))
        why = "it is not a file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = "other users may write it";
    else if (st.st_size < 0 || uint64_t(st.st_size) > Installer::kMaxJournalBytes)
        why = "it is too large";
    if (why.empty()) {
        // Never more than the cap, whatever the file grows to meanwhile.
        text.resize(Installer::kMaxJournalBytes + 1);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = "cannot read it: " + reason();
                break;
            }
            if (n == 0)
                break;
            got += size_t(n);
        }
        text.resize(got);
        if (why.empty() && got > Installer::kMaxJournalBytes)
            why = "it is too large";
    }
    if (why.empty())
        return JournalFile::Read;
    ::close(fd);
    fd = -1;
    return JournalFile::Refused;
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int& fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Removes what lies at the journal's place, whatever it is (a link itself,
// not what it names; an empty folder).
void removeJournal(int folder, const std::string& name, std::string& why)
{
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return;
    if ((errno == EISDIR || errno == EPERM) && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        return;
    why += "; it cannot be removed: " + reason();
}

}  // namespace

bool InstallScope::allows(const std::string& target) const
{
    if (target.empty() || target[0] != '/')
        return false;
    if (!productProgram.empty() && target == productProgram)
        return true;
    return !sharedDir.empty() && sharedDir[0] == '/' && sharedDir.back() == '/' &&
           target.size() > sharedDir.size() && target.compare(0, sharedDir.size(), sharedDir) == 0 &&
           IsSafeFileName(target.substr(sharedDir.size()));
}

int InstallScope::folderOf(const std::string& target) const
{
    if (!productProgram.empty() && target == productProgram)
        return programFolder;
    return allows(target) ? sharedFolder : -1;
}

Installer::Recovery Installer::Recover(const std::string& journal, const InstallScope& scope, std::string& why,
                                      int journalFolder)
{
    why.clear();
    std::string text, refusal;
    int fd = -1;
    const FdCloser closer{fd};
    switch (readJournal(journalFolder, journal, text, refusal, fd)) {
    case JournalFile::Missing:
        return Recovery::Nothing;
    case JournalFile::InUse:
        why = "the installation of " + journal + " still runs";
        return Recovery::InUse;
    case JournalFile::Refused:
        why = "the journal of an interrupted installation " + journal + " is not used (" + refusal + ")";
        removeJournal(journalFolder, journal, why);
        return Recovery::Failed;
    case JournalFile::Read:
        break;
    }

    // The fields in order, each ended by a NUL; false at the end of the text
    // or when a field is not ended.
    size_t at = 0;
    auto next = [&](std::string& field) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        field.assign(text, at, end - at);
        at = end + 1;
        return true;
    };
    std::string mark, phase;
    bool readable = next(mark) && mark == kJournalMark && next(phase) && (phase == kStaging || phase == kReplacing);
    std::vector<Entry> entries;
    std::string outside;
    while (readable && at < text.size()) {
        Entry e;
        std::string existed;
        readable = next(e.target) && next(e.staged) && next(e.backup) && next(existed) &&
                   (existed == "1" || existed == "0");
        // Only the product's files, and only the names the installation
        // itself would have used beside them.
        if (readable && !scope.allows(e.target)) {
            outside = e.target;
            readable = false;
        }
        readable = readable && IsHiddenSibling(e.staged, e.target, ".new") && IsHiddenSibling(e.backup, e.target, ".bak");
        e.existed = existed == "1";
        e.reachThrough(readable ? scope.folderOf(e.target) : -1);
        entries.push_back(std::move(e));
    }
    if (!readable) {
        why = outside.empty() ? "the journal of an interrupted installation is unreadable"
                              : "the journal of an interrupted installation names a file outside the product's "
                                "folders: " + outside;
        removeJournal(journalFolder, journal, why);
        return Recovery::Failed;
    }

    Recovery outcome = Recovery::RolledBack;
    bool ok = true;
    if (phase == kStaging) {
        // Nothing was replaced yet.
        for (const Entry& e : entries)
            ok = removeFile(e.dir, e.stagedName) && ok;
    } else {
        bool allInPlace = true;
        for (const Entry& e : entries)
            allInPlace = allInPlace && !present(e.dir, e.stagedName);
        outcome = allInPlace ? Recovery::Finished : Recovery::RolledBack;
        ok = allInPlace ? removeBackups(entries, {}) : rollBack(entries, {});
    }
    if (!ok) {
        why = "cannot put the files of an interrupted installation right: " + reason();
        return Recovery::Failed;
    }
    ::unlinkat(journalFolder, journal.c_str(), 0);
    syncFolder(journalFolder, journal);
    return outcome;
}

}  // namespace zib::updater
