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
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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
    case Failure::LocalFiles: return "업데이트에 쓸 폴더나 파일을 만들 수 없습니다.";
    case Failure::LockFile:
        return subject + " 자리에 업데이트의 잠금 파일로 쓸 수 없는 것(링크나 폴더, 특수 파일, 다른 사용자의 파일)이 "
                         "있습니다. 그것을 옮기거나 지운 뒤 다시 실행하면 됩니다.";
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
    switch (refusal.reason) {
    case FolderRefusal::Reason::None: return {};
    case FolderRefusal::Reason::CannotMake:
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
        return folder + " 폴더는 다른 사용자의 것이어서 그 사용자가 바꿀 수 있으므로 쓰지 않습니다. 이 폴더를 "
                        "옮기거나 지운 뒤 다시 실행하여 주십시오.";
    case FolderRefusal::Reason::OthersMayWrite:
        return folder + " 폴더는 다른 사용자도 바꿀 수 있어서 쓰지 않습니다. 이 폴더에서 다른 사용자의 쓰기 권한을 "
                        "없앤 뒤 다시 실행하여 주십시오.";
    }
    return {};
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
    orDefault(settings_.lockDir, userDataDir);
    // A SharedDir= that is no absolute path stays as written, to be refused.
    if (settings_.systemDir.rfind('/', 0) == 0)
        settings_.systemDir = withSlash(settings_.systemDir);
    settings_.workDir = withSlash(settings_.workDir);
    settings_.lockDir = withSlash(settings_.lockDir);
}

UpdateSession::~UpdateSession()
{
    for (int fd : {lockFd_, journalLockFd_, programFolder_})
        if (fd >= 0)
            ::close(fd);
}

bool UpdateSession::fail(Failure failure, std::string subject, std::string error)
{
    failure_ = failure;
    subject_ = std::move(subject);
    folder_ = {};
    error_ = std::move(error);
    return false;
}

bool UpdateSession::failFolder(const FolderRefusal& refusal)
{
    fail(Failure::LocalFiles, {}, refusal.describe());
    folder_ = refusal;
    return false;
}

std::string UpdateSession::localDescriptionFile() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_)
               ? std::string()
               : settings_.workDir + productKey_ + "." + kDescriptionName;
}

std::string UpdateSession::downloadFolder() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.workDir + productKey_ + "/";
}

std::string UpdateSession::journalFile() const
{
    return settings_.workDir.empty() || !isSafeKey(productKey_) ? std::string()
                                                                : settings_.workDir + productKey_ + ".install";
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
    if (lockFailure_ != Failure::None)
        return fail(lockFailure_, lockSubject_, lockError_);
    return true;
}

namespace {

std::string withoutSlash(const std::string& dir)
{
    return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

// What lies in a lock's place, for the log.
std::string whatLiesThere(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (!S_ISREG(st.st_mode))
        return "a special file (a pipe, a device or a socket)";
    return "a file of another user (uid " + std::to_string(st.st_uid) + ")";
}

}  // namespace

// Every folder the session works in is this user's own, and neither it nor
// a folder on its way is one that every user may change: a default one as it
// was made, one that the settings name as it is.  They are held open from
// here on, so that a folder renamed or replaced after this check changes
// nothing.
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
    std::string why[3];
    FolderRefusal downloadRefusal;
    const Lock locks[3] = {lockOne(lockFolder_, FileNameOf(lockFile()), lockFd_, why[0]),
                           lockOne(workFolder_, FileNameOf(journalLockFile()), journalLockFd_, why[1]),
                           holdDownloadFolder(downloadRefusal, why[2])};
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
        if (i == 2 && downloadRefusal) {
            folderRefusal_ = downloadRefusal;
            lockError_ = folderRefusal_.describe();
            return Failure::LocalFiles;
        }
        lockSubject_ = paths[i];
        lockError_ = "cannot take the lock " + paths[i] + ": " + why[i];
        return Failure::LockFile;
    }
    // An installation that still runs is another updater's, whatever
    // folders it was started with: it is left to finish.
    InstallScope scope{productProgram_, settings_.systemDir, programFolder_, sharedFolder_.fd()};
    recovery_ = Installer::Recover(journalFile(), scope, recoveryError_);
    if (recovery_ == Installer::Recovery::InUse) {
        lockError_ = "another updater installs " + productKey_;
        return Failure::Busy;
    }
    holdsLocks_ = true;
    removeLeftovers();
    return Failure::None;
}

UpdateSession::Lock UpdateSession::lockOne(const FolderHandle& folder, const std::string& name, int& fd,
                                           std::string& why) const
{
    // Whatever lies in the lock's place is looked at before it is opened:
    // a link is not followed (to a file of the user's, say), and a pipe is
    // not opened at all.
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        why = whatLiesThere(st) + " lies there";
        return Lock::InTheWay;
    }
    switch (OpenLocked(folder.fd(), name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, fd)) {
    case FileLock::Locked:
        break;
    case FileLock::Held:
        return Lock::Held;
    case FileLock::Failed:
        why = errno == ELOOP ? std::string("a symbolic link lies there") : std::string(std::strerror(errno));
        return Lock::InTheWay;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        why = whatLiesThere(st) + " lies there";
        ::close(fd);
        fd = -1;
        return Lock::InTheWay;
    }
    return Lock::Taken;
}

