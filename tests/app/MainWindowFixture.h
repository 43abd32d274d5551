#pragma once

#include "RecordingPrompts.h"
#include "TempDir.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "common/AnsiText.h"
#include "common/StationState.h"
#include "common/UtcStamp.h"
#include "journal/MessageRecord.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

// Each main-window test runs in a fresh current directory with the settings file inside it, a
// fixed clock (2024-01-15 12:34 UTC) and recorded message boxes.
class MainWindowTestBase : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        vakto::SetUtcClockForTesting(
            [] { return QDateTime(QDate(2024, 1, 15), QTime(12, 34), Qt::UTC); });
        state.StationCall = QStringLiteral("AB1CD");
        state.ServerPassword = QStringLiteral("secret");
    }
    void TearDown() override {
        window.reset();
        vakto::SetUtcClockForTesting({});
        InTempDir::TearDown();
    }

    QString SettingsPath() const { return path(QStringLiteral("vakto.ini")); }

    void WriteSettings(const QByteArray& lines) {
        WriteBytes(SettingsPath(), QByteArray("[Vakto]\r\n") + lines);
    }
    static void WriteHistory(const QByteArray& bytes) {
        WriteBytes(vakto::HistoryFile, bytes);
    }

    vakto::TForm_Main& Make() {
        vakto::FtpTimeouts timeouts;
        timeouts.connectMs = 3000;
        timeouts.readMs = 3000;
        timeouts.dataAcceptMs = 3000;
        window = std::make_unique<vakto::TForm_Main>(state, SettingsPath(), timeouts);
        return *window;
    }
    vakto::TForm_Main& Start() {
        Make();
        window->StartUp();
        return *window;
    }
    // Shows the started window and waits until it is the active window, so that the focus and
    // the keys behave as for the operator.
    void ShowActive() {
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get(), 2000);
    }

    vakto::JournalColumn& Blog() { return *window->StringGrid_Blog; }
    vakto::JournalColumn& Log() { return *window->StringGrid_Log; }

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
        for (QAction* a : {window->Refresh15s1, window->Refresh3min1, window->Norefresh1})
            if (a->isChecked()) marks << a->objectName();
        return marks;
    }

    vakto::StationState state;
    vakto::RecordingPrompts prompts;
    std::unique_ptr<vakto::TForm_Main> window;
};
