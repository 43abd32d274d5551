#pragma once

#include "common/Clock.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "station/TextRules.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "records/Poster.h"
#include "link/PageServerLink.h"
#include "link/Transport.h"
#include "intake/ContactListener.h"
#include "link/FtpClient.h"
#include "settings/ServerSettings.h"
#include "settings/Settings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace vakto {

// The station's session: the journal, posting, the composer's rules, the page-server link and the
// contacts the station's logging programs announce. The window calls its slots and shows what
// its signals report; it holds no rule of its own, and this object knows no widget.
//
// Everything here runs on the window's thread and never waits for the network: the link runs in
// the background (PageServerLink over a Transport). Only this thread writes the journal files. A
// post is durable (synced in the history and the queue) and shown when the call returns.
class Station : public QObject {
    Q_OBJECT

public:
    // Makes the link's transport once the settings are known; empty: FTP with these time-outs.
    using TransportFactory = std::function<std::unique_ptr<Transport>(const StationState&)>;

    // clock: the link's hints, keep-alive and retries run on it; nullptr: the program's clock.
    Station(StationState& state, QString settingsPath, Journal journal, FtpTimeouts timeouts = {},
            TransportFactory makeTransport = {}, Clock* clock = nullptr, QObject* parent = nullptr);
    ~Station() override;

    const Journal& JournalFiles() const { return journal_; }
    const QString& SettingsPath() const { return settingsPath_; }

    // --- Start and end --------------------------------------------------------------------
    // Reads the settings file (made first at the very first start, from the state and what the
    // window shows) into the state and the placement. Throws VaktoError when a new file cannot be
    // written; no key was read then.
    void LoadSettings(WindowPlacement& placement);
    // Why the page server is not reached in this run, in words for the operator; empty when it is.
    QString ConnectionBlockedText() const;
    // The start after the settings: the upload name, the blog as the target, not connected, the
    // link (nothing connects), the contacts that waited in a file at the last end, and listening
    // when network contacts are on.
    void StartUp();
    // The information line before any was posted: call, locator and dates.
    QString StartupInformationLine() const;
    // The history into the view, oldest first (RecordShown for each record); the counter is
    // raised to the number of records. Throws VaktoError when the history cannot be read.
    void LoadHistory();
    // Writes the settings back (not over a file that could not be read at start). Throws
    // VaktoError.
    void SaveSettings(const WindowPlacement& placement);
    // The program ends: the link stops at once, and contacts read but not posted are kept in a
    // small file that the next start posts.
    void Shutdown();

    // --- The input line ----------------------------------------------------------------------
    enum class SendOutcome {
        Ignored,       // nothing to send (blanks only); nothing changed
        AskCnc,        // a log entry without C or NC: ask the operator, then send again confirmed
        NoDate,        // a contact in the log fields without its date: nothing posted, say why
        Posted,        // posted: the input line is cleared
    };
    // Send: normalise, the C/NC check, auto-connect, the log text (in the log-fields style with
    // its ADIF record), post. Throws VaktoError when a file cannot be written; nothing is posted
    // then and the input stays.
    SendOutcome Send(const QString& input, const LogFields& fields, bool cncConfirmed = false);

    // --- The connection ----------------------------------------------------------------------
    LinkState Link() const;
    // Logged in to the page server.
    bool Connected() const;
    // A log-in, a store or a keep-alive runs in the background.
    bool LinkBusy() const;
    // The connection button: log in (disconnected), give the log-in up (logging in).
    void Connect();
    void CancelLogIn();
    // The operator confirmed the disconnect.
    void Disconnect();
    // The connection button's hint: the state, why the link is down, the next attempt.
    QString ConnectionHint() const;
    // The outgoing status's hint: what waits, the last confirmed upload.
    QString OutgoingHint() const;
    // The page server refused the password in use: a click on the connection button asks for
    // it first.
    bool AsksForPassword() const;
    // A new password is in the state (typed after a refusal): it logs in with it at once, as a
    // click on the connection button would.
    void PasswordChanged();
    // The Auto connect item was toggled.
    void AutoConnectChanged();

    // --- Setup, "Page server" ----------------------------------------------------------------
    // The page-server values the run uses.
    ServerValues CurrentServerValues() const;
    // Writes the values into the settings file at once (throws VaktoError when they do not pass
    // the settings' check or the file cannot be written: the run keeps its values then) and uses
    // them from now on: the link starts afresh.
    void SetServerValues(const ServerValues& values);
    // Logs in once with these values and the password in use, in the background, and out again;
    // ServerTested tells what happened in the link's words. One test at a time.
    void TestLogIn(const ServerValues& values);
    bool TestingLogIn() const;

