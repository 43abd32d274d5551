#pragma once

#include "TestClock.h"
#include "BuildConfig.h"
#include "FindChild.h"
#include "PyFtpServer.h"
#include "RecordingPrompts.h"
#include "TempDir.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "common/AnsiText.h"
#include "common/StationState.h"
#include "common/UtcStamp.h"
#include "records/RecordLine.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

// Each main-window test runs on a fresh folder holding the settings file and the journal, a
// fixed clock (2024-01-15 12:34 UTC) and recorded message boxes.
class MainWindowTestBase : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        state.StationCall = QStringLiteral("AB1CD");
        state.ServerPassword = QStringLiteral("secret");
    }
    void TearDown() override {
        window.reset();
        InTempDir::TearDown();
    }

    QString SettingsPath() const { return path(QStringLiteral("vakto.ini")); }

    void WriteSettings(const QByteArray& lines) {
        WriteBytes(SettingsPath(), QByteArray("[Vakto]\r\n") + lines);
    }
    void WriteHistory(const QByteArray& bytes) {
        WriteBytes(journal.HistoryFile(), bytes);
    }

    // The local page server (PyFtpServer.h) for the station's account, on a folder of its own in
    // the test's folder, with the password given (the one the state holds when it is null).
    ::testing::AssertionResult StartPageServer(PyFtpServer& server, const QString& password = QString(),
                                               PyFtpServerOptions options = {}) {
        const QString folder = path(QStringLiteral("server%1").arg(++pageServers_));
        QDir().mkpath(folder);
        if (server.Start(folder, QString::fromUtf8(vakto::build::FtpAccountName),
                         password.isNull() ? state.ServerPassword : password, options))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page server did not start: "
                                             << server.ErrorOutput().toStdString();
    }
    // The settings lines that point the window at a started page server.
    static QByteArray PageServerSettings(const PyFtpServer& server) {
        return "Host=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\n";
    }
    // Starts the page server and writes the settings file pointing at it, followed by the
    // lines given.
    ::testing::AssertionResult StartPageServerWithSettings(PyFtpServer& server, const QByteArray& moreSettings = {},
                                                           const QString& password = QString()) {
        ::testing::AssertionResult started = StartPageServer(server, password);
        if (started) WriteSettings(PageServerSettings(server) + moreSettings);
        return started;
    }

    vakto::MainWindow& Make() {
        vakto::FtpTimeouts timeouts;
        timeouts.connectMs = 3000;
        timeouts.readMs = 3000;
        timeouts.dataAcceptMs = 3000;
        window = std::make_unique<vakto::MainWindow>(state, SettingsPath(), journal, timeouts);
        return *window;
    }
    vakto::MainWindow& Start() {
        Make();
        window->StartUp();
        return *window;
    }
    // Waits until the page-server link has nothing running in the background.
    ::testing::AssertionResult LinkIdle(int ms = 20000) {
        if (QTest::qWaitFor([this] { return !window->StationSession().LinkBusy(); }, ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the link is still busy";
    }

    // Waits until the events posted so far, zero-time timers too, have been delivered: a
    // zero-time timer started now runs after them.
    static ::testing::AssertionResult PostedEventsDelivered(int ms = 5000) {
        auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, qApp, [reached] { *reached = true; });
        if (QTest::qWaitFor([reached] { return *reached; }, ms)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the posted events were not delivered";
    }
    // Waits until the window system holds the shown window at the size the widget has: a resize
    // of a shown window goes through the platform window.
    ::testing::AssertionResult WindowSizeSettled(int ms = 5000) {
        if (QTest::qWaitFor([this] { return window->windowHandle() != nullptr &&
                                            window->windowHandle()->size() == window->size(); },
                            ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window system did not take the window's size " << window->width() << "x"
               << window->height();
    }

    // Shows the started window and waits until it is the active window, so that the focus and
    // the keys behave as for the operator.
    void ShowActive() {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get(), 5000))
            ADD_FAILURE() << "the window did not become the active window";
    }

    // The window's controls by their object names (FindChild.h); a missing one fails the test.
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(*window, name); }
    QLabel* Label(const char* name) const { return Find<QLabel>(*window, name); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(*window, name); }
    QRadioButton* Radio(const char* name) const { return Find<QRadioButton>(*window, name); }
    QComboBox* List(const char* name) const { return Find<QComboBox>(*window, name); }
    QAction* Item(const char* name) const { return Find<QAction>(*window, name); }
    QMenu* Menu(const char* name) const { return Find<QMenu>(*window, name); }
    QMenuBar* MenuBar() const { return Find<QMenuBar>(*window, "mainMenuBar"); }
    QWidget* ConnectionPanel() const { return Find<QWidget>(*window, "connectionPanel"); }
    vakto::JournalColumn* Column(const char* name) const {
        return Find<vakto::JournalColumn>(*window, name);
    }

    vakto::JournalColumn& Blog() { return *Column("blogColumn"); }
    vakto::JournalColumn& Log() { return *Column("logColumn"); }

    static QStringList Row(const vakto::JournalColumn& column, int row) {
        return {column.Cell(row, 0), column.Cell(row, 1), column.Cell(row, 2)};
    }
    static QStringList Texts(const vakto::JournalColumn& column) {
        QStringList texts;
        for (int r = 0; r < column.RowCount(); ++r) texts << column.Cell(r, 2);
        return texts;
    }
    static QColor Background(const QWidget* widget) {
        return widget->palette().color(QPalette::Window);
    }
    static QStringList FileLines(const QString& name) {
        return vakto::SplitLines(ReadBytes(name));
    }
    // The checked refresh items by name.
    QStringList RefreshMarks() const {
        QStringList marks;
        for (QAction* a : {Item("refresh15sAction"), Item("refresh3minAction"), Item("noRefreshAction")})
            if (a->isChecked()) marks << a->objectName();
        return marks;
    }

    ProgramTestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 34), Qt::UTC)};
    vakto::StationState state;
    vakto::RecordingPrompts prompts;
    std::unique_ptr<vakto::MainWindow> window;

private:
    int pageServers_ = 0;
};
