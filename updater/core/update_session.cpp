#include "updater/core/update_session.h"

#include "platform/folders.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "updater/core/install.h"
#include "updater/core/signature.h"
#include "updater/core/util.h"
#include "updater/core/zip_unpack.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The service's public key that the build carries (CMake's
// TIDEWELL_PUBLIC_KEY); empty: none.
#ifndef ZIB_TIDEWELL_PUBLIC_KEY
#define ZIB_TIDEWELL_PUBLIC_KEY ""
#endif

namespace zib::updater {

namespace {

const char* const kSection = "Update";
const char* const kLauncher = "LBAppsLauncher";

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string withSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

std::string withoutSlash(const std::string& dir)
{
    return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

// A product key becomes a folder name and a section name: no folder
// separators, nothing hidden, no control characters.
bool isSafeKey(const std::string& key)
{
    if (key.empty() || key.size() > 64 || key[0] == '.')
        return false;
    for (char c : key)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

}  // namespace

// --- settings ---------------------------------------------------------------

Settings Settings::fromIni(const IniFile& ini)
{
    Settings s;
    s.homeUrl = ini.readString(kSection, "HomeUrl", s.homeUrl);
    if (!s.homeUrl.empty() && s.homeUrl.back() != '/')
        s.homeUrl += '/';
    s.publicKey = ini.readString(kSection, "PublicKey", ZIB_TIDEWELL_PUBLIC_KEY);
    s.allowLoopbackHttp = ini.readBool(kSection, "AllowLoopbackHttp", false);
    s.extraCaFile = ini.readString(kSection, "CaFile", "");
    // A relative path would be taken from whatever folder the updater was
    // started in: it is kept as written and refused (UpdateSession).
    s.systemDir = ini.readString(kSection, "SharedDir", "");
    if (s.systemDir.rfind("~/", 0) == 0) {
        if (const std::string home = userHomeDir(); !home.empty())
            s.systemDir = home + s.systemDir.substr(1);
    }
    if (!s.systemDir.empty() && s.systemDir[0] == '/')
        s.systemDir = withSlash(s.systemDir);
    return s;
}

std::string Settings::settingsPath()
{
    const std::string dir = userConfigDir();
    return dir.empty() ? std::string() : dir + "/tidewell.ini";
}

Settings Settings::load()
{
    IniFile ini;
    if (const std::string path = settingsPath(); !path.empty())
        ini.load(path);
    return fromIni(ini);
}

std::string Settings::descriptionUrl() const { return homeUrl + "update/" + kDescriptionName; }

// --- pacing and the progress bar -------------------------------------------

void Pacer::pause(int ms) const
{
    if (scale_ <= 0 || ms <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(ms * scale_));
    while (std::chrono::steady_clock::now() < end) {
        if (cancel_ && cancel_->load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int OverallBarWidth(int width, int done, int total)
{
    if (done <= 0 || total <= 0 || width <= 0)
        return 0;
    if (done > total)
        done = total;
    return int(int64_t(width) * done / total);
}

// --- failures ------------------------------------------------------------------

bool IsToldToUser(Failure failure)
{
    switch (failure) {
    case Failure::None:
    case Failure::Cancelled:
    case Failure::Unreachable:
    case Failure::NoKey:
    case Failure::Busy:
        return false;
    default:
        return true;
    }
}

std::string ReasonText(Failure failure, const std::string& subject)
{
    switch (failure) {
    case Failure::None: return {};
    case Failure::Cancelled: return "업데이트를 취소했습니다.";
    case Failure::Unreachable: return "업데이트 서버에 연결할 수 없습니다.";
    case Failure::NoKey: return "업데이트 정보를 확인할 공개 키가 설정되어 있지 않습니다.";
    case Failure::Busy: return "이 프로그램의 업데이트가 이미 실행중입니다.";
    case Failure::LocalFiles:
        if (subject.empty())
            return "업데이트에 쓸 폴더나 파일을 만들 수 없습니다.";
        return subject + " 폴더에 업데이트에 쓸 파일을 만들 수 없습니다. 그 폴더에 쓸 수 있는지, 디스크에 빈 곳이 "
                         "있는지 확인한 뒤 다시 실행하면 됩니다.";
    case Failure::LockFile:
        return subject + " 자리에 업데이트의 잠금 파일로 쓸 수 없는 것(링크나 폴더, 특수 파일, 다른 사용자의 파일, "
                         "읽거나 쓸 수 없는 파일)이 있습니다. 그것을 치운 뒤 다시 실행하면 됩니다.";
    case Failure::InTheWay:
        return subject + " 자리에 업데이트가 쓸 파일 대신 다른 것이 있습니다. 그것을 치운 뒤 다시 실행하면 됩니다.";
    case Failure::ProductKey: return "프로그램 이름이 올바르지 않습니다.";
    case Failure::Setting:
        return "설정의 " + subject + " 값은 절대 경로가 아니어서 쓰지 않습니다. 설정 파일에서 이 값을 / 또는 ~/로 "
                                     "시작하는 경로로 고친 뒤 다시 실행하면 됩니다.";
    case Failure::BadKey: return "설정된 공개 키가 올바르지 않습니다.";
    case Failure::NotSigned: return "업데이트 정보에 서명이 없습니다.";
    case Failure::BadSignature: return "업데이트 정보의 서명이 올바르지 않습니다.";
    case Failure::Refused: return "업데이트 정보가 올바르지 않습니다.";
    case Failure::NoChecksum: return "업데이트 정보에 " + subject + " 파일의 검사값이 없습니다.";
    case Failure::Download: return subject + " 파일을 받지 못했습니다.";
    case Failure::Checksum: return "받은 " + subject + " 파일이 업데이트 정보와 다릅니다.";
    case Failure::Unpack: return subject + " 파일의 압축을 풀지 못했습니다.";
    case Failure::Install:
        return subject.empty() ? std::string("새 파일을 설치하지 못했습니다.") : subject + " 파일을 설치하지 못했습니다.";
    }
    return {};
}

bool SubjectIsFromDescription(Failure failure)
{
    switch (failure) {
    case Failure::NoChecksum:
    case Failure::Download:
    case Failure::Checksum:
    case Failure::Unpack:
    case Failure::Install:
        return true;
    default:
        return false;
    }
}

std::string FolderReasonText(const FolderRefusal& refusal)
{
    const std::string& folder = refusal.path;
    // Whatever is another user's (root's among them), this user can neither
    // move nor remove: what helps is a folder of the user's own.
    const bool others = refusal.owner != ::getuid();
    switch (refusal.reason) {
    case FolderRefusal::Reason::None: return {};
    case FolderRefusal::Reason::CannotMake:
        if (refusal.error == ENAMETOOLONG)
            return folder + " 폴더는 이름이 파일 시스템이 허용하는 것보다 길어서 만들 수 없습니다. 더 짧은 이름의 "
                            "폴더를 쓰도록 설정한 뒤 다시 실행하여 주십시오.";
        return folder + " 폴더를 만들 수 없습니다. 그 위 폴더에 쓸 수 있는지, 디스크에 빈 곳이 있는지 확인한 뒤 다시 "
                        "실행하여 주십시오.";
    case FolderRefusal::Reason::NotAFolder:
        return folder + " 자리에 폴더가 아닌 파일이나 링크가 있어서 쓰지 않습니다. 그것을 옮기거나 지운 뒤 다시 "
                        "실행하여 주십시오.";
    case FolderRefusal::Reason::OtherOwner:
        // Another user's folder on the way cannot be moved by this one:
        // what helps is a folder elsewhere.
        if (refusal.onTheWay)
            return folder + " 폴더는 다른 사용자의 것이어서 그 사용자가 그 안을 바꿀 수 있으므로 그 아래의 폴더는 "
                            "쓰지 않습니다. 다른 사용자의 폴더 밖에 있는 폴더를 쓰도록 설정한 뒤 다시 실행하여 "
                            "주십시오.";
        if (S_ISLNK(refusal.mode))
            return folder + " 자리에 다른 사용자의 링크가 있어서 쓰지 않습니다. 그 링크를 지우거나 자신의 폴더를 "
                            "쓰도록 설정한 뒤 다시 실행하여 주십시오.";
        if (refusal.owner == 0)
            return folder + " 폴더는 관리자(root)의 것이어서 쓰지 않습니다. 자신의 폴더를 쓰도록 설정한 뒤 다시 "
                            "실행하여 주십시오.";
        return folder + " 폴더는 다른 사용자의 것이어서 그 사용자가 바꿀 수 있으므로 쓰지 않습니다. 자신의 폴더를 "
                        "쓰도록 설정하거나 그 사용자나 관리자에게 이 폴더를 치워 달라고 한 뒤 다시 실행하여 "
                        "주십시오.";
    case FolderRefusal::Reason::OthersMayWrite:
        if (others)
            return folder + " 폴더는 다른 사용자도 바꿀 수 있어서 쓰지 않습니다. 이 폴더 밖에 있는 자신의 폴더를 "
                            "쓰도록 설정하거나 이 폴더의 주인이나 관리자에게 다른 사용자의 쓰기 권한을 없애 달라고 "
                            "한 뒤 다시 실행하여 주십시오.";
        return folder + " 폴더는 다른 사용자도 바꿀 수 있어서 쓰지 않습니다. 이 폴더에서 다른 사용자의 쓰기 권한을 "
                        "없앤 뒤 다시 실행하여 주십시오.";
    }
    return {};
}

// --- what lies in the way --------------------------------------------------------

std::string Obstacle::describe() const
{
    std::string text;
    switch (role) {
    case Role::None: return {};
    case Role::Lock: text = "cannot take the lock "; break;
    case Role::Journal: text = "cannot note the installation in "; break;
    case Role::DescriptionCopy: text = "cannot keep the update description in "; break;
    }
    text += path + ": ";
    switch (kind) {
    case Kind::Link: return text + "a symbolic link lies there";
    case Kind::Folder: return text + "a folder lies there";
    case Kind::OtherUsersFolder: return text + "a folder of another user lies there";
    case Kind::Special: return text + "a special file (a pipe, a device or a socket) lies there";
    case Kind::OtherUsersFile: return text + "a file of another user lies there";
    case Kind::Unusable: return text + "the file there cannot be used (" + std::strerror(error) + ")";
    }
    return text;
}

Obstacle Obstacle::At(Role role, int folder, const std::string& name, const std::string& path, int error)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    Obstacle o{role, Kind::Unusable, path, error};
    const bool mine = st.st_uid == ::geteuid();
    if (S_ISLNK(st.st_mode))
        o.kind = Kind::Link;
    else if (S_ISDIR(st.st_mode))
        o.kind = mine ? Kind::Folder : Kind::OtherUsersFolder;
    else if (!S_ISREG(st.st_mode))
        o.kind = Kind::Special;
    else if (!mine)
        o.kind = Kind::OtherUsersFile;
    else if (error == 0)
        return {};
    return o;
}

std::string ObstacleText(const Obstacle& o)
{
    if (!o)
        return {};
    const char* what = "";
    switch (o.kind) {
    case Obstacle::Kind::Link: what = "링크가"; break;
    case Obstacle::Kind::Folder: what = "폴더가"; break;
    case Obstacle::Kind::OtherUsersFolder: what = "다른 사용자의 폴더가"; break;
    case Obstacle::Kind::Special: what = "특수 파일(파이프나 장치, 소켓)이"; break;
    case Obstacle::Kind::OtherUsersFile: what = "다른 사용자의 파일이"; break;
    case Obstacle::Kind::Unusable: what = "읽거나 쓸 수 없는 파일이"; break;
    }
    const char* role = "";
    switch (o.role) {
    case Obstacle::Role::None: break;
    case Obstacle::Role::Lock: role = "업데이트의 잠금 파일로"; break;
    case Obstacle::Role::Journal: role = "설치 기록 파일로"; break;
    case Obstacle::Role::DescriptionCopy: role = "업데이트 정보의 사본으로"; break;
    }
    // A folder of another user's this user can neither move nor remove.
    const char* advice = o.kind == Obstacle::Kind::OtherUsersFolder
                             ? "그 폴더의 주인이나 관리자에게 치워 달라고 한 뒤 다시 실행하면 됩니다."
                             : "그것을 옮기거나 지운 뒤 다시 실행하면 됩니다.";
    return o.path + " 자리에 " + what + " 있어서 " + role + " 쓸 수 없습니다. " + advice;
}

// --- the session ---------------------------------------------------------------

UpdateSession::UpdateSession(Settings settings, std::string productKey, std::string productProgram)
    : settings_(std::move(settings)), productKey_(std::move(productKey)), productProgram_(std::move(productProgram))
{
    // A default folder that cannot be had is remembered with its reason.
    auto orDefault = [this](std::string& dir, std::string (*get)(FolderRefusal*)) {
        if (!dir.empty())
            return;
        FolderRefusal why;
        dir = get(&why);
        if (dir.empty() && !folderRefusal_)
            folderRefusal_ = why;
    };
    orDefault(settings_.systemDir, GetSystemDir);
    orDefault(settings_.workDir, GetTempDir);
    orDefault(settings_.lockDir, GetLockDir);
    // A SharedDir= that is no absolute path stays as written, to be refused.
    if (settings_.systemDir.rfind('/', 0) == 0)
        settings_.systemDir = withSlash(settings_.systemDir);
    settings_.workDir = withSlash(settings_.workDir);
    settings_.lockDir = withSlash(settings_.lockDir);
}

UpdateSession::~UpdateSession()
{
    for (int fd : downloads_)
        if (fd >= 0)
            ::close(fd);
    for (int fd : {lockFd_, journalLockFd_, programFolder_})
        if (fd >= 0)
            ::close(fd);
}

bool UpdateSession::fail(Failure failure, std::string subject, std::string error)
{
    failure_ = failure;
    subject_ = std::move(subject);
    folder_ = {};
    obstacle_ = {};
    error_ = std::move(error);
    return false;
}

bool UpdateSession::failFolder(const FolderRefusal& refusal)
{
    fail(Failure::LocalFiles, {}, refusal.describe());
    folder_ = refusal;
    return false;
}

bool UpdateSession::failObstacle(Failure failure, const Obstacle& obstacle)
{
    fail(failure, obstacle.path, obstacle.describe());
    obstacle_ = obstacle;
    return false;
}

// A file of the updater's in the working folder could not be written: what
// lies in its place is named, or else the folder.
bool UpdateSession::failWrite(Obstacle::Role role, const std::string& name, int error)
{
    const Obstacle there = Obstacle::At(role, workFolder_.fd(), name, settings_.workDir + name);
    if (there)
        return failObstacle(Failure::InTheWay, there);
    return fail(Failure::LocalFiles, withoutSlash(settings_.workDir),
                "cannot write " + settings_.workDir + name + ": " + std::strerror(error));
}

// The working folder held open, unless it was removed meanwhile (by the
// user, or a cleaner of the cache): then it is made and checked again, as
// at the start.  A folder renamed is not removed: the one held is used.
bool UpdateSession::workFolderInPlace()
{
    struct stat st {};
    if (::fstat(workFolder_.fd(), &st) == 0 && st.st_nlink > 0)
        return true;
    FolderRefusal refusal;
    FolderHandle again = openPrivateDir(withoutSlash(settings_.workDir), &refusal);
    if (!again)
        return failFolder(refusal);
    workFolder_ = std::move(again);
    return true;
}

void UpdateSession::step(Step s, size_t i) const
{
    if (afterStep)
        afterStep(s, i);
}

std::string UpdateSession::descriptionName() const { return productKey_ + "." + kDescriptionName; }

std::string UpdateSession::journalName() const { return productKey_ + ".install"; }

std::string UpdateSession::localDescriptionFile() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.workDir + descriptionName();
}

std::string UpdateSession::downloadFolder() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.workDir + productKey_ + "/";
}

std::string UpdateSession::journalFile() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string() : settings_.workDir + journalName();
}

std::string UpdateSession::lockFile() const
{
    return settings_.lockDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.lockDir + "tidewell-" + productKey_ + ".lock";
}

std::string UpdateSession::journalLockFile() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.workDir + productKey_ + ".lock";
}

std::string UpdateSession::targetOf(const UpdateFiles& file) const
{
    return file.mainProgram ? productProgram_ : settings_.systemDir + file.fileName;
}

bool UpdateSession::launcherListed() const
{
    for (const UpdateFiles& f : files_)
        if (f.fileName.find(kLauncher) != std::string::npos)
            return true;
    return false;
}

std::string UpdateSession::launcherPath() const { return settings_.systemDir + kLauncher; }

bool UpdateSession::sharedFolderInPlace() const
{
    return !sharedFolder_ || sharedFolder_.isAt(settings_.systemDir);
}

bool UpdateSession::recover()
{
    if (!recovered_) {
        recovered_ = true;
        lockFailure_ = takeLock();
    }
    if (lockFailure_ == Failure::LocalFiles && folderRefusal_)
        return failFolder(folderRefusal_);
    if (lockObstacle_)
        return failObstacle(lockFailure_, lockObstacle_);
    if (lockFailure_ != Failure::None)
        return fail(lockFailure_, lockSubject_, lockError_);
    return true;
}

// Every folder the session works in is this user's own, and neither it nor
// a folder on its way is one that every user may change: a default one as it
// was made, one that the settings name as it is.  They are held open from
// here on, and everything in them is reached through them, so that a folder
// renamed or replaced after this check changes nothing.
bool UpdateSession::openFolders()
{
    if (!folderRefusal_) {
        for (auto [dir, folder] : {std::pair{&settings_.systemDir, &sharedFolder_},
                                   std::pair{&settings_.workDir, &workFolder_},
                                   std::pair{&settings_.lockDir, &lockFolder_}}) {
            *folder = openPrivateDir(withoutSlash(*dir), &folderRefusal_);
            if (!*folder)
                break;
        }
    }
    if (folderRefusal_)
        return false;
    // The product's own folder, where its program is replaced (the product
    // list names it; it is no folder of the updater's).
    const std::string programDir = FolderOf(productProgram_);
    if (programFolder_ < 0 && !programDir.empty() && programDir[0] == '/')
        programFolder_ = ::open(programDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return true;
}

Failure UpdateSession::takeLock()
{
    if (!isSafeKey(productKey_)) {
        lockError_ = "the product key is not a usable name";
        return Failure::ProductKey;
    }
    if (!settings_.systemDir.empty() && settings_.systemDir[0] != '/') {
        lockSubject_ = "SharedDir=" + settings_.systemDir;
        lockError_ = "the setting " + lockSubject_ + " ([" + kSection + "] in tidewell.ini) is not an absolute path";
        return Failure::Setting;
    }
    if (!openFolders()) {
        lockError_ = folderRefusal_.describe();
        return Failure::LocalFiles;
    }
    if (settings_.afterFolderChecks)
        settings_.afterFolderChecks();
    // The locks are files that stay: the download folder and everything
    // else of the updater's may be removed under a running updater (by the
    // user, or a cleaner of the cache), and either lock file too, or be
    // replaced by something else, without letting a second one in.  Each is
    // tried: any of them held keeps this one out.
    std::string why;
    Obstacle obstacles[2];
    FolderRefusal downloadRefusal;
    const Lock locks[3] = {lockOne(lockFolder_, FileNameOf(lockFile()), lockFile(), lockFd_, obstacles[0]),
                           lockOne(workFolder_, FileNameOf(journalLockFile()), journalLockFile(), journalLockFd_,
                                   obstacles[1]),
                           holdDownloadFolder(downloadRefusal, why)};
    const std::string paths[3] = {lockFile(), journalLockFile(), downloadFolder()};
    for (int i = 0; i < 3; ++i) {
        if (locks[i] == Lock::Held) {
            lockError_ = "another updater works on " + productKey_ + " (" + paths[i] + " is locked)";
            return Failure::Busy;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (locks[i] != Lock::InTheWay)
            continue;
        if (i < 2 && obstacles[i]) {
            lockObstacle_ = obstacles[i];
            return Failure::LockFile;
        }
        if (i < 2) {
            lockSubject_ = withoutSlash(i == 0 ? settings_.lockDir : settings_.workDir);
            lockError_ = "cannot make the lock " + paths[i] + ": " + std::strerror(obstacles[i].error);
            return Failure::LocalFiles;
        }
        folderRefusal_ = downloadRefusal;
        lockError_ = why;
        return Failure::LocalFiles;
    }
    // An installation that still runs is another updater's, whatever
    // folders it was started with: it is left to finish.
    InstallScope scope{productProgram_, settings_.systemDir, programFolder_, sharedFolder_.fd()};
    recovery_ = Installer::Recover(journalName(), scope, recoveryError_, workFolder_.fd());
    if (recovery_ == Installer::Recovery::InUse) {
        lockError_ = "another updater installs " + productKey_;
        return Failure::Busy;
    }
    if (!recoveryError_.empty())
        recoveryError_ += " (in " + settings_.workDir + ")";
    holdsLocks_ = true;
    removeLeftovers();
    return checkOwnPlaces();
}

UpdateSession::Lock UpdateSession::lockOne(const FolderHandle& folder, const std::string& name,
                                           const std::string& path, int& fd, Obstacle& obstacle) const
{
    // Whatever lies in the lock's place is looked at before it is opened:
    // a link is not followed (to a file of the user's, say), and a pipe is
    // not opened at all.
    obstacle = Obstacle::At(Obstacle::Role::Lock, folder.fd(), name, path);
    if (obstacle)
        return Lock::InTheWay;
    switch (OpenLocked(folder.fd(), name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, fd)) {
    case FileLock::Locked:
        break;
    case FileLock::Held:
        return Lock::Held;
    case FileLock::Failed: {
        // What lies there now (it may have changed since it was looked at),
        // or nothing: the file cannot be made.
        const int error = errno;
        obstacle = Obstacle::At(Obstacle::Role::Lock, folder.fd(), name, path, error);
        if (!obstacle)
            obstacle.error = error;
        return Lock::InTheWay;
    }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        obstacle = {Obstacle::Role::Lock, Obstacle::Kind::OtherUsersFile, path};
        ::close(fd);
        fd = -1;
        return Lock::InTheWay;
    }
    return Lock::Taken;
}

// The download folder is held locked as long as the session lives: a sign
// that an updater works on the product which stays when both lock files are
// removed.  It is reached through the working folder held open; a folder
// removed under the session and made anew is taken anew.
UpdateSession::Lock UpdateSession::holdDownloadFolder(FolderRefusal& refusal, std::string& why)
{
    struct stat held {}, named {};
    if (downloadFolder_ && ::fstat(downloadFolder_.fd(), &held) == 0 &&
        ::fstatat(workFolder_.fd(), productKey_.c_str(), &named, 0) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        return Lock::Taken;
    FolderHandle folder = openPrivateDirIn(workFolder_, productKey_, &refusal);
    if (!folder) {
        why = refusal.describe();
        return Lock::InTheWay;
    }
    if (::flock(folder.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Lock::Held;
        why = std::strerror(errno);
        return Lock::InTheWay;
    }
    downloadFolder_ = std::move(folder);
    return Lock::Taken;
}

namespace {

// Room for this many more open files besides what the program holds: the
// downloads stay open from their download to their installation.
void makeRoomForOpenFiles(size_t files)
{
    constexpr rlim_t kProgramsOwn = 256;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const rlim_t wanted = rlim_t(files) + kProgramsOwn;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The names in a folder held open.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the file of that name when it is a file of this user's.
void removeOwnFile(int folder, const std::string& name)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

// What a run that was killed left: only names that the updater gives its
// own files, never another file, wherever the folders really are (a user's
// link may lead the download folder into a folder of the user's files).
// In the download folder: partial downloads and unpacked files, under
// their scratch names (this version holds its downloads without names;
// they have them for a moment only where the file system has no unnamed
// files).  In the working folder: the copy of the description and the
// temporary files of it and of the journal.
void UpdateSession::removeLeftovers() const
{
    if (downloadFolder_) {
        for (const std::string& name : namesIn(downloadFolder_.fd()))
            if (IsScratchName(name, ".part") || IsScratchName(name, ".unpack"))
                removeOwnFile(downloadFolder_.fd(), name);
    }
    const int work = workFolder_.fd();
    ::unlinkat(work, descriptionName().c_str(), 0);
    for (const std::string& name : namesIn(work))
        if (IsHiddenSibling(name, descriptionName(), ".tmp") || IsHiddenSibling(name, journalName(), ".tmp"))
            removeOwnFile(work, name);
}

// Nothing lies where the journal and the copy of the description go (what
// the clean-up and the recovery could not remove), so that no update is
// downloaded only to fail at its end.
Failure UpdateSession::checkOwnPlaces()
{
    const int work = workFolder_.fd();
    struct stat st {};
    const bool journalKept = ::fstatat(work, journalName().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    const Obstacle journal =
        journalKept ? Obstacle{} : Obstacle::At(Obstacle::Role::Journal, work, journalName(), journalFile());
    const Obstacle copy = Obstacle::At(Obstacle::Role::DescriptionCopy, work, descriptionName(), localDescriptionFile());
    for (const Obstacle& o : {journal, copy}) {
        if (o) {
            lockObstacle_ = o;
            return Failure::InTheWay;
        }
    }
    return Failure::None;
}

namespace {

http::Policy policyFor(const Settings& s)
{
    http::Policy p;
    p.plainHttp = s.allowLoopbackHttp ? http::PlainHttp::LoopbackOnly : http::PlainHttp::Refused;
    p.sameOriginAs = s.descriptionUrl();
    p.maxRedirects = 3;
    p.extraCaFile = s.extraCaFile;
    p.connectTimeoutMs = s.connectTimeoutMs;
    p.lowSpeedBytes = 1;
    p.lowSpeedSeconds = 30;
    return p;
}

}  // namespace

bool UpdateSession::fetchDescription(std::string& text, const std::atomic<bool>* cancel)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(settings_.descriptionDeadlineMs);
    auto fetch = [&](const std::string& url, int64_t maxBytes) {
        http::Policy policy = policyFor(settings_);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        policy.totalTimeoutMs = std::max<long>(1, long(left));
        http::Request request;
        request.url = url;
        request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
        request.maxBytes = maxBytes;
        request.cancel = cancel;
        return http::get(request, policy);
    };

    http::Result r = fetch(settings_.descriptionUrl(), settings_.maxDescriptionBytes);
    if (r.error == http::Error::Cancelled)
        return fail(Failure::Cancelled, {}, "cancelled");
    if (!r.ok())
        return fail(Failure::Unreachable, {}, "cannot fetch the update description: " + r.message);
    text = std::move(r.body);
    const http::Result sig = fetch(settings_.descriptionUrl() + ".sig", 4096);
    if (sig.error == http::Error::Cancelled)
        return fail(Failure::Cancelled, {}, "cancelled");
    if (sig.error == http::Error::Connect || sig.error == http::Error::Timeout)
        return fail(Failure::Unreachable, {}, "cannot fetch the signature of the update description: " + sig.message);
    if (!sig.ok())
        return fail(Failure::NotSigned, {}, "cannot fetch the signature of the update description: " + sig.message);
    std::string why;
    if (!VerifyDetached(text, sig.body, settings_.publicKey, why))
        return fail(Failure::BadSignature, {}, "the update description is not signed by the service: " + why);
    return true;
}

UpdateSession::Check UpdateSession::check(const std::atomic<bool>* cancel)
{
    failure_ = Failure::None;
    subject_.clear();
    folder_ = {};
    obstacle_ = {};
    error_.clear();
    files_.clear();
    if (!recover())
        return Check::Failed;
    if (settings_.publicKey.empty()) {
        fail(Failure::NoKey, {}, "no public key is set to check update descriptions with (PublicKey=)");
        return Check::Failed;
    }
    if (!IsPublicKey(settings_.publicKey)) {
        fail(Failure::BadKey, {}, "the public key in the settings is not a valid key");
        return Check::Failed;
    }
    std::string text;
    if (!fetchDescription(text, cancel) || !workFolderInPlace())
        return Check::Failed;
    // The copy is kept for people; the description used is the one that was
    // checked, as it is in memory.
    if (!WriteFileReplacingAt(workFolder_.fd(), descriptionName(), text)) {
        failWrite(Obstacle::Role::DescriptionCopy, descriptionName(), errno);
        return Check::Failed;
    }

    UpdateIni ini;
    ini.setProductKey(productKey_);
    ini.setProductProgram(productProgram_);
    ini.setSystemDir(settings_.systemDir, sharedFolder_.fd());
    ini.setDescriptionUrl(settings_.descriptionUrl());
    if (!ini.LoadFromText(text)) {
        fail(Failure::Refused, {}, ini.error());
        return Check::Failed;
    }
    baseUrl_ = ini.baseUrl();
    if (!ini.updateNeeded() || !ini.BuildUpdateList(files_))
        return Check::NoUpdate;
    for (const UpdateFiles& f : files_) {
        if (f.sha256.empty()) {
            fail(Failure::NoChecksum, f.fileName, "the update description gives no checksum for " + f.fileName);
            files_.clear();
            return Check::Failed;
        }
    }
    return Check::Update;
}

bool UpdateSession::download(Observer& observer, const Pacer& pacer, const std::atomic<bool>& cancel)
{
    failure_ = Failure::None;
    folder_ = {};
    obstacle_ = {};
    error_.clear();
    const std::string folder = downloadFolder();
    const int total = int(files_.size());
    for (int fd : downloads_)
        if (fd >= 0)
            ::close(fd);
    downloads_.assign(files_.size(), -1);
    makeRoomForOpenFiles(files_.size());
    FolderRefusal refusal;
    std::string why;
    if (!workFolderInPlace()) {
        observer.downloadsEnded();
        return false;
    }
    const Lock held = holdDownloadFolder(refusal, why);
    bool ok = held == Lock::Taken;
    if (held == Lock::Held)
        fail(Failure::Busy, {}, "another updater works in " + folder);
    else if (!ok && refusal)
        failFolder(refusal);
    else if (!ok)
        fail(Failure::LocalFiles, withoutSlash(folder), "cannot hold the download folder " + folder + ": " + why);
    http::Policy policy = policyFor(settings_);
    policy.totalTimeoutMs = settings_.fileDeadlineMs;
    policy.minBytesPerSecond = settings_.fileMinBytesPerSecond;
    // A file that could not arrive before its deadline at the speed of the
    // last minute is given up then, not hours later at the deadline.
    policy.rateWindowMs = settings_.fileRateWindowSeconds * 1000;
    policy.clock = settings_.clock;
    // A file that hardly moves is given up whatever size it announces (its
    // deadline could otherwise be hours away while the gauge stands still).
    if (settings_.fileStallSeconds > 0) {
        policy.lowSpeedSeconds = settings_.fileStallSeconds;
        policy.lowSpeedBytes = long(std::max<int64_t>(
            1, (settings_.fileStallBytes + settings_.fileStallSeconds - 1) / settings_.fileStallSeconds));
    }
    for (int i = 0; ok && i < total; ++i) {
        UpdateFiles& f = files_[size_t(i)];
        if (cancel) {
            pacer.pause(1000);
            ok = fail(Failure::Cancelled, {}, "cancelled");
            break;
        }
        observer.showCount(i + 1, total);
        observer.selectFile(f.fileName);
        observer.showDescription(f.description);
        if (!f.description.empty())
            pacer.pause(500);

        // The file is held open from its download to its installation,
        // without a name in the folder: what was checked is what is
        // unpacked and installed, whatever the folder's path names
        // meanwhile.
        const int file = OpenScratchFile(downloadFolder_.fd(), f.downloadName, ".part");
        if (file < 0) {
            ok = fail(Failure::LocalFiles, withoutSlash(folder),
                      "cannot create a file in " + folder + ": " + std::strerror(errno));
            break;
        }
        http::Request request;
        request.url = baseUrl_ + http::pathSegment(f.downloadName);
        request.maxBytes = settings_.maxFileBytes;
        request.cancel = &cancel;
        request.progress = [&observer](int64_t done, int64_t all) {
            observer.gauge(done, all);
            return true;
        };
        const http::Result r = http::downloadInto(request, file, policy);
        if (!r.ok()) {
            ::close(file);
            ok = r.error == http::Error::Cancelled
                     ? fail(Failure::Cancelled, {}, "cancelled")
                     : fail(Failure::Download, f.fileName, "cannot download " + f.fileName + ": " + r.message);
            break;
        }
        step(Step::Downloaded, size_t(i));
        if (Sha256OfOpenFile(file) != f.sha256) {
            ::close(file);
            ok = fail(Failure::Checksum, f.fileName, "the download of " + f.fileName + " does not match its checksum");
            break;
        }
        step(Step::Checked, size_t(i));
        if (f.compressed && lower(f.downloadName.substr(f.downloadName.size() >= 4 ? f.downloadName.size() - 4 : 0)) ==
                                ".zip") {
            std::string why;
            const int unpacked =
                ExtractArchive(file, f.downloadName, downloadFolder_.fd(), settings_.maxFileBytes, why);
            ::close(file);
            if (unpacked < 0) {
                ok = fail(Failure::Unpack, f.fileName, "cannot unpack " + f.downloadName + ": " + why);
                break;
            }
            downloads_[size_t(i)] = unpacked;
        } else {
            downloads_[size_t(i)] = file;
        }
        pacer.pause(200);
        observer.overall(i + 1, total);
    }
    observer.downloadsEnded();
    observer.gauge(0, 0);
    return ok;
}

bool UpdateSession::install(Observer& observer, const Pacer& pacer)
{
    failure_ = Failure::None;
    folder_ = {};
    obstacle_ = {};
    error_.clear();
    if (files_.empty())
        return true;
    if (!workFolderInPlace())
        return false;
    std::vector<InstallItem> items;
    for (size_t i = 0; i < files_.size(); ++i) {
        const UpdateFiles& f = files_[i];
        if (i >= downloads_.size() || downloads_[i] < 0)
            return fail(Failure::Install, f.fileName, "the download of " + f.fileName + " is missing");
        InstallItem item;
        item.source = downloadFolder() + f.fileName;
        item.target = targetOf(f);
        item.folder = f.mainProgram ? programFolder_ : sharedFolder_.fd();
        item.sourceFd = downloads_[i];
        items.push_back(std::move(item));
    }
    Installer installer(items, journalName(), workFolder_.fd());
    installer.beforeReplace = beforeReplace;
    const int total = int(files_.size());
    for (int i = 0; i < total; ++i) {
        const UpdateFiles& f = files_[size_t(i)];
        observer.showCount(i + 1, total);
        observer.selectFile(FileNameOf(items[size_t(i)].target));
        observer.showDescription(f.description);
        if (!f.description.empty())
            pacer.pause(500);
        if (!installer.stage(size_t(i))) {
            if (installer.journalFailed())
                return failWrite(Obstacle::Role::Journal, journalName(), installer.journalError());
            return fail(Failure::Install, f.fileName, installer.error());
        }
        step(Step::Staged, size_t(i));
        pacer.pause(200);
        observer.overall(i + 1, total);
    }
    if (!installer.commit()) {
        if (installer.journalFailed())
            return failWrite(Obstacle::Role::Journal, journalName(), installer.journalError());
        return fail(Failure::Install, {}, installer.error());
    }
    return true;
}

void UpdateSession::deleteDownloads()
{
    // The downloads have no names: closed, they are gone.
    for (int& fd : downloads_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // A session that stayed out made nothing: what lies there is another
    // updater's.
    if (!holdsLocks_)
        return;
    ::unlinkat(workFolder_.fd(), descriptionName().c_str(), 0);
}

}  // namespace zib::updater
