// The program's entry: reads the station's identity, creates the main window with its dialogs,
// runs the event loop and writes the settings back when the window has been closed.
#include "BuildConfig.h"
#include "app/MainWindow.h"
#include "app/ProgramIcon.h"
#include "platform/Platform.h"
#include "app/Prompts.h"
#include "platform/SignalCloser.h"
#include "settings/StartupOptions.h"
#include "settings/StationIdentity.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "records/Journal.h"
#include "records/JournalLock.h"
#include "settings/IdentityKeys.h"
#include "settings/PasswordStore.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QDialog>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>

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
    // No core file and no tracer ever sees the password; a file-size limit fails a write like a
    // full disk.
    vakto::platform::HardenProcess();
    vakto::platform::UseParentConsole();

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

    // The installer and the uninstaller wait while a copy runs.
    vakto::platform::MarkRunning();

    if (!DisplayAvailable(env)) {
        Print(stderr, QStringLiteral(
                          "vakto: no display to show the window on: neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set.\nStart it in a desktop session, or set "
                          "QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen).\n"));
        return 1;
    }

    QApplication app(argc, argv);
    // The name of the user's folders (~/.config/vakto, ~/.local/share/vakto) and of the
    // desktop entry; the error box keeps the application title as its caption.
    QApplication::setApplicationName(QStringLiteral("vakto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vakto"));
    // Every window and box of the program carries its icon.
    QApplication::setWindowIcon(vakto::ProgramIcon());

    if (options.inDataFolder) {
        QString problem;
        if (!vakto::EnterDataFolder(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), &problem)) {
            vakto::CurrentPrompts().ShowError(
                nullptr, QStringLiteral("The data folder cannot be used: %1").arg(problem));
            return 1;
        }
    }
    // The installed copy keeps its settings in the user's configuration folder; a portable copy
    // (the ZIP's folder, a build) beside the program.
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString settingsPath =
        options.inDataFolder
            ? vakto::InstalledSettingsPath(QCoreApplication::applicationFilePath(), configFolder)
            : vakto::ChooseSettingsPath(QCoreApplication::applicationFilePath(), configFolder);

    // The journal files live in the working folder: the current directory at start, or the
    // data folder just entered.
    const vakto::Journal journal(QStringLiteral("."));

    // One copy per journal folder: a second one would lose records of the first.
    vakto::JournalLock lock(journal.Folder());
    if (lock.TryLock() == vakto::JournalLock::Result::HeldByAnother) {
        const QString text = QStringLiteral("Vakto already runs in the folder %1.\n\nOnly one copy works on "
                                            "a folder's journal at a time: use the window that is open.")
                                 .arg(lock.Folder());
        Print(stderr, QStringLiteral("vakto: %1\n").arg(text));
        vakto::CurrentPrompts().ShowError(nullptr, text);
        return 1;
    }

    // A rewrite that was interrupted (a kill, a power cut) left its new file beside the old one.
    vakto::RemoveStaleTemporaryFiles(settingsPath);
    journal.RemoveStaleTemporaryFiles();

    // The station's identity; a cancelled dialog ends the program with nothing started.
    vakto::StationState state;
    vakto::IdentityPrompts& identityPrompts = vakto::DialogIdentityPrompts();
    state.StationCall = vakto::ProvideStationCall(options, settingsPath, identityPrompts);
    if (state.StationCall.isEmpty()) return 0;
    const std::unique_ptr<vakto::PasswordStore> keyring = vakto::MakeSystemKeyring();
    vakto::PasswordKeeper passwords(*keyring, identityPrompts,
                                    QString::fromLatin1(vakto::build::FtpAccountName),
                                    vakto::ServerHostFor(settingsPath));
    if (!passwords.Provide(options, state)) return 0;

    int result = 0;
    {
        vakto::MainWindow window(state, settingsPath, journal);
        window.SetLogInRefusedHandler([&] {
            if (passwords.LogInRefused(&window, state)) window.StationSession().PasswordChanged();
        });
        window.SetPasswordPrompt([&] { return passwords.AskAgain(&window, state); });
        // SIGTERM, SIGHUP and SIGINT close the window like the operator does, so the settings
        // are written back as on every close.
        const auto closeWindow = [&window] {
            // A box or dialog the operator has open ends as if cancelled, so that nothing holds
            // the close; then the window closes like the operator closes it.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (dialog != nullptr && dialog->isVisible()) dialog->reject();
            }
            window.close();
        };
        vakto::SignalCloser closer(closeWindow);
        // The desktop session ends (log-off, shutdown, restart): Windows ends the process soon
        // after this, so the window closes and writes back now, not after the event loop.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window, closeWindow] {
            vakto::platform::RequestStop();
            closeWindow();
            window.Shutdown();
        });
        window.show();
        result = app.exec();
        window.Shutdown();
    }
    return result;
}
