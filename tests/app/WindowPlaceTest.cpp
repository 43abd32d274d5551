// The main window's place through a real window system: the program itself on an X server
// (Xvfb), with a window manager (openbox) that gives it a frame and without one. The offscreen
// platform has no frame, so the fault of a place that climbed by a title bar at every start
// shows only here.
#include "ProgramRun.h"
#include "TempDir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

const QString Title = QStringLiteral("Vakto by QX7K \u00B7 XX9ABC");

// An X server of its own for the test, on a display number it picks itself.
class XServer {
public:
    bool Start(QString* why) {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(10000)) return *why = QStringLiteral("Xvfb did not start"), false;
        // It writes its display number once it takes connections.
        QByteArray number;
        // The output is read below whether or not it came in time.
        (void)QTest::qWaitFor([&] {
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        }, 15000);
        bool ok = false;
        display_ = number.trimmed().toInt(&ok);
        if (!ok) return *why = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(server_.readAllStandardError()), false;
        return true;
    }
    ~XServer() {
        for (QProcess* p : {&manager_, &server_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString Display() const { return QStringLiteral(":%1").arg(display_); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), Display());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
    // Runs an X client to its end and returns what it printed.
    QString Run(const QString& program, const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, arguments);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    bool StartWindowManager(QString* why) {
        manager_.setProcessEnvironment(Environment());
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!manager_.waitForStarted(10000)) return *why = QStringLiteral("openbox did not start"), false;
        // It runs once it has announced itself on the root window.
        if (!QTest::qWaitFor([this] { return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains(u'#'); }, 15000))
            return *why = QStringLiteral("openbox did not take the display"), false;
        managed_ = true;
        return true;
    }

    // Where the program's window is: its frame's top-left corner (the client's own without a
    // window manager) and the client's size; nothing while it is not mapped.
    struct Place {
        QPoint frame;
        QSize client;
    };
    std::optional<Place> WindowPlace() const {
        const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), Title});
        auto number = [&info](const char* label) -> std::optional<int> {
            const QRegularExpressionMatch m =
                QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            if (!m.hasMatch()) return std::nullopt;
            return m.captured(1).toInt();
        };
        const auto ax = number("Absolute upper-left X"), ay = number("Absolute upper-left Y");
        const auto rx = number("Relative upper-left X"), ry = number("Relative upper-left Y");
        const auto w = number("Width"), h = number("Height");
        if (!ax || !ay || !rx || !ry || !w || !h || !info.contains(QStringLiteral("IsViewable"))) return std::nullopt;
        // Reparented into a frame by the window manager, the client's place within it is the
        // frame's border and title; without one the client is a child of the screen's root.
        const QPoint frame = managed_ ? QPoint(*ax - *rx, *ay - *ry) : QPoint(*ax, *ay);
        return Place{frame, QSize(*w, *h)};
    }

private:
    QProcess server_;
    QProcess manager_;
    int display_ = -1;
    bool managed_ = false;
};

bool Have(const char* program) { return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(); }

class WindowPlace : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        for (const char* program : {"Xvfb", "openbox", "xwininfo", "xprop"})
            if (!Have(program)) GTEST_SKIP() << program << " is not installed: the window system cannot be tried";
    }

    void WriteSettings(const QByteArray& lines) {
        WriteBytes(run.SettingsPath(), "[Vakto]\r\n" + lines);
    }
    int SavedNumber(const char* key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(?m)^%1=(-?\\d+)\\r$").arg(QString::fromLatin1(key)))
                .match(QString::fromLatin1(ReadBytes(run.SettingsPath())));
        return m.hasMatch() ? m.captured(1).toInt() : -99999;
    }

    // Starts the program on the display, waits until its window is shown where the window system
    // settles it, closes it as a SIGTERM does (as the operator's close), and returns where the
    // window was.
    std::optional<XServer::Place> StartAndClose(const XServer& x) {
        // Shown with its caption (set by the start-up, which places it), and no longer moving.
        const std::optional<XServer::Place> place = StartAndSettle(x);
        EXPECT_TRUE(place) << "the window was not shown: " << run.ErrorOutput().toStdString();
        run.Signal(SIGTERM);
        EXPECT_TRUE(run.WaitForEnd(10000));
        return place;
    }

    // Starts the program on the display and waits until its window is shown and still.
    std::optional<XServer::Place> StartAndSettle(const XServer& x) {
        QProcessEnvironment env = x.Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        EXPECT_TRUE(run.Start(dirPath(), {QStringLiteral("--call"), QStringLiteral("XX9ABC")}, env));
        return Settled(x, [](const XServer::Place&) { return true; });
    }
    // Waits until the window's place is the same in five looks in a row and meets wanted.
    static std::optional<XServer::Place> Settled(const XServer& x, std::function<bool(const XServer::Place&)> wanted) {
        std::optional<XServer::Place> place, before;
        int same = 0;
        const bool settled = QTest::qWaitFor([&] {
            before = place;
            place = x.WindowPlace();
            const bool unchanged = place && before && place->frame == before->frame && place->client == before->client;
            same = unchanged && wanted(*place) ? same + 1 : 0;
            return same >= 4;
        }, 20000);
        return settled ? place : std::nullopt;
    }

    ProgramRun run;
};

}  // namespace

