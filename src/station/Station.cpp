#include "station/Station.h"

#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"
#include "adif/AdifLog.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLogEdits.h"
#include "station/RecentContacts.h"
#include "station/ContactEntry.h"
#include "records/JournalLog.h"
#include "records/RecordLine.h"
#include "link/FtpTransport.h"
#include "link/LinkHints.h"
#include "link/LinkLog.h"
#include "intake/PendingContactsFile.h"
#include "intake/IntakeLog.h"
#include "settings/IdentityKeys.h"
#include "settings/ServerSettings.h"
#include "settings/StationInfo.h"

#include "BuildConfig.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <utility>

namespace vakto {
namespace {

// A contact that cannot be posted (a full disk) is tried again this often.
constexpr int ContactRetryMs = 5000;

std::unique_ptr<Transport> MakeFtpTransport(const StationState& state, const FtpTimeouts& timeouts) {
    FtpLinkSettings settings;
    settings.host = HostOrDefault(state.Host);
    settings.port = state.Port;
    settings.user = QString::fromUtf8(build::FtpAccountName);
    settings.passive = state.Passive;
    settings.tls = state.TLS;
    settings.tlsFingerprint = state.TLSFingerprint;
    settings.tlsData = state.TLSData;
    settings.remoteDir = RemoteInputDir;
    settings.timeouts = timeouts;
    return std::make_unique<FtpTransport>(settings);
}

}  // namespace

Station::Station(StationState& state, QString settingsPath, Journal journal, FtpTimeouts timeouts,
                 TransportFactory makeTransport, Clock* clock, QObject* parent)
    : QObject(parent),
      state_(state),
      settingsPath_(std::move(settingsPath)),
      journal_(std::move(journal)),
      timeouts_(timeouts),
      makeTransport_(std::move(makeTransport)),
      clock_(clock != nullptr ? *clock : ProgramClock()),
      poster_(state_, journal_),
      listener_(this) {
    listener_.setObjectName(QStringLiteral("NetworkContactListener"));
    connect(&listener_, &ContactListener::ContactsWaiting, this, [this] { ScheduleContact(0); });
    connect(&listener_, &ContactListener::DatagramsDropped, this, &Station::NetworkContactsChanged);
}

Station::~Station() { Shutdown(); }

// --- Start and end ----------------------------------------------------------------------------

void Station::LoadSettings(WindowPlacement& placement) { vakto::LoadSettings(settingsPath_, state_, placement); }

QString Station::ConnectionBlockedText() const {
    if (state_.ConnectionBlocked.isEmpty()) return {};
    QString text = QStringLiteral("Vakto does not connect to the page server in this run:");
    for (const QString& problem : state_.ConnectionBlocked) text += QStringLiteral("\n- ") + problem;
    text += state_.SettingsUnreadable.isEmpty()
                ? QStringLiteral("\n\nMend the settings file %1 and start Vakto again. Until then it works "
                                 "offline: every line is kept and waits in the queue.")
                      .arg(settingsPath_)
                : QStringLiteral("\n\nStart Vakto again once the file can be read. Until then it works "
                                 "offline: every line is kept and waits in the queue, and the file is "
                                 "not written at exit.");
    return text;
}

void Station::StartUp() {
    state_.UploadBase = UploadBaseOf(state_.StationCall);
    state_.InputTarget = InputTarget::Blog;

    MakeLink();
    // Every change of the queue the window hears of changes the outgoing hint too.
    connect(this, &Station::OutgoingChanged, this, &Station::UpdateOutgoingHint);

    // The contacts announced again after a restart are not posted again: the last day of the
    // ADIF log (at most its last 10,000 records, read from its end) is remembered.
    try {
        postedContacts_ = RecentContactKeys(journal_.AdifLogFile(), UtcNow());
    } catch (const VaktoError& error) {
        qCDebug(lcIntake) << "the recent contacts of the ADIF log could not be read:" << error.message();
    }
    // Contacts read but not posted when the program last ended are posted first. A rewrite of
    // their file that a crash cut short left a temporary file beside it, which goes first.
    RemoveStaleTemporaryFiles(PendingContactsPath());
    QList<QByteArray> kept;
    try {
        kept = LoadPendingContacts(PendingContactsPath());
    } catch (const VaktoError& error) {
        emit Failure(error.message());
    }
    for (const QByteArray& datagram : kept) QueueContactDatagram(datagram);
    keptContactsLoaded_ = !kept.isEmpty();
    SetNetworkContacts(state_.NetworkContacts);
    UpdateConnectionHint();
    UpdateOutgoingHint();
}

void Station::MakeLink() {
    transport_ = makeTransport_ ? makeTransport_(state_) : MakeFtpTransport(state_, timeouts_);
    link_ = std::make_unique<PageServerLink>(state_, journal_, *transport_, clock_);
    connect(link_.get(), &PageServerLink::StateChanged, this, &Station::LinkChanged);
    connect(link_.get(), &PageServerLink::StatusChanged, this, &Station::UpdateConnectionHint);
    connect(link_.get(), &PageServerLink::OutgoingChanged, this, [this] { emit OutgoingChanged(OutgoingPending()); });
    connect(link_.get(), &PageServerLink::LogInRefused, this, &Station::LogInRefused);
    connect(link_.get(), &PageServerLink::JournalFailure, this, &Station::Failure);
    connect(link_.get(), &PageServerLink::ProvisionalSettled, this, [this](bool connected) {
        const QList<qint64> rows = std::exchange(provisionalRows_, {});
        if (connected && !rows.isEmpty()) emit RecordsLive(rows);
    });
    connect(link_.get(), &PageServerLink::QueueMarkedDelayed, this, &Station::RecordsMarkedDelayed);
}

ServerValues Station::CurrentServerValues() const {
    ServerValues values;
    values.host = state_.Host;
    values.port = state_.Port == 21 ? QString() : QString::number(state_.Port);
    values.passive = state_.Passive;
    values.tls = state_.TLS;
    values.tlsData = state_.TLSData;
    values.fingerprint = state_.TLSFingerprint;
    return values;
}

namespace {

// The state with the page-server values as the operator set them.
void ApplyServerValues(StationState& state, const ServerValues& values) {
    state.Host = values.host.trimmed();
    state.Port = ParsePort(values.port).value_or(21);
    state.Passive = values.passive;
    state.TLS = values.tls;
    state.TLSData = values.tlsData;
    state.TLSFingerprint = values.fingerprint.trimmed();
}

}  // namespace

void Station::SetServerValues(const ServerValues& values) {
    // Values the settings' check refuses are never written: they would block the next start.
    if (const QStringList problems = ServerValuesProblems(values); !problems.isEmpty())
        throw VaktoError(problems.join(QLatin1Char('\n')));
    // The keys go to the file at once; only then does the run use them.
    WriteServerSettings(settingsPath_, values);
    ApplyServerValues(state_, values);
    // The keys just set no longer block the link; a file that could not be read still does.
    static const QStringList keys{QStringLiteral("Host="), QStringLiteral("Port="), QStringLiteral("Passive="),
                                  QStringLiteral("TLS="), QStringLiteral("TLSFingerprint=")};
    state_.ConnectionBlocked.removeIf([](const QString& problem) {
        for (const QString& key : keys)
            if (problem.startsWith(key)) return true;
        return false;
    });
    if (!link_) return;
    // The link starts afresh on the new server; what ran is ended as at the program's close.
    link_->Shutdown();
    link_.reset();
    transport_.reset();
    MakeLink();
    emit LinkChanged(Link());
    UpdateConnectionHint();
}

void Station::TestLogIn(const ServerValues& values) {
    if (probe_) return;  // one test at a time
    StationState trial = state_;
    ApplyServerValues(trial, values);
    probe_ = makeTransport_ ? makeTransport_(trial) : MakeFtpTransport(trial, timeouts_);
    const QString host = HostOrDefault(trial.Host);
    connect(probe_.get(), &Transport::Finished, this, [this, host](Transport::Outcome outcome) {
        LinkFailure failure = probe_->LastFailure();
        QString words;
        const bool loggedIn = outcome == Transport::Outcome::Done;
        switch (outcome) {
        case Transport::Outcome::Done:
            words = QStringLiteral("Logged in to %1 and reached the input folder at %2").arg(host, HintTime(clock_.NowUtc()));
            break;
        case Transport::Outcome::LogInRefused:
            failure.reason = LinkFailure::Reason::PasswordRefused;
            words = FailureHint(failure, host, clock_.NowUtc());
            break;
        case Transport::Outcome::FailedAfterOpen:
            failure.step = LinkFailure::Step::Folder;
            words = FailureHint(failure, host, clock_.NowUtc());
            break;
        default:
            failure.step = LinkFailure::Step::LogIn;
            words = FailureHint(failure, host, clock_.NowUtc());
            break;
        }
        // Logged in once, and out again: nothing is uploaded by a test.
        probe_->Close();
        probe_.release()->deleteLater();
        emit ServerTested(loggedIn, words);
    }, Qt::QueuedConnection);
    probe_->Open(state_.ServerPassword);
}

bool Station::TestingLogIn() const { return probe_ != nullptr; }

QString Station::StartupInformationLine() const { return InformationLine(state_.StationCall, state_); }

void Station::LoadHistory() {
    // The history's last lines, as many as the queue holds, are the queued records, which a
    // log-in marks delayed: they are held back until it is known which lines are the last, and
    // then shown, in their order, as rows whose "*" may change.
    qsizetype queued = 0;
    try {
        queued = journal_.ReadQueueHead().lines;
    } catch (const VaktoError& error) {
        qCDebug(lcJournal) << "the queue could not be read at start:" << error.message();
    }
    historyTail_.clear();
    std::deque<QString> last;
    const auto showLast = [this, &last] {
        for (const QString& line : last) ShowHistoryLine(line, true);
        last.clear();
    };
    const qsizetype records = journal_.ForEachHistoryRecord([&](const QString& line) {
        if (queued == 0) return ShowHistoryLine(line, false);
        last.push_back(line);
        if (static_cast<qsizetype>(last.size()) > queued) {
            ShowHistoryLine(last.front(), false);
            last.pop_front();
        }
    });
    showLast();
    RaiseMsgCountToHistory(state_, records);
}

void Station::ShowHistoryLine(const QString& line, bool mayChange) {
    qint64 record = -1;
    if (mayChange) {
        if (FlagPositionIn(QStringView(line), FlagChange::BlogAndLog) >= 0) record = nextRecord_++;
        historyTail_.push_back(record);
    }
    emit RecordShown(RouteHistoryLine(line), record);
}

void Station::RecordsMarkedDelayed(qsizetype historyLines) {
    QList<qint64> records;
    const qsizetype tail = static_cast<qsizetype>(historyTail_.size());
    for (qsizetype i = std::max<qsizetype>(0, tail - historyLines); i < tail; ++i)
        if (historyTail_[static_cast<std::size_t>(i)] >= 0) records << historyTail_[static_cast<std::size_t>(i)];
    if (!records.isEmpty()) emit RecordsDelayed(records);
}

void Station::SaveSettings(const WindowPlacement& placement) {
    // A settings file that could not be read at start is not written over: its lines are
    // unknown, and the operator was told at start.
    if (!state_.SettingsUnreadable.isEmpty()) return;
    vakto::SaveSettings(settingsPath_, state_, placement);
}

void Station::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (link_) link_->Shutdown();
    // What reached the sockets is posted at the next start; nothing read is lost. The listener
    // stops first, reading what its socket holds, so that nothing comes in after the take.
    listener_.Stop();
    QList<QByteArray> waiting;
    for (const ReceivedContact& kept : keptContacts_) waiting << kept.datagram;
    waiting << listener_.TakeAllDatagrams();
    keptContacts_.clear();
    if (!waiting.isEmpty() || keptContactsLoaded_) {
        try {
            SavePendingContacts(PendingContactsPath(), waiting);
        } catch (const VaktoError& error) {
            qCWarning(lcIntake) << "contacts that wait could not be kept:" << error.message();
        }
        keptContactsLoaded_ = !waiting.isEmpty();
    }
    link_.reset();
    transport_.reset();
}

