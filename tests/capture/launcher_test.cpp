// The mail program is started by path with an argument list, and its result
// comes back through the event loop.
#include "capture/launcher.h"
#include "tests/common/event_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace zib::capture;
using zib::test::kEventTimeoutMs;

namespace {

// A mail program that writes its arguments, one a line, and exits with code.
std::string mailScript(const QTemporaryDir& dir, int code)
{
    const QString path = dir.filePath(QString("mailer%1").arg(code));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Each argument is printed on a line of its own, quoted, so spaces and shell characters reach
    // the file unchanged; both scripts write to the same "args" file.
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1\"\nexit %2\n")
                .arg(dir.filePath("args"))
                .arg(code)
                .toUtf8());
    f.close();
    ::chmod(path.toLocal8Bit().constData(), 0700);
    return path.toStdString();
}

std::optional<bool> runMail(SystemLauncher& l, const std::string& subject, const std::string& file)
{
    std::optional<bool> result;
    l.mail(subject, file, [&](bool ok) { result = ok; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kEventTimeoutMs);
    return result;
}

}  // namespace

TEST(SystemLauncher, MailProgramGetsSubjectAndAttachmentAsArguments)
{
    QTemporaryDir dir;
    SystemLauncher ok(mailScript(dir, 0));
    // A name with a space, a semicolon and "$(x)" arrives intact only if it is passed as one
    // argument and never read by a shell.
    const std::string odd = dir.filePath("a b;$(x).jpg").toStdString();
    EXPECT_EQ(runMail(ok, "Photo Mail", odd), std::optional<bool>(true));
    QFile args(dir.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QString("--subject\nPhoto Mail\n--attach\n%1\n").arg(QString::fromStdString(odd)));
}

TEST(SystemLauncher, FailuresComeBackAsFalse)
{
    QTemporaryDir dir;
    SystemLauncher failing(mailScript(dir, 3));
    // The script exits with 3 here, which must come back as false.
    EXPECT_EQ(runMail(failing, "Video Mail", ""), std::optional<bool>(false));
    SystemLauncher missing(dir.filePath("no-such-mailer").toStdString());
    EXPECT_EQ(runMail(missing, "Video Mail", ""), std::optional<bool>(false));
    // A bare name without a directory also comes back as false.
    SystemLauncher relative("mailer");
    EXPECT_EQ(runMail(relative, "Video Mail", ""), std::optional<bool>(false));
}
