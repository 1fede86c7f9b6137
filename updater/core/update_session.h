// The working steps of one update of one product: fetching and checking
// the update description, downloading (with progress, checksums and
// unpacking), the all-or-nothing installation, and removing the downloads.
// The steps block; the updater window runs them on a worker thread and
// hears of their progress through an Observer.
#pragma once

#include "platform/folders.h"
#include "updater/core/install.h"
#include "updater/core/update_ini.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zib {
class IniFile;
}

namespace zib::updater {

// Where the updater reads its description and how it trusts it.  Read from
// the [Update] section of <user config folder>/tidewell.ini.
struct Settings {
    // The web service's home address (ends in "/"); the description is at
    // HomeUrl + "update/" + "qmUpdateInfo.ini".
    std::string homeUrl = "https://www.lbvideo.invalid/";  // HomeUrl=
    // The Ed25519 public key (Base64) that signs descriptions: an unsigned
    // or badly signed description is refused, and every file to fetch must
    // have its SHA256.  Without a key nothing is fetched or installed.
    // PublicKey= (by default the key the build carries, if any).
    std::string publicKey;
    // Plain http to this computer (127.0.0.1, ::1, localhost); for tests.
    bool allowLoopbackHttp = false;  // AllowLoopbackHttp=
    // A PEM file of certificates trusted besides the system's; for tests.
    std::string extraCaFile;  // CaFile=
    // The suite's shared folder and the updater's private working folder
    // (each with a trailing "/"); by default GetSystemDir and GetTempDir.
    // Either is refused, as the default ones are, when it is not this
    // user's own, every user may write into it or into a folder on its way
    // (but a sticky one of root's), or a folder on its way belongs to
    // another user than root.  SharedDir= is an absolute path, or one that
    // starts with "~/" for the home folder; any other is kept as it is
    // written, and refused.
    std::string systemDir;  // SharedDir=
    std::string workDir;    // (not a setting)
    // Where the updaters of this user hold their locks, one file for each
    // product, which no updater ever removes; by default GetLockDir(), a
    // fixed place under the home folder that no session variable moves
    // and no clean-up of the cache touches.  Each updater also holds a
    // lock beside its journal in the working folder: as long as one of the
    // two files is left, no second updater of the product gets in.
    // (not a setting)
    std::string lockDir;
    // The product list (products.ini); by default in the config folder.
    std::string productsFile;
    int64_t maxDescriptionBytes = 1 << 20;
    int64_t maxFileBytes = int64_t(512) << 20;  // each download and each unpacked file
    long connectTimeoutMs = 15000;
    // However slowly the service answers: the description and its signature
    // together must arrive within descriptionDeadlineMs; a file within
    // fileDeadlineMs plus its announced size at fileMinBytesPerSecond, and
    // it is given up at once when less than fileStallBytes arrive in
    // fileStallSeconds (as an average speed), whatever size it announces,
    // or as soon as what arrived in the last fileRateWindowSeconds, at that
    // speed, could not bring in the rest of its announced size before its
    // deadline.
    long descriptionDeadlineMs = 30000;
    long fileDeadlineMs = 60000;
    int64_t fileMinBytesPerSecond = 16 * 1024;
    int64_t fileStallBytes = 1024;
    long fileStallSeconds = 60;
    long fileRateWindowSeconds = 60;
    // The clock of the downloads' deadlines and speed; the steady clock
    // when empty.  (not a setting; tests step it)
    std::function<std::chrono::steady_clock::time_point()> clock;
    // Called once the folders are checked and held open, before anything
    // in them is used.  (not a setting; tests change the folders there)
    std::function<void()> afterFolderChecks;