QString Station::PendingContactsPath() const { return QDir(journal_.Folder()).filePath(PendingContactsFileName); }

// --- Posting ----------------------------------------------------------------------------------

qint64 Station::Post(const Record& posted, const AppendedLine* adifRecord) {
    const bool provisional = link_ && link_->Busy();
    const bool live = link_ && link_->PostsLive();
    QString historyLine;
    try {
        historyLine = poster_.Post(posted, live);
    } catch (const VaktoError& failure) {
        if (adifRecord == nullptr) throw;
        // The contact is whole or absent in the ADIF log too: sent again, it is not logged twice.
        try {
            TakeBackLine(*adifRecord);
        } catch (const VaktoError& takeBack) {
            throw VaktoError(QStringLiteral("%1 The contact stays in the ADIF log: %2")
                                 .arg(failure.message(), takeBack.message()),
                             failure.reason());
        }
        throw VaktoError(QStringLiteral("%1 The contact was taken back out of the ADIF log.").arg(failure.message()),
                         failure.reason());
    }
    // A blog or log record's "*" follows its flag: set live when a busy link settles it, set
    // delayed when the queue is marked.
    const qint64 record = IsBlogOrLog(posted.kind) ? nextRecord_++ : -1;
    if (provisional && record >= 0) provisionalRows_ << record;
    historyTail_.push_back(record);
    emit RecordShown(RouteHistoryLine(historyLine), record);
    if (link_) link_->RecordPosted(provisional);
    emit OutgoingChanged(true);
    return record;
}

