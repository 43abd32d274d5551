#pragma once

#include "common/StationState.h"

#include <QDialog>
#include <QFont>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vakto {

// The station information dialog: call extensions, locator and the DX-pedition's dates.
// Created once and reused; it refills its fields from the station state each time it opens and
// stores them back only when OK passes its checks.
class InfoDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int FirstYear = 2011;
    static constexpr int LastYear = 2099;

    explicit InfoDialog(StationState& state, QWidget* parent = nullptr);

    // Fills the fields, centres the dialog on its parent and runs it modally.
    // Returns QDialog::Accepted or QDialog::Rejected.
    int ShowModal();

private:
    // Fills the fields from the station state (each time the dialog opens).
    void FillFields();
    // Checks and stores; true when everything was stored (the dialog then closes with OK).
    // A failed check shows its error box and leaves the dialog open with the entries.
    bool AcceptIfValid();

    // The left edge of the fields, and the least room between a label and what follows it.
    static constexpr int FieldColumn = 64;
    static constexpr int LabelGap = 2;
    void SetCallsignLabel();

    // The controls, named as in the form; the names are also their object names.
    QLabel* callsignHeaderLabel = nullptr;
    QLineEdit* leftExtensionEdit = nullptr;
    QLabel* leftSlashLabel = nullptr;
    QLabel* callsignLabel = nullptr;
    QLabel* rightSlashLabel = nullptr;
    QLineEdit* rightExtensionEdit = nullptr;
    QLabel* locatorLabel = nullptr;
    QLineEdit* locatorEdit = nullptr;
    QLabel* startDateLabel = nullptr;
    QSpinBox* startYearSpin = nullptr;
    QSpinBox* startMonthSpin = nullptr;
    QSpinBox* startDaySpin = nullptr;
    QLabel* endDateLabel = nullptr;
    QSpinBox* endYearSpin = nullptr;
    QSpinBox* endMonthSpin = nullptr;
    QSpinBox* endDaySpin = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    StationState& state_;
    QFont labelFont_;
};

}  // namespace vakto