    static Settings fromIni(const IniFile& ini);
    static Settings load();
    static std::string settingsPath();
    std::string descriptionUrl() const;
};

// Why a step did not bring the update in.
enum class Failure {
    None,
    Cancelled,     // the window was closed
    Unreachable,   // the description could not be fetched (no connection, no answer in time)
    NoKey,         // no key to trust a description by
    Busy,          // another updater works on this product
    LocalFiles,    // the updater's own folders or files cannot be made
    LockFile,      // something that is no lock file of ours lies in a lock's place (subject: its path)
    InTheWay,      // something lies where the journal or the description's copy goes (subject: its path)
    ProductKey,    // the product key cannot name a folder
    Setting,       // a setting cannot be used (subject: the setting as written)
    BadKey,        // the key in the settings is not a key
    NotSigned,     // the description came without its signature
    BadSignature,  // the signature does not match the description
    Refused,       // the description is malformed or unsafe
    NoChecksum,    // a file to fetch has no SHA256 (subject: the file)
    Download,      // a file could not be downloaded (subject: the file)
    Checksum,      // a downloaded file does not match its SHA256 (subject: the file)
    Unpack,        // a compressed file could not be unpacked (subject: the file)
    Install,       // the installation failed; the old files are back (subject: the file, when known)
};

// Whether the user is told of the failure.  A service that cannot be
// reached, a missing key and another updater at work are only logged: the
// product starts as it is (another updater starts it itself).
bool IsToldToUser(Failure failure);

// The reason in Korean, for people; subject is UTF-8.
std::string ReasonText(Failure failure, const std::string& subject);
// Whether the failure's subject is a name from the update description (in
// the ANSI code page), not a path or a setting of this computer.
bool SubjectIsFromDescription(Failure failure);

// Which folder cannot be used, why, and what the user may do about it, in
// Korean.
std::string FolderReasonText(const FolderRefusal& refusal);

// Something that lies where the updater keeps a file of its own (a lock,
// the journal, the copy of the description) and that it cannot use or
// replace.
struct Obstacle {
    enum class Role { None, Lock, Journal, DescriptionCopy };
    enum class Kind {
        Link,
        Folder,            // a folder of this user's
        OtherUsersFolder,  // which this user cannot remove
        Special,           // a pipe, a device or a socket
        OtherUsersFile,
        Unusable,          // a file of this user's that cannot be opened (error)
    };
    Role role = Role::None;
    Kind kind = Kind::Unusable;
    std::string path;
    int error = 0;

    explicit operator bool() const { return role != Role::None; }
    // What lies there, in English, for logs.
    std::string describe() const;
    // What lies at name in the folder held open (path names it for people);
    // an empty Obstacle when nothing lies there or it is a file of this
    // user's (error: why it could not be opened, when it was tried).
    static Obstacle At(Role role, int folder, const std::string& name, const std::string& path, int error = 0);
};

// What lies where, why the updater cannot use it, and what the user may do,
// in Korean.
std::string ObstacleText(const Obstacle& obstacle);

// The visible pauses of the steps.  scale 0 (tests) makes them vanish;
// a pause ends early when the cancel flag is set.
class Pacer {
public:
    explicit Pacer(double scale = 1.0, const std::atomic<bool>* cancel = nullptr) : scale_(scale), cancel_(cancel) {}
    void pause(int ms) const;
    double scale() const { return scale_; }

private:
    double scale_;
    const std::atomic<bool>* cancel_;
};

// What the steps report (on the thread that runs them).
class Observer {
public:
    virtual ~Observer() = default;
    virtual void showCount(int /*number*/, int /*total*/) {}          // "number/total", from 1
    virtual void selectFile(const std::string& /*fileName*/) {}
    virtual void showDescription(const std::string& /*ansiText*/) {}  // lines joined by "/nn"
    virtual void gauge(int64_t /*done*/, int64_t /*total*/) {}        // the current download
    virtual void overall(int /*done*/, int /*total*/) {}              // files done
    virtual void downloadsEnded() {}                                  // cancel is no longer possible
};

// The width of the overall progress bar: width × done / total in whole
// pixels, so that the last file fills it exactly; 0 unless both counts are
// above 0.
int OverallBarWidth(int width, int done, int total);

class UpdateSession {
public:
    // productKey names the product's lock files, journal and folders: the
    // key as the product list spells it, so that one product is one,
    // whatever the letters it was asked for by.
    UpdateSession(Settings settings, std::string productKey, std::string productProgram);
    ~UpdateSession();

    // First of all at each start: checks and opens its folders, takes this
    // product's locks (false, Busy, when any of them says that another
    // updater works on it; LockFile when something that is no lock file
    // lies in a lock's place), removes what an earlier run left in the
    // download folder, and finishes or rolls back an installation that was
    // interrupted (recovery()).  check() calls it when it was not called.
    // The locks are held until the session ends.
    bool recover();
    Installer::Recovery recovery() const { return recovery_; }
    const std::string& recoveryError() const { return recoveryError_; }

    enum class Check {
        Failed,    // no description to use (failure(), error())
        NoUpdate,  // nothing to fetch
        Update,    // files() lists what to fetch
    };
    // Fetches the description and its signature (until the deadline or the
    // cancel flag), keeps it in the local description file, reads it and
    // lists the files to update.
    Check check(const std::atomic<bool>* cancel = nullptr);

