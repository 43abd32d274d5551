#pragma once

#include "settings/ServerSettings.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vakto {

class CertificateProbe;
class Station;

// Setup, "Page server…": the host, the port, passive data connections, TLS and the pinned
// certificate's fingerprint. For TLS it fetches the server's certificate and shows its SHA-256
// fingerprint, which the operator may pin; "Test" logs in once and says what happened in the
// link's words. OK takes only values the settings' check accepts; the caller writes them. The
// rules are the station's and the settings'; the dialog only shows them.
class PageServerDialog : public QDialog {
    Q_OBJECT

public:
    PageServerDialog(Station& station, QWidget* parent = nullptr);
    ~PageServerDialog() override;

    ServerValues Values() const;

private:
    void SetValues(const ServerValues& values);
    void FetchCertificate();
    void Test();
    void UpdateEnabled();

    Station& station_;
    CertificateProbe* probe_ = nullptr;
    // The switches: one row each (ServerSwitchKeys gives their keys).
    struct Switch {
        bool ServerValues::*member;
        QCheckBox* box;
    };
    std::vector<Switch> switches_;

    // The controls; the names are also their object names.
    QLineEdit* hostEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QCheckBox* passiveCheck = nullptr;
    QCheckBox* tlsCheck = nullptr;
    QCheckBox* tlsDataCheck = nullptr;
    QLineEdit* fingerprintEdit = nullptr;
    QPushButton* fetchButton = nullptr;
    QLabel* fetchedLabel = nullptr;       // the fetched fingerprint, or why there is none
    QPushButton* pinButton = nullptr;     // takes the fetched fingerprint into the field
    QPushButton* testButton = nullptr;
    QLabel* testResultLabel = nullptr;
    QLabel* problemsLabel = nullptr;      // why OK did not close the dialog
    QDialogButtonBox* buttons = nullptr;
    QString fetched_;
};

}  // namespace vakto
