#pragma once

#include "common/StationState.h"
#include "station/TextRules.h"

#include <QObject>
#include <QString>

class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vakto {

struct BottomStrip;

// The main window's input area: the target choice, the input line with its prompt, the log
// fields (the Mode and Band lists among them), Send, Clear and Now, and the key filter that keeps
// each field to the characters it takes. Its controls lie on the window's client area, in the rows
// of the bottom strip that they share with the outgoing status and the connection indicator; the
// area places them. What the station does with a line is the window's: the area says when Send
// was pressed and which target was chosen, and the window reads the input from it.
class InputArea : public QObject {
    Q_OBJECT

public:
    // Builds the controls on client; state gives the log style and the target that the keys,
    // Clear and Now follow.
    InputArea(const StationState& state, QWidget* client);

    // The input as Send reads it.
    QString InputText() const;
    LogFields LogFieldValues() const;
    // Empties the input line and, for the log, every log field; the input line takes the focus.
    void ClearInput();
    void FocusInput();

    void SetInputColour(const QColor& colour);
    // Any value other than the free input shows the log fields and shrinks the input line to
    // four digits.
    void ShowLogFields(LogStyle logStyle);
    // The input line in the target's colour, with the log fields of the log style when the log
    // is the target; the input line takes the focus.
    void ShowTarget(InputTarget target, LogStyle logStyle);
    bool LogChosen() const;

    // The selected item of the Mode and Band lists, or -1 when the shown text is none of theirs.
    int ModeIndex() const;
    void SetModeIndex(int index);
    int BandIndex() const;
    void SetBandIndex(int index);

    // Puts the controls on the rows of the strip.
    void PlaceRows(const BottomStrip& strip);
    // Presses Send when it is enabled; false when it is not.
    bool PressSend();
    // The last of the area's controls in the tab order (the window's own come after it).
    QWidget* LastInTabOrder() const;

signals:
    void SendClicked();
    // The target changed (a click on the chosen target does nothing).
    void TargetChosen(InputTarget target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectControls();
    // Runs a handler of the area inside the window's exception boundary.
    template <class F>
    void Handle(F&& body);
    void ApplyInputLimit();
    void SetInputText(const QString& text);
    // Replaces the field's text as one step that Ctrl+Z undoes.
    static void ReplaceText(QLineEdit* edit, const QString& text);

    void NowClicked();
    void InputDoubleClicked();
    void UtcStartDoubleClicked();
    void UtcStopDoubleClicked();

    const StationState& state_;
    QWidget* client_;
    QRadioButton* blogRadio_ = nullptr;
    QRadioButton* logRadio_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* nowButton_ = nullptr;
    QComboBox* modeList_ = nullptr;
    QComboBox* bandList_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QLineEdit* inputEdit_ = nullptr;
    QLineEdit* utcStartEdit_ = nullptr;
    QLineEdit* utcStopEdit_ = nullptr;
    QLineEdit* callsignEdit_ = nullptr;
    QLineEdit* sentReportEdit_ = nullptr;
    QLineEdit* receivedReportEdit_ = nullptr;
    QLineEdit* locatorEdit_ = nullptr;
    QLineEdit* qsoInfoEdit_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    // The input line's own length limit (255 as built, 4 or none once ShowLogFields ran). The
    // edit's limit is raised to the length of a longer text so that a limit never cuts a text.
    int inputLimit_ = 255;
};

}  // namespace vakto
