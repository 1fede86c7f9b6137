// Grabbet, the capture program.
#include "capture/capture_message.h"
#include "capture/capture_settings.h"
#include "capture/control_form.h"
#include "capture/end_signals.h"
#include "capture/launcher.h"
#include "capture/session/session_av.h"
#include "controls/qt_translation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A log-out (SIGTERM, SIGHUP, SIGINT) ends the program properly even
    // while it starts: the signal waits until the window can take it.
    zib::capture::EndSignals::hold();
    QApplication app(argc, argv);
    zib::capture::EndSignals endSignals;
    zib::installQtKorean();
    QApplication::setApplicationName(QString::fromUtf8(zib::capture::kAppTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(zib::capture::kAppTitle));
    const auto paths = zib::capture::ControlFormPaths::defaults();
    const auto settings = zib::capture::readSettings(paths.settingsPath, paths.programFolder);
    zib::capture::ControlForm form(std::make_unique<zib::capture::AvCaptureSession>(settings.testDevices),
                                   std::make_unique<zib::capture::SystemLauncher>(settings.mailProgram), paths);
    QObject::connect(&endSignals, &zib::capture::EndSignals::received, &form, &zib::capture::ControlForm::endSession);
    form.show();
    return app.exec();
}
