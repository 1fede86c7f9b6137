// The capture program's settings (file QMINI.INI, section CAPTURE), its
// per-user folders and the numbered names of recordings and snapshots.
#pragma once

#include <string>

namespace zib::capture {

constexpr const char* kSettingsSection = "CAPTURE";
constexpr const char* kProgramFolderName = "qmCapture";

struct CaptureSettings {
    bool useAudio = true;
    int videoDevice = 0;
    int audioDevice = 0;
    int videoCompressor = -1;
    int audioCompressor = -1;
    std::string videoFolder;
    std::string snapFolder;
    std::string videoFormat;
    // Read only, never written: a mail program to use in place of xdg-email
    // (called with --subject TEXT --attach FILE), and whether the test
    // devices are listed.
    std::string mailProgram;
    bool testDevices = false;
};

// a + "/" + b with every "//" made "/", except that a path that began with
// "//" keeps both.
std::string joinPath(const std::string& a, const std::string& b);

// The program's own folder under base, ending in "/" (base gets a "/" when it
// lacks one).
std::string programFolderIn(const std::string& base);
// The program's own folder of this user (where the default "Video" and
// "Image" folders are made): the per-user data folder + "qmCapture/", or
// "" when no private folder can be had.
std::string defaultProgramFolder();
// The settings file of this user: QMINI.INI in the per-user config folder.
std::string defaultSettingsPath();

// Creates the folder with its missing parents; errors are ignored.
void ensureFolder(const std::string& path);

// Reads the section; missing keys give the defaults.  A stored folder that
// is absolute is taken as it is, a relative one lies in the program folder
// (none when there is no program folder: the folder is then "").
CaptureSettings readSettings(const std::string& path, const std::string& programFolder);
// Writes the eight keys (other keys and sections of the file stay); false
// when the file cannot be written.
bool writeSettings(const std::string& path, const CaptureSettings& s);

// A folder is usable when its trimmed text is not empty and it is a folder
// that can be entered.  The current directory is left alone.
bool folderUsable(const std::string& folder);
// Replaces an unusable video or snapshot folder by "Video" or "Image" in the
// program folder, made when missing (errors ignored).  Without a program
// folder an unusable folder becomes "": nothing is made anywhere else.
void checkFolders(CaptureSettings& s, const std::string& programFolder);

// folder/prefix + the number with at least six digits + "." + ext, for the
// smallest number from 1 on whose file does not exist.  The folder is made
// when missing (errors ignored).  "" for no folder.
std::string nextFreeFileName(const std::string& folder, const std::string& prefix, const std::string& ext);
// Whether the name (without a folder) is one that nextFreeFileName gives
// for the prefix and extension.
bool isNumberedName(const std::string& name, const std::string& prefix, const std::string& ext);
// Creates that file exclusively (a name taken meanwhile moves on to the next
// number) and returns its descriptor, open for reading and writing and
// holding the file's lock (flock) until it is closed, or -1 with errno set
// (ENOENT for no folder).
int createNextFreeFile(const std::string& folder, const std::string& prefix, const std::string& ext,
                       std::string* path);

}  // namespace zib::capture
