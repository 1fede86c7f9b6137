/*
 * Reads and writes the capture settings in an INI file, finds the program's own folder, and hands
 * out numbered file names such as img000001.jpg. folderValue places relative stored folders under
 * the program folder, and checkFolders later swaps an unusable folder for the default under it.
 * nextFreeFileName only finds a name. createNextFreeFile creates the file with O_EXCL and locks
 * it, so a number that another process takes meanwhile is skipped.
 */
#include "capture/capture_settings.h"

#include "platform/ascii.h"
#include "platform/folders.h"
#include "platform/ini.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zib::capture {

namespace {

// Gives at least six digits and more when needed: 7 gives prefix + "000007." + ext, and 1234567
// gives prefix + "1234567." + ext.
std::string numberedFileName(const std::string& prefix, const std::string& ext, int n)
{
    char num[16];
    std::snprintf(num, sizeof num, "%06d", n);
    return prefix + num + "." + ext;
}

std::string numberedName(const std::string& folder, const std::string& prefix, const std::string& ext,
                         int n)
{
    return joinPath(folder, numberedFileName(prefix, ext, n));
}

// Uses lstat, so a dangling symbolic link also counts as taken and its name is not reused.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// "/mnt/v" stays as it is, "clips" becomes programFolder/clips, and an empty or missing value
// becomes programFolder/fallback.
std::string folderValue(const IniFile& ini, const char* key, const std::string& programFolder,
                        const char* fallback)
{
    const std::string v = ini.readString(kSettingsSection, key, {});
    if (!v.empty() && v[0] == '/')
        return v;
    // Without a program folder a relative or missing folder has no place.
    if (programFolder.empty())
        return {};
    return joinPath(programFolder, v.empty() ? fallback : v);
}

}  // namespace

// Each pass erases one slash of the first "//": "/x/" + "/" + "/y" = "/x///y" becomes "/x/y".
// "//srv" + "/" + "f" collapses to "/srv/f" and then gets back its leading slash as "//srv/f".
std::string joinPath(const std::string& a, const std::string& b)
{
    const std::string joined = a + "/" + b;
    std::string s = joined;
    size_t pos;
    while ((pos = s.find("//")) != std::string::npos)
        s.erase(pos, 1);
    if (joined.size() >= 3 && joined.compare(0, 2, "//") == 0)
        s = std::string("/") + s;
    return s;
}

std::string programFolderIn(const std::string& base)
{
    std::string b = base;
    if (b.empty() || b.back() != '/')
        b += '/';
    return b + kProgramFolderName + "/";
}

// Falls back to the temporary folder when there is no per-user data folder, and gives "" when
// neither is known.
std::string defaultProgramFolder()
{
    std::string base = userDataDir();
    if (base.empty())
        base = userTempDir();
    if (base.empty())
        return {};
    return programFolderIn(base);
}

std::string defaultSettingsPath()
{
    const std::string dir = userConfigDir();
    return dir.empty() ? std::string() : dir + "/QMINI.INI";
}

void ensureFolder(const std::string& path)
{
    if (!path.empty())
        QDir().mkpath(QString::fromStdString(path));
}

CaptureSettings readSettings(const std::string& path, const std::string& programFolder)
{
    IniFile ini;
    ini.load(path);
    CaptureSettings s;
    s.useAudio = ini.readBool(kSettingsSection, "USE AUDIO", true);
    s.videoDevice = ini.readInteger(kSettingsSection, "VIDEO DEVICE", 0);
    s.audioDevice = ini.readInteger(kSettingsSection, "AUDIO DEVICE", 0);
    s.videoCompressor = ini.readInteger(kSettingsSection, "VIDEO COMPRESS", -1);
    s.audioCompressor = ini.readInteger(kSettingsSection, "AUDIO COMPRESS", -1);
    s.videoFolder = folderValue(ini, "VIDEO FOLDER", programFolder, "Video");
    s.snapFolder = folderValue(ini, "SNAP FOLDER", programFolder, "Image");
    s.videoFormat = ini.readString(kSettingsSection, "VIDEO FORMAT", {});
    s.mailProgram = ini.readString(kSettingsSection, "MAIL PROGRAM", {});
    s.testDevices = ini.readBool(kSettingsSection, "TEST DEVICES", false);
    return s;
}

