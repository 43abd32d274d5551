#include "app/PageServerDialog.h"

#include "link/CertificateProbe.h"
#include "settings/IdentityKeys.h"
#include "station/Station.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vakto {

namespace {

QLabel* WordsLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setVisible(false);
    return label;
}

void Say(QLabel* label, const QString& words) {
    label->setText(words);
    label->setVisible(!words.isEmpty());
}

}  // namespace

PageServerDialog::PageServerDialog(Station& station, QWidget* parent) : QDialog(parent), station_(station) {
    setObjectName(QStringLiteral("pageServerDialog"));
    setWindowTitle(QStringLiteral("Page server"));
    probe_ = new CertificateProbe(this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    hostEdit = new QLineEdit(this);
    hostEdit->setObjectName(QStringLiteral("hostEdit"));
    hostEdit->setPlaceholderText(HostOrDefault(QString()));
    hostEdit->setToolTip(QStringLiteral("The page server's host name or address; empty: %1").arg(HostOrDefault(QString())));
    form->addRow(QStringLiteral("&Host:"), hostEdit);
    portEdit = new QLineEdit(this);
    portEdit->setObjectName(QStringLiteral("portEdit"));
    portEdit->setPlaceholderText(QStringLiteral("21"));
    portEdit->setMaxLength(5);
    form->addRow(QStringLiteral("&Port:"), portEdit);

    // The switches, one row each; a new one is a row here.
    struct Row {
        bool ServerValues::*member;
        const char* name;
        const char* caption;
        const char* hint;
        QCheckBox* PageServerDialog::*field;
    };
    const Row rows[] = {
        {&ServerValues::passive, "passiveCheck", "P&assive data connections",
         "Needed behind NAT (a mobile, satellite or shared link): the station connects to the server for each upload",
         &PageServerDialog::passiveCheck},
        {&ServerValues::tls, "tlsCheck", "&TLS (explicit FTP over TLS)",
         "The password and the uploads go encrypted; never falls back to clear text", &PageServerDialog::tlsCheck},
        {&ServerValues::tlsData, "tlsDataCheck", "Encrypt the posts' &data connections too",
         "Off on a metered link (TLSData=0): the password and the commands stay encrypted, and each post "
         "costs fewer bytes, but its text, published on the page anyway, can be read and changed on the way",
         &PageServerDialog::tlsDataCheck},
    };
    for (const Row& row : rows) {
        auto* box = new QCheckBox(QString::fromUtf8(row.caption), this);
        box->setObjectName(QString::fromLatin1(row.name));
        box->setToolTip(QString::fromUtf8(row.hint));
        form->addRow(QString(), box);
        switches_.push_back({row.member, box});
        if (row.field != nullptr) this->*row.field = box;
    }

    fingerprintEdit = new QLineEdit(this);
    fingerprintEdit->setObjectName(QStringLiteral("fingerprintEdit"));
    fingerprintEdit->setPlaceholderText(QStringLiteral("empty: the system's certificate store decides"));
    fingerprintEdit->setToolTip(
        QStringLiteral("The SHA-256 fingerprint of the one certificate accepted (64 hex digits, colons allowed)"));
    form->addRow(QStringLiteral("&Fingerprint:"), fingerprintEdit);
    fetchButton = new QPushButton(QStringLiteral("F&etch the certificate"), this);
    fetchButton->setObjectName(QStringLiteral("fetchButton"));
    fetchButton->setToolTip(QStringLiteral("Asks the server for its certificate and shows its fingerprint"));
    pinButton = new QPushButton(QStringLiteral("P&in it"), this);
    pinButton->setObjectName(QStringLiteral("pinButton"));
    pinButton->setToolTip(QStringLiteral("Accept this certificate: its fingerprint goes into the field"));
    pinButton->setVisible(false);
    auto* fetchRow = new QHBoxLayout;
    fetchRow->addWidget(fetchButton);
    fetchRow->addWidget(pinButton);
    fetchRow->addStretch(1);
    form->addRow(QString(), fetchRow);
    fetchedLabel = WordsLabel(this, "fetchedLabel");
    form->addRow(QString(), fetchedLabel);

    testButton = new QPushButton(QStringLiteral("Te&st"), this);
    testButton->setObjectName(QStringLiteral("testButton"));
    testButton->setToolTip(QStringLiteral("Logs in once with these values and the password in use, and out again"));
    form->addRow(QString(), testButton);
    testResultLabel = WordsLabel(this, "testResultLabel");
    form->addRow(QString(), testResultLabel);
    problemsLabel = WordsLabel(this, "problemsLabel");
    layout->addWidget(problemsLabel);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const QStringList problems = ServerValuesProblems(Values());
        Say(problemsLabel, problems.join(QLatin1Char('\n')));
        if (problems.isEmpty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tlsCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(fetchButton, &QPushButton::clicked, this, [this] { FetchCertificate(); });
    connect(pinButton, &QPushButton::clicked, this, [this] {
        fingerprintEdit->setText(fetched_);
        Say(fetchedLabel, QStringLiteral("Pinned: only this certificate is accepted from now on."));
        pinButton->setVisible(false);
    });
    connect(testButton, &QPushButton::clicked, this, [this] { Test(); });
    connect(probe_, &CertificateProbe::Fetched, this, [this](const QString& fingerprint, const QString& why) {
        fetched_ = fingerprint;
        Say(fetchedLabel, fingerprint.isEmpty() ? why
                                                : QStringLiteral("The server's certificate has the SHA-256 fingerprint\n%1")
                                                      .arg(fingerprint));
        pinButton->setVisible(!fingerprint.isEmpty());
        UpdateEnabled();
    });
    connect(&station_, &Station::ServerTested, this, [this](bool, const QString& words) {
        Say(testResultLabel, words);
        UpdateEnabled();
    });

    SetValues(station_.CurrentServerValues());
    UpdateEnabled();
}

PageServerDialog::~PageServerDialog() = default;

ServerValues PageServerDialog::Values() const {
    ServerValues values;
    values.host = hostEdit->text().trimmed();
    values.port = portEdit->text().trimmed();
    for (const Switch& s : switches_) values.*s.member = s.box->isChecked();
    values.fingerprint = fingerprintEdit->text().trimmed();
    return values;
}

void PageServerDialog::SetValues(const ServerValues& values) {
    hostEdit->setText(values.host);
    portEdit->setText(values.port);
    for (const Switch& s : switches_) s.box->setChecked(values.*s.member);
    fingerprintEdit->setText(values.fingerprint);
}

void PageServerDialog::UpdateEnabled() {
    const bool tls = tlsCheck->isChecked();
    fingerprintEdit->setEnabled(tls);
    tlsDataCheck->setEnabled(tls);
    fetchButton->setEnabled(tls && !probe_->Running());
    testButton->setEnabled(!station_.TestingLogIn());
}

void PageServerDialog::FetchCertificate() {
    const ServerValues values = Values();
    const QStringList problems = ServerValuesProblems(values);
    if (!problems.isEmpty()) return Say(fetchedLabel, problems.join(QLatin1Char('\n')));
    Say(fetchedLabel, QStringLiteral("Fetching the certificate..."));
    pinButton->setVisible(false);
    probe_->Fetch(HostOrDefault(values.host), ParsePort(values.port).value_or(21));
    UpdateEnabled();
}

void PageServerDialog::Test() {
    const ServerValues values = Values();
    const QStringList problems = ServerValuesProblems(values);
    if (!problems.isEmpty()) return Say(testResultLabel, problems.join(QLatin1Char('\n')));
    Say(testResultLabel, QStringLiteral("Logging in to %1...").arg(HostOrDefault(values.host)));
    station_.TestLogIn(values);
    UpdateEnabled();
}

}  // namespace vakto