void Station::AutoConnect() {
    // A failed log-in is handled by the link; the record is then delayed and waits in the queue.
    // While the link is busy (a log-in for an earlier line, say) no second log-in starts.
    if (link_ && !link_->Connected() && state_.AutoConnect == AutoConnect::On) link_->Connect();
}

Station::SendOutcome Station::Send(const QString& input, const LogFields& fields, bool cncConfirmed) {
    QString text = NormaliseInput(input);
    // An input of blanks only is ignored without a word; the input line keeps what it holds. A
    // contact whose fields were filled in but whose date (the input line) was not is not dropped
    // in silence: the operator would believe it logged.
    if (text.isEmpty()) {
        const bool contact = state_.InputTarget == InputTarget::Log && state_.LogStyle == LogStyle::Fields;
        return contact && AnyLogFieldFilled(fields) ? SendOutcome::NoDate : SendOutcome::Ignored;
    }
    if (!cncConfirmed && AsksCncQuestion(state_.InputTarget, state_.CNCCheck, text)) return SendOutcome::AskCnc;

    AutoConnect();
    if (state_.InputTarget == InputTarget::Log && state_.LogStyle == LogStyle::Fields) {
        // The contact is in the ADIF log before its line is posted; when the log cannot be
        // written, nothing is posted.
        const AppendedLine record = AppendAdifRecord(journal_.AdifLogFile(), text, fields, state_);
        Post(Record::Message(RecordKind::Log, BuildLogLine(text, fields)), &record);
        return SendOutcome::Posted;
    }
    if (state_.InputTarget == InputTarget::Log) {
        Post(Record::Message(RecordKind::Log, UpperCaseLetters(text)));
    } else {
        Post(Record::Message(RecordKind::Blog, text));
    }
    return SendOutcome::Posted;
}

