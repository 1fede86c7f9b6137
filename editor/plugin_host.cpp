/*
 * Loads plugin shared modules from one absolute folder and runs the log-in and voice recorder
 * entry points in them. pluginFolder returns a process-wide override when one is set, otherwise
 * the executable's folder. PluginModule joins a bare file name to that folder, dlopens it and
 * dlcloses it when destroyed, so each Run function holds its module only for the length of its own
 * call.
 */
#include "editor/plugin_host.h"

#include "platform/codepage.h"
#include "plugins/zib_plugins.h"

#include <QCoreApplication>

#include <cstring>
#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>

namespace zib {

namespace {

std::string& folderOverride()
{
    static std::string folder;
    return folder;
}

// Clears a buffer in a way the compiler may not drop.
void wipe(char* p, size_t n) { explicit_bzero(p, n); }

}  // namespace

std::string pluginFolder()
{
    if (!folderOverride().empty())
        return folderOverride();
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return {};
    return dir.toStdString() + "/plugins";
}

void setPluginFolder(const std::string& folder)
{
    // A relative folder is not stored: it clears the override, so the default folder applies
    // again.
    folderOverride() = (folder.empty() || folder[0] == '/') ? folder : std::string();
}

PluginModule::PluginModule(const char* fileName)
{
    const std::string folder = pluginFolder();
    // Nothing is loaded unless the folder is absolute and fileName is a non-empty name with no
    // slash, so the path stays inside the folder.
    if (folder.empty() || folder[0] != '/' || !fileName || !*fileName || std::strchr(fileName, '/'))
        return;
    const std::string path = folder + "/" + fileName;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // RTLD_NOW resolves every symbol at load, so a module with unresolved symbols fails here
    // rather than during a call; RTLD_LOCAL keeps its symbols out of later lookups.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

PluginModule::~PluginModule()
{
    if (handle_)
        ::dlclose(handle_);
}

void* PluginModule::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

LoginOutcome RunLoginPlugin(std::string& userId)
{
    PluginModule module(ZIB_LOGIN_PLUGIN);
    auto showLogin = module.function<ZibShowLoginEx>(ZIB_LOGIN_FUNCTION);
    if (!showLogin)
        return LoginOutcome::Missing;

    char id[ZIB_LOGIN_BUFFER_SIZE] = {};
    char extra[ZIB_LOGIN_BUFFER_SIZE] = {};
    unsigned char flag = 0;
    const bool ok = showLogin("LBVideoEditor", id, extra, &flag) != 0;
    // extra is never read; it is cleared right after the call.
    wipe(extra, sizeof extra);

    LoginOutcome outcome = LoginOutcome::Refused;
    if (ok) {
        // The id must end within its buffer; an answer that fills the whole
        // buffer is not a text the library was asked for.
        // An empty id is no log-in either.
        const size_t length = ::strnlen(id, sizeof id);
        // strnlen returns sizeof id when no NUL lies within the buffer, and that length is
        // rejected here.
        if (length > 0 && length < sizeof id) {
            userId = fromAnsi(std::string(id, length));
            outcome = LoginOutcome::Accepted;
        }
    }
    wipe(id, sizeof id);
    return outcome;
}

bool RunVoiceRecorder()
{
    PluginModule module(ZIB_RECORDER_PLUGIN);
    auto start = module.function<ZibStartVoiceRecoder>(ZIB_RECORDER_FUNCTION);
    if (!start)
        return false;
    start();
    return true;
}

}  // namespace zib
