// Helpers of the tests of the editor's start-up, main and editor windows:
// private user folders, a plugin folder of test plugins, a catcher of
// opened addresses, a fake preview player and a file's bytes.
#pragma once

#include "editor/plugin_host.h"
#include "editor/preview_player.h"
#include "editor/url_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zib::test {

// The whole content of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The clips made at build time: $ZIB_TEST_DATA, or <build>/testdata next to
// the test program's folder.
inline QString testDataFolder()
{
    const QByteArray env = qgetenv("ZIB_TEST_DATA");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).dir().absoluteFilePath(
        QStringLiteral("../testdata"));
}

// Points the XDG folders (config, cache, data, runtime) into a fresh
// temporary folder while it lives.
class ScopedUserFolders {
public:
    ScopedUserFolders()
    {
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(var);
            saved_[var] = v ? std::optional<std::string>(v) : std::nullopt;
            const QString path = dir_.filePath(QString::fromLatin1(var).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            ::setenv(var, path.toLocal8Bit().constData(), 1);
        }
    }
    ~ScopedUserFolders()
    {
        for (const auto& [var, value] : saved_) {
            if (value)
                ::setenv(var.c_str(), value->c_str(), 1);
            else
                ::unsetenv(var.c_str());
        }
    }
    QString path() const { return dir_.path(); }
    QString runtime() const { return dir_.filePath("xdg_runtime_dir"); }
    QString config() const { return dir_.filePath("xdg_config_home"); }

private:
    QTemporaryDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// The folder of one test plugin case ("login_accept", ...), or of the
// plugins built for the editor when the case is empty.
inline std::string pluginCase(const char* name)
{
    if (!name || !*name)
        return ZIB_PLUGIN_DIR;
    return std::string(ZIB_TEST_PLUGIN_DIR) + "/" + name;
}

// Makes the editor load its plugins from one folder while it lives.
class ScopedPluginFolder {
public:
    explicit ScopedPluginFolder(const std::string& folder) { setPluginFolder(folder); }
    ~ScopedPluginFolder() { setPluginFolder({}); }
    ScopedPluginFolder(const ScopedPluginFolder&) = delete;
    ScopedPluginFolder& operator=(const ScopedPluginFolder&) = delete;
};

// Keeps every address the editor opens instead of opening it.
class ScopedUrlCatcher {
public:
    ScopedUrlCatcher()
    {
        previous_ = setUrlOpener([this](const QUrl& u) { urls.append(u); });
    }
    ~ScopedUrlCatcher() { setUrlOpener(std::move(previous_)); }
    QList<QUrl> urls;

private:
    UrlOpener previous_;
};

// A preview player that keeps what it was asked to do.
class FakePlayer : public QWidget, public PreviewPlayer {
public:
    explicit FakePlayer(QWidget* parent) : QWidget(parent) { setObjectName("WndPlayer"); }
    QWidget* widget() override { return this; }
    void OpenAndPlay(const QString& path, int64_t start, int64_t end) override
    {
        file = path;
        start_ = start;
        end_ = end;
        calls.push_back("play " + path.toStdString());
    }
    void Close() override
    {
        file.clear();
        calls.push_back("close");
    }
    void Pause() override { calls.push_back("pause"); }
    bool GrabFrame(Bitmap32&) override { return false; }
    QString FileName() const override { return file; }
    int64_t RangeStart() const override { return start_; }
    int64_t RangeEnd() const override { return end_; }
    void SetCutHandler(std::function<void()> handler) override { onCut = std::move(handler); }

    QString file;
    int64_t start_ = -1, end_ = -1;
    std::vector<std::string> calls;
    std::function<void()> onCut;
};

}  // namespace zib::test