// --- The connection ---------------------------------------------------------------------------

LinkState Station::Link() const { return link_ ? link_->State() : LinkState::Disconnected; }

bool Station::Connected() const { return link_ && link_->Connected(); }

bool Station::LinkBusy() const { return link_ && link_->Busy(); }

void Station::Connect() {
    if (link_) link_->Connect();
}

void Station::CancelLogIn() {
    if (link_) link_->CancelLogIn();
}

void Station::Disconnect() {
    if (link_) link_->Disconnect();
}

QString Station::ConnectionHint() const {
    if (!link_) return {};
    return vakto::ConnectionHint(link_->Status(), HostOrDefault(state_.Host));
}

QString Station::OutgoingHint() const {
    const bool pending = OutgoingPending();
    qsizetype waiting = 0;
    if (pending) {
        try {
            waiting = journal_.ReadQueueHead().lines;
        } catch (const VaktoError& error) {
            qCDebug(lcLink) << "the queue could not be read for its count:" << error.message();
            waiting = -1;
        }
    }
    return vakto::OutgoingHint(pending, waiting, link_ ? link_->LastUpload() : QDateTime());
}

bool Station::AsksForPassword() const { return link_ && link_->Status().passwordRefused; }

void Station::PasswordChanged() {
    if (!link_) return;
    link_->PasswordChanged();
    // The operator typed it to log in: it is used at once, as a click on the button would.
    link_->Connect();
}

