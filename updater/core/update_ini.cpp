/*
 * Turns an update description into FileRecords and marks those that need fetching. The setters
 * must run before loading, because load and checkVersions read the product key, program, shared
 * folder and description address. LoadUpdateIni reads the file and passes its bytes to
 * LoadFromText, which parses the INI and calls load. load first checks every listed file into a
 * local list, so a refused description leaves baseUrl_ and records_ unchanged. checkVersions then
 * rechecks all records against local files, and BuildUpdateList turns the marked ones into
 * UpdateFiles.
 */
#include "updater/core/update_ini.h"

#include "platform/ascii.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "updater/core/signature.h"
#include "updater/core/util.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

namespace zib::updater {

namespace {

// Counted across loads: records already held plus those being added.
constexpr size_t kMaxRecords = 1000;
constexpr size_t kMaxDescriptionFile = 1 << 20;
constexpr size_t kVersionChars = 19;
constexpr size_t kDescriptionBytes = 255;

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// At most n bytes, not ending inside a two-byte character of the ANSI code
// page.
std::string cutAnsi(const std::string& s, size_t n)
{
    if (s.size() <= n)
        return s;
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A byte from 0x81 to 0xFE starts a two-byte character. With n = 3, "ab" followed by such
        // a pair keeps only 2 bytes, because the pair would end at byte 4.
        const size_t width = c >= 0x81 && c <= 0xFE ? 2 : 1;
        if (i + width > n)
            break;
        i += width;
    }
    return s.substr(0, i);
}

// "+5" gives 5 and "-3" gives -3. Empty text, a lone sign, a non-digit or a value above INT_MAX
// give -1, and so does the text "-1".
long partValue(const std::string& text)
{
    if (text.empty())
        return -1;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size())
        return -1;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX)
            return -1;
    }
    return long(negative ? -v : v);
}

