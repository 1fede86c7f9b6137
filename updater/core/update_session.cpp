#include "updater/core/update_session.h"

#include "platform/folders.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "updater/core/install.h"
#include "updater/core/signature.h"
#include "updater/core/util.h"
#include "updater/core/zip_unpack.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

// Writes the bytes to path through a private temporary file and a rename.
bool writeFile(const std::string& path, const std::string& bytes)
{
    TempFileGuard temp(makePrivateTempFile(FolderOf(path), "." + FileNameOf(path) + ".", ".tmp"));
    if (temp.path().empty())
        return false;
    const int fd = ::open(temp.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += size_t(w);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.path().c_str(), path.c_str()) != 0)
        return false;
    temp.release();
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
    s.publicKey = ini.readString(kSection, "PublicKey", "");
    s.allowLoopbackHttp = ini.readBool(kSection, "AllowLoopbackHttp", false);
    s.extraCaFile = ini.readString(kSection, "CaFile", "");
    s.systemDir = withSlash(ini.readString(kSection, "SharedDir", ""));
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

// --- the session ---------------------------------------------------------------

UpdateSession::UpdateSession(Settings settings, std::string productKey, std::string productProgram)
    : settings_(std::move(settings)), productKey_(std::move(productKey)), productProgram_(std::move(productProgram))
{
    if (settings_.systemDir.empty())
        settings_.systemDir = GetSystemDir();
    if (settings_.workDir.empty())
        settings_.workDir = GetTempDir();
    settings_.systemDir = withSlash(settings_.systemDir);
    settings_.workDir = withSlash(settings_.workDir);
}

UpdateSession::~UpdateSession() = default;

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

bool UpdateSession::fetchDescription(std::string& text)
{
    const http::Policy policy = policyFor(settings_);
    http::Request request;
    request.url = settings_.descriptionUrl();
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.maxBytes = settings_.maxDescriptionBytes;
    http::Result r = http::get(request, policy);
    if (!r.ok()) {
        error_ = "cannot fetch the update description: " + r.message;
        return false;
    }
    text = std::move(r.body);
    if (settings_.publicKey.empty())
        return true;
    if (!IsPublicKey(settings_.publicKey)) {
        error_ = "the public key in the settings is not a valid key";
        return false;
    }
    request.url += ".sig";
    request.maxBytes = 4096;
    const http::Result sig = http::get(request, policy);
    if (!sig.ok()) {
        error_ = "cannot fetch the signature of the update description: " + sig.message;
        return false;
    }
    std::string why;
    if (!VerifyDetached(text, sig.body, settings_.publicKey, why)) {
        error_ = "the update description is not signed by the service: " + why;
        return false;
    }
    return true;
}

UpdateSession::Check UpdateSession::check()
{
    error_.clear();
    files_.clear();
    if (!isSafeKey(productKey_)) {
        error_ = "the product key is not a usable name";
        return Check::Failed;
    }
    if (settings_.workDir.empty() || settings_.systemDir.empty()) {
        error_ = "the updater's folders cannot be made";
        return Check::Failed;
    }
    std::string text;
    if (!fetchDescription(text))
        return Check::Failed;
    const std::string local = localDescriptionFile();
    if (!writeFile(local, text)) {
        error_ = "cannot keep the update description: " + std::string(std::strerror(errno));
        return Check::Failed;
    }

    UpdateIni ini;
    ini.setProductKey(productKey_);
    ini.setProductProgram(productProgram_);
    ini.setSystemDir(settings_.systemDir);
    ini.setDescriptionUrl(settings_.descriptionUrl());
    if (!ini.LoadUpdateIni(local)) {
        error_ = ini.error();
        return Check::Failed;
    }
    baseUrl_ = ini.baseUrl();
    if (!ini.updateNeeded() || !ini.BuildUpdateList(files_))
        return Check::NoUpdate;
    if (!settings_.publicKey.empty()) {
        for (const UpdateFiles& f : files_) {
            if (f.sha256.empty()) {
                error_ = "the update description gives no checksum for " + f.fileName;
                files_.clear();
                return Check::Failed;
            }
        }
    }
    return Check::Update;
}

bool UpdateSession::download(Observer& observer, const Pacer& pacer, const std::atomic<bool>& cancel)
{
    error_.clear();
    cancelled_ = false;
    const std::string folder = downloadFolder();
    const int total = int(files_.size());
    bool ok = folder.empty() ? false : makePrivateDir(folder.substr(0, folder.size() - 1));
    if (!ok)
        error_ = "cannot make the download folder";
    const http::Policy policy = policyFor(settings_);
    for (int i = 0; ok && i < total; ++i) {
        UpdateFiles& f = files_[size_t(i)];
        f.localFile.clear();
        if (cancel) {
            pacer.pause(1000);
            cancelled_ = true;
            error_ = "cancelled";
            ok = false;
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
        request.url = baseUrl_ + f.downloadName;
        request.maxBytes = settings_.maxFileBytes;
        request.cancel = &cancel;
        request.progress = [&observer](int64_t done, int64_t all) {
            observer.gauge(done, all);
            return true;
        };
        const http::Result r = http::download(request, target, policy);
        if (!r.ok()) {
            cancelled_ = r.error == http::Error::Cancelled;
            error_ = cancelled_ ? std::string("cancelled") : "cannot download " + f.fileName + ": " + r.message;
            ok = false;
            break;
        }
        if (!f.sha256.empty() && Sha256OfFile(target) != f.sha256) {
            ::unlink(target.c_str());
            error_ = "the download of " + f.fileName + " does not match its checksum";
            ok = false;
            break;
        }
        if (f.compressed && lower(f.downloadName.substr(f.downloadName.size() >= 4 ? f.downloadName.size() - 4 : 0)) ==
                                ".zip") {
            std::string why;
            f.localFile = ExtractArchive(target, folder, settings_.maxFileBytes, why);
            ::unlink(target.c_str());
            if (f.localFile.empty()) {
                error_ = "cannot unpack " + f.downloadName + ": " + why;
                ok = false;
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
    error_.clear();
    if (files_.empty())
        return true;
    std::vector<InstallItem> items;
    for (const UpdateFiles& f : files_) {
        if (f.localFile.empty() || !FileExists(f.localFile)) {
            error_ = "the download of " + f.fileName + " is missing";
            return false;
        }
        items.push_back({f.localFile, targetOf(f)});
    }
    Installer installer(items);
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
            error_ = installer.error();
            return false;
        }
        pacer.pause(200);
        observer.overall(i + 1, total);
    }
    if (!installer.commit()) {
        error_ = installer.error();
        return false;
    }
    return true;
}

void UpdateSession::deleteDownloads()
{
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