TEST_F(WindowPlace, TheWindowOpensWhereItWasClosedAtEveryStart) {
    for (bool manager : {true, false}) {
        SCOPED_TRACE(manager ? "with a window manager" : "without a window manager");
        XServer x;
        QString why;
        ASSERT_TRUE(x.Start(&why)) << why.toStdString();
        if (manager) {
            ASSERT_TRUE(x.StartWindowManager(&why)) << why.toStdString();
        }
        WriteSettings("Left=100\r\nTop=80\r\nHeight=511\r\n");
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            const std::optional<XServer::Place> place = StartAndClose(x);
            ASSERT_TRUE(place);
            // The frame's corner is where the settings say, and they still say so after the close.
            EXPECT_EQ(place->frame, QPoint(100, 80));
            EXPECT_EQ(SavedNumber("Left"), 100);
            EXPECT_EQ(SavedNumber("Top"), 80);
            EXPECT_EQ(SavedNumber("Height"), 511);
        }
    }
}

TEST_F(WindowPlace, APlaceOutOfReachComesOntoTheScreen) {
    XServer x;
    QString why;
    ASSERT_TRUE(x.Start(&why)) << why.toStdString();
    ASSERT_TRUE(x.StartWindowManager(&why)) << why.toStdString();
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        const char* settings;
        const char* what;
    };
    const Case cases[] = {
        {"Left=5000\r\nTop=-500\r\nHeight=5000\r\n", "right of the screen, above it, taller than it"},
        {"Left=-3000\r\nTop=300\r\nHeight=511\r\n", "left of the screen, its bottom strip below it"},
        {"Left=200\r\nTop=700\r\nHeight=511\r\n", "the title bar on the screen, the bottom strip below it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        const std::optional<XServer::Place> first = StartAndClose(x);
        ASSERT_TRUE(first);
        // The title bar's corner and the bottom of the client area are on the screen.
        EXPECT_TRUE(screen.contains(first->frame)) << first->frame.x() << "," << first->frame.y();
        EXPECT_LE(first->frame.y() + 24 + first->client.height(), screen.bottom() + 1);
        EXPECT_LE(SavedNumber("Height"), screen.height());
        EXPECT_GE(SavedNumber("Top"), 0);
        EXPECT_GE(SavedNumber("Left"), 0);
        // And it stays there at the next start.
        const int left = SavedNumber("Left"), top = SavedNumber("Top"), height = SavedNumber("Height");
        const std::optional<XServer::Place> second = StartAndClose(x);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->frame, first->frame);
        EXPECT_EQ(SavedNumber("Left"), left);
        EXPECT_EQ(SavedNumber("Top"), top);
        EXPECT_EQ(SavedNumber("Height"), height);
    }
}

// The fixed width holds under a window manager: the window system is told the same minimum and
// maximum width, a maximise (a double click on the title bar) leaves the window as it was, and
// a request for a wider window changes nothing.
TEST_F(WindowPlace, TheFixedWidthHoldsNoMaximiseAndNoWidening) {
    if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed: the title bar cannot be clicked";
    XServer x;
    QString why;
    ASSERT_TRUE(x.Start(&why)) << why.toStdString();
    ASSERT_TRUE(x.StartWindowManager(&why)) << why.toStdString();
    WriteSettings("Left=100\r\nTop=80\r\nHeight=511\r\n");
    const std::optional<XServer::Place> shown = StartAndSettle(x);
    ASSERT_TRUE(shown) << run.ErrorOutput().toStdString();
    ASSERT_EQ(shown->client.width(), 587);
    const QString id = x.Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), Title})
                           .section(u'\n', 0, 0)
                           .trimmed();
    ASSERT_FALSE(id.isEmpty());
    const QString hints = x.Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")});
    EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: 587 by"))) << hints.toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("maximum size: 587 by"))) << hints.toStdString();
    const auto maximised = [&] {
        return x.Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
            .contains(QStringLiteral("MAXIMIZED"));
    };

    // A double click on the title bar, which openbox takes as maximise.
    const QString titleX = QString::number(shown->frame.x() + 200), titleY = QString::number(shown->frame.y() + 8);
    x.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), titleX, titleY, QStringLiteral("click"),
                                      QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                      QStringLiteral("80"), QStringLiteral("1")});
    const std::optional<XServer::Place> after = Settled(x, [&](const XServer::Place&) { return !maximised(); });
    ASSERT_TRUE(after) << "still maximised";
    EXPECT_EQ(after->client, shown->client) << after->client.width() << "x" << after->client.height();
    EXPECT_EQ(after->frame, shown->frame);

    // A wider window asked for: the width stays.
    x.Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QStringLiteral("900"),
                                      QString::number(shown->client.height() + 40)});
    const std::optional<XServer::Place> taller =
        Settled(x, [&](const XServer::Place& p) { return p.client.height() == shown->client.height() + 40; });
    ASSERT_TRUE(taller) << "the height did not change";
    EXPECT_EQ(taller->client.width(), 587);

    run.Signal(SIGTERM);
    EXPECT_TRUE(run.WaitForEnd(10000));
}