void Station::AutoConnectChanged() {
    if (link_) link_->AutoConnectChanged();
}

void Station::UpdateConnectionHint() {
    const QString connection = ConnectionHint();
    if (connection != connectionHint_) {
        connectionHint_ = connection;
        emit ConnectionHintChanged(connection);
    }
    // A store the server confirmed whose records could not leave the queue: the queue is as it
    // was, the time of the last upload is not.
    if (link_ && link_->LastUpload() != lastUploadShown_) UpdateOutgoingHint();
}

void Station::UpdateOutgoingHint() {
    if (link_) lastUploadShown_ = link_->LastUpload();
    const QString outgoing = OutgoingHint();
    if (outgoing != outgoingHint_) {
        outgoingHint_ = outgoing;
        emit OutgoingHintChanged(outgoing);
    }
}

// --- The menus --------------------------------------------------------------------------------

bool Station::OutgoingPending() const { return journal_.OutgoingPending(); }

void Station::DeleteOutgoing() {
    journal_.DeleteOutgoingQueue();
    if (link_) link_->QueueDeleted();
    emit OutgoingChanged(OutgoingPending());
}

void Station::DeleteHistory() {
    journal_.DeleteHistory(state_);
    if (link_) link_->HistoryDeleted();
    provisionalRows_.clear();
    emit HistoryDeleted();
}

void Station::DeleteAdifLog() {
    journal_.DeleteAdifLog();
    emit OutgoingChanged(OutgoingPending());
}

// The page's commands go up at once as a sent line does: with Auto connect on, a link that is
// down logs in first.
void Station::PostDeleteAll() {
    AutoConnect();
    Post(Record::Command(CommandCode::DeleteAll, QStringLiteral("DelServ")));
}

void Station::PostSpecialMessage(const QString& text) {
    AutoConnect();
    Post(Record::Message(RecordKind::Special, text));
}

void Station::PostInformation() {
    AutoConnect();
    Post(Record::Command(CommandCode::InfoLine, DecorateCallForInformationLine(state_)));
}

void Station::PostRefresh(const QString& value) {
    AutoConnect();
    Post(Record::Command(CommandCode::Refresh, value));
}

void Station::SetNetworkContacts(bool on) {
    state_.NetworkContacts = on;
    if (on)
        listener_.Start(ContactPorts{state_.ContactsListen.isEmpty() ? QStringLiteral("127.0.0.1") : state_.ContactsListen,
                                     state_.ContactsPort, state_.ContactsGroup, state_.LoggerPort,
                                     state_.WinTestPort});
    else
        listener_.Stop();
    emit NetworkContactsChanged();
}

qsizetype Station::ContactsWaiting() const {
    return static_cast<qsizetype>(keptContacts_.size()) + listener_.PendingContacts();
}

QString Station::NetworkContactsProblem() const {
    return state_.NetworkContacts ? listener_.Problem() : QString();
}

QString Station::NetworkContactsNote() const {
    return state_.NetworkContacts ? listener_.Note() : QString();
}

QList<ContactPortState> Station::NetworkContactsPorts() const {
    return state_.NetworkContacts ? listener_.Ports() : QList<ContactPortState>();
}

qint64 Station::ContactsTaken(ContactLogger logger) const { return taken_.value(static_cast<int>(logger)); }

// --- Network contacts -------------------------------------------------------------------------

void Station::QueueContactDatagram(const QByteArray& datagram) {
    ReceivedContact contact;
    contact.reading = ReadContactDatagram(datagram);
    contact.datagram = datagram;
    const DatagramKind kind = contact.reading.kind;
    if (kind != DatagramKind::Contact && kind != DatagramKind::ContactReplaced && kind != DatagramKind::ContactDeleted)
        return;
    keptContacts_.push_back(std::move(contact));
    ScheduleContact(0);
}