std::string changeExtension(const std::string& name, const std::string& ext)
{
    const size_t dot = name.rfind('.');
    // The last dot decides: "a.dll" becomes "a.zip", "a.tar.gz" becomes "a.tar.zip", and a name
    // without a dot simply gains the extension.
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

UpdateIni::UpdateIni() = default;
UpdateIni::~UpdateIni() = default;

bool UpdateIni::LoadUpdateIni(const std::string& path)
{
    if (!FileExists(path))
        return true;
    std::ifstream in(path, std::ios::binary);
    // One byte more than the limit is read so that an oversized file shows as too large; gcount
    // then trims the buffer to the bytes actually read.
    std::string text(kMaxDescriptionFile + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > kMaxDescriptionFile) {
        error_ = "the update description is too large";
        return false;
    }
    return LoadFromText(text);
}

bool UpdateIni::LoadFromText(const std::string& text)
{
    error_.clear();
    if (text.size() > kMaxDescriptionFile) {
        error_ = "the update description is too large";
        return false;
    }
    IniFile ini;
    ini.parse(text);
    return load(ini);
}

bool UpdateIni::load(const IniFile& ini)
{
    // COMMON: the folder of the downloads.
    std::string base = trimSpace(ini.readString("COMMON", "homeurl", ""));
    if (!base.empty()) {
        if (base.back() != '/')
            base += '/';
        base += "update/";
        if (!descriptionUrl_.empty() && !http::sameOrigin(base, descriptionUrl_)) {
            error_ = "the update description sends the downloads to another address";
            return false;
        }
    }

    // The file list and each file's section.
    std::vector<FileRecord> added;
    std::string names = trimSpace(ini.readString(productKey_ + " FILE", "UseFile", ""));
    while (!names.empty()) {
        const std::string name = trimSpace(SplitFirst(names, ";"));
        if (name.empty())
            continue;
        if (!IsSafeFileName(name)) {
            error_ = "the update description names a file by an unsafe name";
            return false;
        }
        if (records_.size() + added.size() >= kMaxRecords) {
            error_ = "the update description lists too many files";
            return false;
        }
        FileRecord r;
        r.name = name;
        // Only an exact "T" counts as true; "t" or "TRUE" read as false.
        r.mainProgram = ini.readString(name, "MAINEXE", "F") == "T";
        r.version = ini.readString(name, "VERSION", "0.0.0.0");
        if (r.version.size() > kVersionChars)
            r.version.clear();  // no version that fits the record: never newer
        r.description = cutAnsi(ini.readString(name, "DESCRIPTION", ""), kDescriptionBytes);
        r.compressed = ini.readString(name, "COMPRESS", "F") == "T";
        r.sha256 = trimSpace(ini.readString(name, "SHA256", ""));
        if (!r.sha256.empty() && !IsSha256Text(r.sha256)) {
            error_ = "the update description gives a malformed checksum";
            return false;
        }
        // Lower-cased to match the lower-case digits that Sha256OfOpenFile returns; an absent
        // checksum stays empty.
        r.sha256 = lower(r.sha256);
        added.push_back(std::move(r));
    }

    // Members change only here, after every listed file has passed the checks.
    baseUrl_ = base;
    for (FileRecord& r : added)
        records_.push_back(std::move(r));
    // All records are rechecked, including those kept from earlier loads.
    checkVersions(records_, updateNeeded_);
    return true;
}

std::string UpdateIni::localFileOf(const FileRecord& record) const
{
    // The main program is checked where it is installed: the product's
    // program, whatever its place in the list.
    return record.mainProgram ? trimSpace(productProgram_) : systemDir_ + record.name;
}

void UpdateIni::checkVersions(std::vector<FileRecord>& records, bool& updateNeeded) const
{
    int count = 0;
    for (FileRecord& r : records) {
        // When the shared folder is held open, files other than the main program are looked up
        // through that descriptor. Otherwise they, and the main program, are looked up by path.
        if (!r.mainProgram && systemFolder_ >= 0) {
            r.needsUpdate = !FileExistsIn(systemFolder_, r.name) ||
                            IsNewerVersionThan(r.version, GetFileVersionString(systemFolder_, r.name));
        } else {
            const std::string local = localFileOf(r);
            // A missing local file needs an update whatever the version text says, even a version
            // cleared as too long.
            r.needsUpdate = !FileExists(local) || IsNewerVersion(r.version, local);
        }
        if (r.needsUpdate)
            ++count;
    }
    updateNeeded = count > 0;
}

bool UpdateIni::BuildUpdateList(std::vector<UpdateFiles>& list) const
{
    bool added = false;
    for (const FileRecord& r : records_) {
        if (!r.needsUpdate)
            continue;
        UpdateFiles f;
        f.fileName = trimSpace(r.name);
        f.downloadName = r.compressed ? changeExtension(f.fileName, ".zip") : f.fileName;
        f.description = trimSpace(r.description);
        f.sha256 = r.sha256;
        f.mainProgram = r.mainProgram;
        f.compressed = r.compressed;
        list.push_back(std::move(f));
        added = true;
    }
    // The list is appended to, not cleared.
    return added;
}

std::array<long, 4> UpdateIni::VersionParts(const std::string& text)
{
    // Parts are split off at dots in turn: "1.2" gives {1, 2, -1, -1}.
    std::array<long, 4> parts{};
    std::string rest = text;
    for (long& p : parts)
        p = partValue(SplitFirst(rest, "."));
    return parts;
}

bool UpdateIni::IsNewerVersionThan(const std::string& version, const std::string& localVersion)
{
    const std::array<long, 4> v = VersionParts(version);
    for (long p : v)
        if (p == -1)
            return false;
    if (localVersion == "noversion")
        return false;
    const std::array<long, 4> l = VersionParts(localVersion);
    for (long p : l)
        if (p == -1)
            return false;
    for (size_t i = 0; i < 4; ++i)
        if (v[i] != l[i])
            return v[i] > l[i];
    return false;
}

bool UpdateIni::IsNewerVersion(const std::string& version, const std::string& localFile)
{
    return IsNewerVersionThan(version, GetFileVersionString(localFile));
}

}  // namespace zib::updater
