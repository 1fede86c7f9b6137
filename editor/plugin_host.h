// Loading of the editor's plugins (plugins/zib_plugins.h): each is a shared
// module in the plugin folder beside the executable, loaded by its absolute
// path when needed and unloaded right after; never from the current folder
// or a library search path.
#pragma once

#include <string>

namespace zib {

// "<folder of the executable>/plugins", unless set.
std::string pluginFolder();
// Points the editor at another plugin folder (an absolute path; tests and
// screenshots); an empty path restores the default.
void setPluginFolder(const std::string& folder);

// One loaded plugin module; unloaded when it goes out of scope.
class PluginModule {
public:
    // Loads <plugin folder>/<fileName> when it is a regular file.
    explicit PluginModule(const char* fileName);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The exported function, or null.
    void* symbol(const char* name) const;
    template <typename Fn>
    Fn function(const char* name) const
    {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* handle_ = nullptr;
};

enum class LoginOutcome {
    Accepted,  // the user id was handed back
    Refused,   // the library said no, or its answer was not a proper text
    Missing,   // no log-in library or no log-in function
};

// Shows the log-in library's dialog.  On Accepted, userId holds the id
// (UTF-8).  The answer buffers are read only within their size and wiped
// afterwards; an empty id, or one that fills its buffer without a
// terminating NUL, is a refusal.
LoginOutcome RunLoginPlugin(std::string& userId);

// Runs the voice recorder library; false when it or its function is missing.
bool RunVoiceRecorder();

}  // namespace zib
