// Points the XDG base folder variables (config, data, cache, runtime) and
// HOME into a temporary folder for one test, and puts them back afterwards.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zib::test {

class XdgEnv {
public:
    XdgEnv()
    {
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(v, (root() + "/" + v).c_str(), 1);
        }
    }
    ~XdgEnv()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    XdgEnv(const XdgEnv&) = delete;
    XdgEnv& operator=(const XdgEnv&) = delete;

    // The folder that holds one folder per variable, named after it
    // (root() + "/XDG_CONFIG_HOME" ... root() + "/HOME"); those are made on
    // demand.
    std::string root() const { return root_.path().toStdString(); }

private:
    static constexpr const char* kVars[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                            "XDG_RUNTIME_DIR", "HOME"};
    QTemporaryDir root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace zib::test
