#include "composer/Composer.h"

#include "composer/AdifLog.h"

namespace vakto {

Composer::Composer(StationState& state, Poster& poster, ServerConnection& connection,
                   ConnectionIndicator& indicator)
    : state_(state), poster_(poster), connection_(connection), indicator_(indicator) {}

void Composer::Send(ComposerForm& form) {
    QString text = NormaliseInput(form.InputText());
    // An input of blanks only is ignored without a word; the input line keeps what it holds.
    if (text.isEmpty()) return;

    if (AsksCncQuestion(state_.InputTarget, state_.CNCCheck, text) && !form.ConfirmWithoutCnc()) return;

    // A failed connection is handled inside ConnectServer (it leaves Connected at 0); the record
    // is then posted offline and waits in the queue.
    if (state_.Connected == 0 && state_.AutoConnect == 1) {
        indicator_.ShowConnectionState(true);
        connection_.ConnectServer();
    }

    if (state_.InputTarget == 2) {
        if (state_.LogStyle == 1) {
            // The contact is in the ADIF log before its line is posted; when the log cannot be
            // written, the failure ends Send here and nothing is posted or cleared.
            const LogFields fields = form.LogFieldValues();
            AppendAdifRecord(text, fields, state_);
            text = BuildLogLine(text, fields);
        } else {
            text = UpperCaseLetters(text);
        }
    }

    // A journal failure also passes out before the input is cleared.
    poster_.PostMessage(state_.InputTarget, -1, text);
    form.ClearInput();
}

}  // namespace vakto