    // --- The menus ----------------------------------------------------------------------------
    bool OutgoingPending() const;
    void DeleteOutgoing();
    void DeleteHistory();
    void DeleteAdifLog();
    void PostDeleteAll();
    void PostSpecialMessage(const QString& text);
    // After the information dialog stored its fields: the decorated call and the line posted.
    void PostInformation();
    void PostRefresh(const QString& value);
    void SetNetworkContacts(bool on);
    // A contact datagram handed in directly (the contacts kept at the last end, tests): posted
    // like one the listener read, in turn with the others.
    void QueueContactDatagram(const QByteArray& datagram);
    // Contacts read and not posted yet.
    qsizetype ContactsWaiting() const;
    // What does not receive network contacts and why; empty when all is well or when off.
    QString NetworkContactsProblem() const;
    // How network contacts are received otherwise than the settings ask (an unusable listen
    // address: 127.0.0.1 in its place); empty when as asked or when off.
    QString NetworkContactsNote() const;
    // Every port listened on, whether it receives and what it dropped; none when off.
    QList<ContactPortState> NetworkContactsPorts() const;
    // The contacts posted from a program's announcements since the program started.
    qint64 ContactsTaken(ContactLogger logger) const;
    // Win-Test's edits of a contact that is not in the ADIF log, dropped since the start.
    qint64 UnknownEditsDropped() const { return unknownEditsDropped_; }

signals:
    // A record to show: a row, the information line or the refresh marks. record is the id of a
    // blog or log record whose row's "*" may still change (one posted in this run, or one of the
    // history's records that wait in the queue), else -1.
    void RecordShown(const vakto::HistoryRoute& route, qint64 record);
    // Records posted while the link was busy count as posted live: their rows lose the "*".
    void RecordsLive(const QList<qint64>& records);
    // Queued records were marked delayed (a failed store, the marking at log-in): their rows get
    // the "*", as the files now have them.
    void RecordsDelayed(const QList<qint64>& records);
    void OutgoingChanged(bool pending);
    void LinkChanged(vakto::LinkState state);
    // The hints' words changed.
    void ConnectionHintChanged(const QString& hint);
    void OutgoingHintChanged(const QString& hint);
    // A failure the operator must see (a journal file that cannot be written, a contact kept).
    void Failure(const QString& message);
    void LogInRefused();
    // Delete history: both columns are cut back to their top row.
    void HistoryDeleted();
    // Network contacts started, stopped, or cannot receive; or what was taken or dropped changed.
    void NetworkContactsChanged();
    // The test log-in of TestLogIn ended: logged in or not, and what happened.
    void ServerTested(bool loggedIn, const QString& words);

private:
    // The transport and the link on the state's page-server values.
    void MakeLink();
    qint64 Post(const Record& record, const AppendedLine* adifRecord = nullptr);
    void AutoConnect();
    void PostLoggedContact(const LoggedContact& contact, ContactLogger logger);
    // A logger's edit: the record replaced, a new line when what it shows changed. False when
    // the log has no record of the contact.
    bool ReplaceLoggedContact(const ReceivedContact& received);
    // Win-Test or DXLog.net announces a contact whose id was posted before: true when it is the
    // same again (nothing to do), else it is handled as an edit.
    bool KnownContactAgain(const ReceivedContact& received);
    // Learns every contact of the ADIF log (once a run), for a logger that resends old contacts.
    void LearnWholeAdifLog();
    void RememberPosted(const LoggedContact& contact);
    void HandleContact(const ReceivedContact& contact);
    void ScheduleContact(int delayMs);
    void PostNextContact();
    QString PendingContactsPath() const;
    // Tell the hint when it changed.
    void UpdateConnectionHint();
    void UpdateOutgoingHint();

    StationState& state_;
    QString settingsPath_;
    Journal journal_;
    FtpTimeouts timeouts_;
    TransportFactory makeTransport_;
    Clock& clock_;
    QString connectionHint_;
    QString outgoingHint_;
    QDateTime lastUploadShown_;  // the last upload the outgoing hint tells of
    Poster poster_;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<PageServerLink> link_;
    std::unique_ptr<Transport> probe_;  // the test log-in of Setup, "Page server"
    ContactListener listener_;
    // Contacts kept at the last end (their datagrams), posted before the ones read now.
    std::deque<ReceivedContact> keptContacts_;
    bool keptContactsLoaded_ = false;
    QSet<QString> postedContacts_;  // what makes two announcements one contact
    // The loggers' ids of the contacts posted or edited (lower case) with their ContactKey.
    QHash<QString, QString> postedIds_;
    bool wholeLogLearned_ = false;
    QHash<int, qint64> taken_;  // by ContactLogger
    qint64 unknownEditsDropped_ = 0;
    bool contactScheduled_ = false;
    bool shutDown_ = false;
    bool contactFailureShown_ = false;
    // The first waiting contact is a logger's edit whose new line is posted while its ADIF record
    // could not yet be replaced: the next try replaces the record without posting the line again.
    bool editLinePosted_ = false;
    void ShowHistoryLine(const QString& line, bool mayChange);
    void RecordsMarkedDelayed(qsizetype historyLines);

    qint64 nextRecord_ = 1;
    QList<qint64> provisionalRows_;  // blog and log records posted while the link was busy
    // The ids of the history's last lines, oldest first, one for each line shown since the start
    // (of the history read then, only the queued ones; -1 for a line whose flag the marking leaves
    // alone): the marking of the queue changes the flags of the history's last lines, one for each
    // queued line.
    std::deque<qint64> historyTail_;
};

}  // namespace vakto
