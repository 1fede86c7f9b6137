// The update description "qmUpdateInfo.ini": which files of a product are
// current, and the version rule that decides which of them to fetch.
//
// [COMMON]          homeurl=<folder address of the downloads>
// [<key> FILE]      UseFile=<file names separated by ";">
// [<file name>]     MAINEXE=T|F  VERSION=a.b.c.d  DESCRIPTION=<text, "/nn"
//                   between lines>  COMPRESS=T|F  SHA256=<64 hex digits of the
//                   file as it is downloaded (of its archive when COMPRESS=T)>
//
// Texts are in the ANSI code page.  A description that names a file by an
// unsafe name, gives a malformed SHA256, or moves the downloads to another
// origin than its own address is refused whole.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zib {
class IniFile;
}

namespace zib::updater {

constexpr const char* kDescriptionName = "qmUpdateInfo.ini";

// One file to update.
struct UpdateFiles {
    std::string fileName;      // as listed, trimmed
    std::string downloadName;  // fileName, or with the extension ".zip" when compressed
    std::string localFile;     // the downloaded (and unpacked) file; "" until then
    std::string description;   // ANSI bytes, trimmed
    std::string sha256;        // lower-case hex; "" when the description gives none
    bool mainProgram = false;
    bool compressed = false;
};

// One file as the description lists it.
struct FileRecord {
    std::string name;         // at most 39 characters
    std::string version;      // at most 19 characters
    std::string description;  // at most 255 bytes
    std::string sha256;
    bool mainProgram = false;
    bool needsUpdate = false;
    bool compressed = false;
};

class UpdateIni {
public:
    UpdateIni();
    ~UpdateIni();

    void setProductKey(const std::string& key) { productKey_ = key; }
    void setProductProgram(const std::string& path) { productProgram_ = path; }
    // Where the files that are not the main program live (with "/"), and,
    // when it is held open, the folder through which they are read.
    void setSystemDir(const std::string& dir, int folder = -1)
    {
        systemDir_ = dir;
        systemFolder_ = folder;
    }
    // The address the description came from; its origin bounds homeurl.
    void setDescriptionUrl(const std::string& url) { descriptionUrl_ = url; }

    // Reads the description file.  A missing file changes nothing (true).
    // False when the description is refused (error() says why); the records
    // then stay as they were.  Records read before stay; new ones follow.
    bool LoadUpdateIni(const std::string& path);
    // The same on the description's bytes.
    bool LoadFromText(const std::string& text);

    bool updateNeeded() const { return updateNeeded_; }
    const std::string& baseUrl() const { return baseUrl_; }
    const std::vector<FileRecord>& records() const { return records_; }
    const std::string& error() const { return error_; }

    // Appends an entry for each record that needs an update; true when at
    // least one was appended.
    bool BuildUpdateList(std::vector<UpdateFiles>& list) const;
    void ClearRecords() { records_.clear(); }

    // Whether the description's version text is newer than the version of
    // the local file: four parts each, compared in order; a missing or
    // non-numeric part on either side, or a file without version, is never
    // newer.
    static bool IsNewerVersion(const std::string& version, const std::string& localFile);
    static bool IsNewerVersionThan(const std::string& version, const std::string& localVersion);
    // The four parts of a version text, -1 for a missing or non-numeric one.
    static std::array<long, 4> VersionParts(const std::string& text);
    // The local file a record is checked against.
    std::string localFileOf(const FileRecord& record) const;

private:
    bool load(const IniFile& ini);
    void checkVersions(std::vector<FileRecord>& records, bool& updateNeeded) const;

    std::string productKey_, productProgram_, systemDir_, descriptionUrl_;
    int systemFolder_ = -1;
    std::string baseUrl_;
    std::string error_;
    bool updateNeeded_ = true;
    std::vector<FileRecord> records_;
};

}  // namespace zib::updater
