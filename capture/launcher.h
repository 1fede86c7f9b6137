// Hands files to the user's own programs: opening and editing through
// xdg-open, mail through xdg-email (or the mail program named in the
// settings, called the same way).  Programs are started by absolute path with
// an argument list, never through a shell.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QTimer;

namespace zib::capture {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens the file with the program the user chose for its kind.
    virtual bool open(const std::string& path) = 0;
    // Opens the file for editing (the desktop knows no separate verb for it).
    virtual bool edit(const std::string& path) = 0;
    // Starts the mail program with a new message that carries the subject and
    // the attachment; done(true) when it ended well, done(false) when it
    // could not start or failed.  done runs on the user-interface thread.
    virtual void mail(const std::string& subject, const std::string& attachment,
                      std::function<void(bool ok)> done) = 0;
};

class SystemLauncher : public QObject, public Launcher {
    Q_OBJECT
public:
    // mailProgram: an absolute path to use in place of xdg-email ("" for none).
    explicit SystemLauncher(std::string mailProgram = {}, QObject* parent = nullptr);
    ~SystemLauncher() override;

    bool open(const std::string& path) override;
    bool edit(const std::string& path) override;
    void mail(const std::string& subject, const std::string& attachment,
              std::function<void(bool ok)> done) override;

    // The absolute path of a program found on PATH, or "".
    static std::string findProgram(const std::string& name);

private:
    void poll();

    struct Running {
        long pid;
        std::function<void(bool)> done;
    };
    std::string mailProgram_;
    std::vector<Running> running_;
    QTimer* timer_;
};

}  // namespace zib::capture
