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
class TForm_Info : public QDialog {
    Q_OBJECT

public:
    static constexpr int FirstYear = 2011;
    static constexpr int LastYear = 2099;

    explicit TForm_Info(StationState& state, QWidget* parent = nullptr);

    // Fills the fields, centres the dialog on its parent and runs it modally.
    // Returns QDialog::Accepted or QDialog::Rejected.
    int ShowInfoModal();

private:
    // Fills the fields from the station state (each time the dialog opens).
    void FormActivate();
    // Checks and stores; true when everything was stored (the dialog then closes with OK).
    // A failed check shows its error box and leaves the dialog open with the entries.
    bool Button_OKClick();

    // The left edge of the fields, and the least room between a label and what follows it.
    static constexpr int FieldColumn = 64;
    static constexpr int LabelGap = 2;
    void SetCallsignLabel();

    // The controls, named as in the form; the names are also their object names.
    QLabel* Label_CallsignHeader = nullptr;
    QLineEdit* Edit_LE = nullptr;
    QLabel* Label_LEShash = nullptr;
    QLabel* Label_Callsign = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit_RE = nullptr;
    QLabel* Label_locator = nullptr;
    QLineEdit* Edit_Locator = nullptr;
    QLabel* Label_StartDate = nullptr;
    QSpinBox* SpinEdit_StartY = nullptr;
    QSpinBox* SpinEdit_StartM = nullptr;
    QSpinBox* SpinEdit_StartD = nullptr;
    QLabel* Label5 = nullptr;
    QSpinBox* SpinEdit_EndY = nullptr;
    QSpinBox* SpinEdit_EndM = nullptr;
    QSpinBox* SpinEdit_EndD = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;

    StationState& state_;
    QFont labelFont_;
};

}  // namespace vakto
