// The program's entry: reads the station's identity, creates the main window with its dialogs,
// runs the event loop and writes the settings back when the window has been closed.
#include "app/MainWindow.h"
#include "app/Prompts.h"
#include "app/SignalCloser.h"
#include "app/StartupOptions.h"
#include "common/StationState.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Without a display the platform plugin would abort the program with a terse message; say
// plainly what is missing instead.
bool DisplayAvailable(const QProcessEnvironment& env) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
           !env.value(QStringLiteral("DISPLAY")).isEmpty() ||
           !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
#else
    Q_UNUSED(env);
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    const vakto::StartupOptions options = vakto::ParseStartupOptions(args, env);
    switch (options.action) {
    case vakto::StartupOptions::Action::Help:
    case vakto::StartupOptions::Action::Version:
        Print(stdout, options.message);
        return options.exitCode;
    case vakto::StartupOptions::Action::Error:
        Print(stderr, options.message);
        return options.exitCode;
    case vakto::StartupOptions::Action::Run:
        break;
    }

    if (!DisplayAvailable(env)) {
        Print(stderr, QStringLiteral(
                          "vakto: no display to show the window on: neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set.\nStart it in a desktop session, or set "
                          "QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen).\n"));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vakto::ApplicationTitle));

    vakto::StationState state;
    state.StationCall = options.call;
    if (options.passwordFromEnvironment) {
        state.ServerPassword = options.password;
    } else {
        bool ok = false;
        state.ServerPassword = vakto::AskPassword(nullptr, options.call, &ok);
        if (!ok) return 0;  // the operator cancelled: nothing started, nothing written
    }

    const QString settingsPath =
        vakto::SettingsPathForProgram(QCoreApplication::applicationFilePath());

    int result = 0;
    {
        vakto::TForm_Main window(state, settingsPath);
        // SIGTERM, SIGHUP and SIGINT close the window like the operator does, so the settings
        // are written back as on every close.
        vakto::SignalCloser closer([&window] { window.close(); });
        window.show();
        result = app.exec();
        window.DataModuleDestroy();
    }
    return result;
}