void Station::ScheduleContact(int delayMs) {
    if (contactScheduled_) return;
    contactScheduled_ = true;
    // Each contact on its own turn of the event loop: the window and the sockets are served in
    // between.
    QTimer::singleShot(delayMs, this, [this] {
        contactScheduled_ = false;
        PostNextContact();
    });
}

void Station::PostNextContact() {
    if (shutDown_) return;
    const bool fromFile = !keptContacts_.empty();
    const ReceivedContact* next = fromFile ? &keptContacts_.front() : listener_.Peek();
    if (next == nullptr) return;
    try {
        HandleContact(*next);
    } catch (const VaktoError& error) {
        // Kept, not dropped: it is tried again until the journal can be written, and the ones
        // behind it wait. The operator hears of it once.
        if (!contactFailureShown_) {
            contactFailureShown_ = true;
            const QString call = next->reading.contact ? next->reading.contact->call : QString();
            emit Failure(QStringLiteral("The contact with %1 could not be posted: %2\nIt is kept and posted as "
                                        "soon as the journal can be written.")
                             .arg(call, error.message()));
        }
        ScheduleContact(ContactRetryMs);
        return;
    }
    contactFailureShown_ = false;
    editLinePosted_ = false;
    if (fromFile) {
        keptContacts_.pop_front();
        // Every kept contact is posted: the file is no longer needed.
        if (keptContacts_.empty() && keptContactsLoaded_) {
            try {
                DeleteFileIfExists(PendingContactsPath());
                keptContactsLoaded_ = false;
            } catch (const VaktoError& error) {
                qCDebug(lcIntake) << "the file of kept contacts could not be removed:" << error.message();
            }
        }
    } else {
        listener_.Pop();
    }
    if (!keptContacts_.empty() || listener_.PendingContacts() > 0) ScheduleContact(0);
}

namespace {

QString IdOf(const LoggedContact& contact) { return contact.loggerId.trimmed().toLower(); }

}  // namespace

void Station::RememberPosted(const LoggedContact& contact) {
    const QString key = ContactKey(contact);
    postedContacts_.insert(key);
    if (const QString id = IdOf(contact); !id.isEmpty()) postedIds_.insert(id, key);
}

void Station::LearnWholeAdifLog() {
    if (wholeLogLearned_) return;
    const QString path = journal_.AdifLogFile();
    if (FileExists(path)) {
        // Record by record: only the file's bytes and what is learned stay in memory.
        const QByteArray bytes = ReadFileBytes(path);
        ForEachAdifRecord(bytes, AdifRecordsStart(bytes), [this](const AdifRecordBytes& record) {
            const QHash<QString, QString> fields = DecodeAdifRecord(record, AdifCoding::Windows1252);
            if (std::optional<LoggedContact> contact = ContactOfAdifRecord(fields)) {
                contact->loggerId = fields.value(QString::fromLatin1(LoggerIdField));
                RememberPosted(*contact);
            }
            return true;
        });
    }
    wholeLogLearned_ = true;
}

bool Station::KnownContactAgain(const ReceivedContact& received) {
    // Win-Test and DXLog.net name a contact by its id wherever they send it; N1MM Logger+'s
    // <contactinfo> is a new contact each time, its id used by its edits and deletions only.
    const ContactLogger logger = received.reading.logger;
    if (logger != ContactLogger::WinTest && logger != ContactLogger::DXLog) return false;
    const LoggedContact& contact = *received.reading.contact;
    const QString id = IdOf(contact);
    if (id.isEmpty()) return false;
    const auto known = postedIds_.constFind(id);
    if (known == postedIds_.constEnd()) return false;
    if (*known == ContactKey(contact)) return true;
    // The same contact with other values: the logger edited it and sends it as it is now.
    if (!ReplaceLoggedContact(received)) PostLoggedContact(contact, received.reading.logger);
    return true;
}