// The download folder is held locked as long as the session lives: a sign
// that an updater works on the product which stays when both lock files are
// removed.  A folder removed under the session and made anew is taken anew.
UpdateSession::Lock UpdateSession::holdDownloadFolder(FolderRefusal& refusal, std::string& why)
{
    const std::string folder = withoutSlash(downloadFolder());
    if (downloadFolder_ && downloadFolder_.isAt(folder))
        return Lock::Taken;
    FolderHandle held = openPrivateDir(folder, &refusal);
    if (!held) {
        why = refusal.describe();
        return Lock::InTheWay;
    }
    if (::flock(held.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Lock::Held;
        why = std::strerror(errno);
        return Lock::InTheWay;
    }
    downloadFolder_ = std::move(held);
    return Lock::Taken;
}

// What a run that was killed left in the private folder: downloads, the
// description and the temporaries of the description and the journal.
void UpdateSession::removeLeftovers() const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string folder = downloadFolder();
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (!e.is_directory(ec))
            fs::remove(e.path(), ec);
    const std::string description = localDescriptionFile(), journal = journalFile();
    fs::remove(description, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(settings_.workDir, ec)) {
        const std::string path = e.path().string();
        if (IsHiddenSibling(path, description, ".tmp") || IsHiddenSibling(path, journal, ".tmp"))
            fs::remove(e.path(), ec);
    }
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
    if (!fetchDescription(text, cancel))
        return Check::Failed;
    const std::string local = localDescriptionFile();
    if (!WriteFileReplacing(local, text)) {
        fail(Failure::LocalFiles, {}, "cannot keep the update description: " + std::string(std::strerror(errno)));
        return Check::Failed;
    }

    UpdateIni ini;
    ini.setProductKey(productKey_);
    ini.setProductProgram(productProgram_);
    ini.setSystemDir(settings_.systemDir, sharedFolder_.fd());
    ini.setDescriptionUrl(settings_.descriptionUrl());
    if (!ini.LoadUpdateIni(local)) {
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
    error_.clear();
    const std::string folder = downloadFolder();
    const int total = int(files_.size());
    FolderRefusal refusal;
    std::string why;
    const Lock held = holdDownloadFolder(refusal, why);
    bool ok = held == Lock::Taken;
    if (held == Lock::Held)
        fail(Failure::Busy, {}, "another updater works in " + folder);
    else if (!ok && refusal)
        failFolder(refusal);
    else if (!ok)
        fail(Failure::LocalFiles, {}, "cannot hold the download folder " + folder + ": " + why);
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
        f.localFile.clear();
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

        const std::string target = folder + f.downloadName;
        ::unlink(target.c_str());
        http::Request request;
        request.url = baseUrl_ + http::pathSegment(f.downloadName);
        request.maxBytes = settings_.maxFileBytes;
        request.cancel = &cancel;
        request.progress = [&observer](int64_t done, int64_t all) {
            observer.gauge(done, all);
            return true;
        };
        const http::Result r = http::download(request, target, policy);
        if (!r.ok()) {
            ok = r.error == http::Error::Cancelled
                     ? fail(Failure::Cancelled, {}, "cancelled")
                     : fail(Failure::Download, f.fileName, "cannot download " + f.fileName + ": " + r.message);
            break;
        }
        if (Sha256OfFile(target) != f.sha256) {
            ::unlink(target.c_str());
            ok = fail(Failure::Checksum, f.fileName, "the download of " + f.fileName + " does not match its checksum");
            break;
        }
        if (f.compressed && lower(f.downloadName.substr(f.downloadName.size() >= 4 ? f.downloadName.size() - 4 : 0)) ==
                                ".zip") {
            std::string why;
            f.localFile = ExtractArchive(target, folder, settings_.maxFileBytes, why);
            ::unlink(target.c_str());
            if (f.localFile.empty()) {
                ok = fail(Failure::Unpack, f.fileName, "cannot unpack " + f.downloadName + ": " + why);
                break;
            }
        } else {
            f.localFile = target;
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
    error_.clear();
    if (files_.empty())
        return true;
    std::vector<InstallItem> items;
    for (const UpdateFiles& f : files_) {
        if (f.localFile.empty() || !FileExists(f.localFile))
            return fail(Failure::Install, f.fileName, "the download of " + f.fileName + " is missing");
        items.push_back({f.localFile, targetOf(f), f.mainProgram ? programFolder_ : sharedFolder_.fd()});
    }
    Installer installer(items, journalFile());
    installer.beforeReplace = beforeReplace;
    const int total = int(files_.size());
    for (int i = 0; i < total; ++i) {
        const UpdateFiles& f = files_[size_t(i)];
        observer.showCount(i + 1, total);
        observer.selectFile(FileNameOf(items[size_t(i)].target));
        observer.showDescription(f.description);
        if (!f.description.empty())
            pacer.pause(500);
        if (!installer.stage(size_t(i)))
            return fail(Failure::Install, f.fileName, installer.error());
        pacer.pause(200);
        observer.overall(i + 1, total);
    }
    if (!installer.commit())
        return fail(Failure::Install, {}, installer.error());
    return true;
}

void UpdateSession::deleteDownloads()
{
    // A session that stayed out made nothing: what lies there is another
    // updater's.
    if (!holdsLocks_)
        return;
    const std::string folder = downloadFolder();
    for (UpdateFiles& f : files_) {
        if (!f.localFile.empty())
            ::unlink(f.localFile.c_str());
        if (!folder.empty())
            ::unlink((folder + f.downloadName).c_str());
        f.localFile.clear();
    }
    if (const std::string local = localDescriptionFile(); !local.empty())
        ::unlink(local.c_str());
}

}  // namespace zib::updater