    // Downloads every listed file into the product's private download
    // folder, checks its SHA-256 and unpacks it.  Stops at the first
    // failure or at cancel; false then (error(), cancelled()).
    bool download(Observer& observer, const Pacer& pacer, const std::atomic<bool>& cancel);
    // Installs every downloaded file, all or nothing; false (error()) when
    // nothing was installed.
    bool install(Observer& observer, const Pacer& pacer);
    // Removes the downloaded files and the local description file: only
    // what this session made (nothing when it did not get in).
    void deleteDownloads();

    const std::vector<UpdateFiles>& files() const { return files_; }
    // The last failure: its kind, the file it concerns, and a technical
    // text for the log.
    Failure failure() const { return failure_; }
    const std::string& failureSubject() const { return subject_; }
    // The folder that the failure is about, when it is about one.
    const FolderRefusal& failureFolder() const { return folder_; }
    // What lies in the way of a file of the updater's, when that is the
    // failure.
    const Obstacle& failureObstacle() const { return obstacle_; }
    const std::string& error() const { return error_; }
    bool cancelled() const { return failure_ == Failure::Cancelled; }
    const std::string& baseUrl() const { return baseUrl_; }
    std::string localDescriptionFile() const;
    std::string downloadFolder() const;
    // Where the installation notes its files.
    std::string journalFile() const;
    // The files whose locks keep a second updater of this product out: one
    // in the lock folder, one beside the journal.  The download folder,
    // held locked too, keeps it out when both files were removed.
    std::string lockFile() const;
    std::string journalLockFile() const;
    // Where a file of the list is installed.
    std::string targetOf(const UpdateFiles& file) const;

    // The maker's launcher, when the update lists it.
    bool launcherListed() const;
    std::string launcherPath() const;
    // Whether the shared folder's path still names the folder that was
    // checked (true before it was).
    bool sharedFolderInPlace() const;

    // For tests: called before each replacing rename of the installation.
    std::function<bool(size_t)> beforeReplace;
    // For tests: called with the file's index after each step of the work
    // in the working folder, where a test may rename or replace folders.
    enum class Step {
        Downloaded,  // the file arrived, before its checksum is checked
        Checked,     // its checksum matched, before it is unpacked
        Staged,      // its copy beside its target was made
    };
    std::function<void(Step, size_t)> afterStep;

private:
    bool fetchDescription(std::string& text, const std::atomic<bool>* cancel);
    bool fail(Failure failure, std::string subject, std::string error);
    bool failFolder(const FolderRefusal& refusal);
    bool failObstacle(Failure failure, const Obstacle& obstacle);
    bool failWrite(Obstacle::Role role, const std::string& name, int error);
    void step(Step s, size_t i) const;
    bool workFolderInPlace();
    Failure takeLock();
    bool openFolders();
    enum class Lock { Taken, Held, InTheWay };
    Lock lockOne(const FolderHandle& folder, const std::string& name, const std::string& path, int& fd,
                 Obstacle& obstacle) const;
    Lock holdDownloadFolder(FolderRefusal& refusal, std::string& why);
    void removeLeftovers() const;
    Failure checkOwnPlaces();
    // Where the journal and the copy of the description lie in the working
    // folder.
    std::string journalName() const;
    std::string descriptionName() const;

    Settings settings_;
    std::string productKey_, productProgram_;
    std::string baseUrl_;
    std::vector<UpdateFiles> files_;
    Failure failure_ = Failure::None;
    std::string subject_;
    FolderRefusal folder_;
    Obstacle obstacle_;
    std::string error_;
    bool recovered_ = false;
    Failure lockFailure_ = Failure::None;
    std::string lockError_;
    std::string lockSubject_;
    Obstacle lockObstacle_;
    // A default folder that could not be had, or the one of the lock's
    // failure.
    FolderRefusal folderRefusal_;
    // The folders, checked and held open; what lies in them is reached
    // through these.  The download folder is held locked.
    FolderHandle sharedFolder_, workFolder_, lockFolder_, downloadFolder_;
    int programFolder_ = -1;  // the product program's folder
    // Every lock was taken: this session works on the product.
    bool holdsLocks_ = false;
    int lockFd_ = -1;
    int journalLockFd_ = -1;
    // The downloaded (and unpacked) files, held open without names, one for
    // each of files_ (-1: none yet).
    std::vector<int> downloads_;
    Installer::Recovery recovery_ = Installer::Recovery::Nothing;
    std::string recoveryError_;
};

}  // namespace zib::updater
