// All-or-nothing installation of downloaded files.
//
// First every file is staged: copied to a private temporary name beside its
// target (with the target's permissions, or 0755 for a new file) and
// flushed to disk.  Then each target is replaced by a rename, after its old
// file was kept as a backup beside it.  When any step fails, the targets
// already replaced get their old files back (new ones are removed), the
// staged copies are removed, and the failure is reported; on success the
// backups are removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zib::updater {

struct InstallItem {
    std::string source;  // the downloaded (and unpacked) file
    std::string target;  // where it goes
};

class Installer {
public:
    explicit Installer(std::vector<InstallItem> items) : items_(std::move(items)) {}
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

    // For tests: called before each replacing rename with the item's index;
    // returning false makes that step fail.
    std::function<bool(size_t)> beforeReplace;

private:
    void discardStaged();

    struct Entry {
        std::string staged;
        std::string backup;
        bool replaced = false;
    };
    std::vector<InstallItem> items_;
    std::vector<Entry> entries_ = std::vector<Entry>(items_.size());
    std::string error_;
};

}  // namespace zib::updater