bool Station::ReplaceLoggedContact(const ReceivedContact& received) {
    const LoggedContact& contact = *received.reading.contact;
    // The record is replaced in the ADIF log; a changed call, band or mode is also posted as a
    // new line, since the page cannot take a line back.
    const AdifValues values = ContactAdifValues(contact);
    const ContactIdentity identity = IdentityOfLoggedContact(contact, received.reading.oldCall);
    const std::optional<QHash<QString, QString>> old = FindAdifRecord(journal_.AdifLogFile(), identity);
    if (!old) return false;
    // The line goes before the record is replaced: when either fails, the edit is tried
    // again from a record that still tells what changed, so the line is never lost.
    if (!editLinePosted_ && CallBandOrModeChanged(*old, values)) {
        AutoConnect();
        QString line = BuildLogLine(ContactAsTyped(contact).text, ContactAsTyped(contact).fields);
        if (state_.CNCCheck) line = WithCompleteMark(line);
        Post(Record::Message(RecordKind::Log, line));
        editLinePosted_ = true;
    }
    ReplaceAdifRecord(journal_.AdifLogFile(), identity, values, state_);
    RememberPosted(contact);
    return true;
}

void Station::HandleContact(const ReceivedContact& received) {
    if (!received.reading.contact) return;
    const LoggedContact& contact = *received.reading.contact;
    const ContactLogger logger = received.reading.logger;
    switch (received.reading.kind) {
    case DatagramKind::Contact: {
        // Win-Test answers a station that asks for the contacts it lacks with old ones: those
        // (and any contact older than the day the log's end told at start) are looked up in the
        // whole log, read once.
        if (logger == ContactLogger::WinTest && !postedContacts_.contains(ContactKey(contact)) &&
            (received.reading.resent ||
             QDateTime(contact.date, contact.timeOn, Qt::UTC) < UtcNow().addDays(-1)))
            LearnWholeAdifLog();
        if (KnownContactAgain(received)) return;
        PostLoggedContact(contact, logger);
        return;
    }
    case DatagramKind::ContactReplaced: {
        if (ReplaceLoggedContact(received)) return;
        if (logger == ContactLogger::WinTest) {
            // Win-Test's edit names its contact by its id: one the log does not hold is not
            // taken as a new contact, whose values would be guessed from an edit.
            ++unknownEditsDropped_;
            qCDebug(lcIntake) << "Win-Test edit of a contact not in the ADIF log dropped:" << contact.call
                              << contact.loggerId;
            emit NetworkContactsChanged();
            return;
        }
        // Never seen before (logged while Vakto did not run): a contact like any other.
        PostLoggedContact(contact, logger);
        return;
    }
    case DatagramKind::ContactDeleted: {
        // The logger's delete: the record leaves the ADIF log; nothing is posted.
        if (DeleteAdifRecord(journal_.AdifLogFile(), IdentityOfLoggedContact(contact))) {
            postedContacts_.remove(ContactKey(contact));
            postedIds_.remove(IdOf(contact));
        }
        return;
    }
    case DatagramKind::Ignored:
    case DatagramKind::Malformed: return;
    }
}

void Station::PostLoggedContact(const LoggedContact& contact, ContactLogger logger) {
    // The same contact announced twice (type 5 and type 12, two programs, a restart) posts once.
    const QString key = ContactKey(contact);
    if (postedContacts_.contains(key)) {
        if (const QString id = IdOf(contact); !id.isEmpty()) postedIds_.insert(id, key);
        return;
    }
    // Posted as if the operator had typed it in the log fields and sent it to the log; the C/NC
    // question counts as answered. The input line and the log fields are not touched.
    const TypedContact typed = ContactAsTyped(contact);
    AutoConnect();
    const AppendedLine record = AppendAdifRecord(journal_.AdifLogFile(), ContactAdifValues(contact), state_);
    QString line = BuildLogLine(typed.text, typed.fields);
    if (state_.CNCCheck) line = WithCompleteMark(line);
    Post(Record::Message(RecordKind::Log, line), &record);
    RememberPosted(contact);
    ++taken_[static_cast<int>(logger)];
    emit NetworkContactsChanged();
}

}  // namespace vakto