// The existing file is loaded before writing, which is what keeps its other keys. mailProgram and
// testDevices are never written back.
bool writeSettings(const std::string& path, const CaptureSettings& s)
{
    if (path.empty())
        return false;
    IniFile ini;
    ini.load(path);
    ini.writeBool(kSettingsSection, "USE AUDIO", s.useAudio);
    ini.writeInteger(kSettingsSection, "VIDEO DEVICE", s.videoDevice);
    ini.writeInteger(kSettingsSection, "AUDIO DEVICE", s.audioDevice);
    ini.writeInteger(kSettingsSection, "VIDEO COMPRESS", s.videoCompressor);
    ini.writeInteger(kSettingsSection, "AUDIO COMPRESS", s.audioCompressor);
    ini.writeString(kSettingsSection, "VIDEO FOLDER", s.videoFolder);
    ini.writeString(kSettingsSection, "SNAP FOLDER", s.snapFolder);
    ini.writeString(kSettingsSection, "VIDEO FORMAT", s.videoFormat);
    return ini.save(path);
}

// stat follows links, so a link to a folder is usable. X_OK checks only that the folder can be
// entered, not that it can be written.
bool folderUsable(const std::string& folder)
{
    const std::string f = trimBlanks(folder);
    if (f.empty())
        return false;
    struct stat st;
    if (::stat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::access(f.c_str(), X_OK) == 0;
}

// The fallbacks begin with "/" and joinPath collapses the doubled slash: "/p/qmCapture/" +
// "/Video" gives "/p/qmCapture/Video". A failed mkdir is ignored, so the folder may still be
// unusable.
void checkFolders(CaptureSettings& s, const std::string& programFolder)
{
    const auto check = [&](std::string& folder, const char* fallback) {
        if (folderUsable(folder))
            return;
        if (programFolder.empty()) {
            folder.clear();
            return;
        }
        folder = joinPath(programFolder, fallback);
        ::mkdir(folder.c_str(), 0777);
    };
    check(s.videoFolder, "/Video");
    check(s.snapFolder, "/Image");
}

// Only finds a name and does not reserve it. The search stops at 999999999 and returns that name
// even when it exists.
std::string nextFreeFileName(const std::string& folder, const std::string& prefix, const std::string& ext)
{
    if (trimBlanks(folder).empty())
        return {};
    if (!folderUsable(folder))
        ensureFolder(folder);
    for (int n = 1;; ++n) {
        const std::string name = numberedName(folder, prefix, ext, n);
        if (!exists(name) || n == 999999999)
            return name;
    }
}

// Comparing against numberedFileName rejects names the generator never makes: "img7.jpg",
// "img0000007.jpg" and "img000000.jpg". The nine-digit limit keeps stoi within int.
bool isNumberedName(const std::string& name, const std::string& prefix, const std::string& ext)
{
    const std::string tail = "." + ext;
    if (name.size() <= prefix.size() + tail.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - tail.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(digits);
    return n >= 1 && numberedFileName(prefix, ext, n) == name;
}

// Counts up from 1. An existing name is skipped by lstat. A name created by another process
// between that check and open fails with EEXIST and the loop moves on. Any other open error ends
// the search with errno as open left it.
int createNextFreeFile(const std::string& folder, const std::string& prefix, const std::string& ext,
                       std::string* path)
{
    if (trimBlanks(folder).empty()) {
        errno = ENOENT;
        return -1;
    }
    if (!folderUsable(folder))
        ensureFolder(folder);
    for (int n = 1; n < 1000000000; ++n) {
        const std::string name = numberedName(folder, prefix, ext, n);
        if (exists(name))
            continue;
        // Read as well as written: a recording cut short is finished from
        // what is in it.  The lock tells another run of the program that the
        // file is still being written.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            if (path)
                *path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    // Every number up to 999999999 is taken.
    errno = EEXIST;
    return -1;
}

}  // namespace zib::capture
