#include "composer/Composer.h"

#include "common/UtcStamp.h"
#include "composer/AdifLog.h"
#include "composer/ContactEntry.h"
#include "journal/MessageRecord.h"

namespace vakto {

Composer::Composer(StationState& state, const Journal& journal, Poster& poster,
                   ServerConnection& connection, ConnectionIndicator& indicator)
    : state_(state), journal_(journal), poster_(poster), connection_(connection), indicator_(indicator) {}

void Composer::Send(ComposerForm& form) {
    QString text = NormaliseInput(form.InputText());
    // An input of blanks only is ignored without a word; the input line keeps what it holds.
    if (text.isEmpty()) return;

    if (AsksCncQuestion(state_.InputTarget, state_.CNCCheck, text) && !form.ConfirmWithoutCnc()) return;

    AutoConnectStep();

    if (state_.InputTarget == InputTarget::Log) {
        if (state_.LogStyle == LogStyle::Fields) {
            const LogFields fields = form.LogFieldValues();
            text = LogFieldsEntry(text, fields, AdifValuesOfFields(UtcStamp(UtcForm::Year), text, fields));
        } else {
            text = UpperCaseLetters(text);
        }
    }

    // A journal failure also passes out before the input is cleared.
    poster_.PostMessage(state_.InputTarget, -1, text);
    form.ClearInput();
}

bool Composer::PostContact(const LoggedContact& contact) {
    const QString key = ContactKey(contact);
    if (postedContacts_.contains(key)) return false;
    const TypedContact typed = ContactAsTyped(contact);
    AutoConnectStep();
    QString line = LogFieldsEntry(typed.text, typed.fields, ContactAdifValues(contact));
    if (state_.CNCCheck) line = WithCompleteMark(line);
    poster_.PostMessage(KindLog, -1, line);
    postedContacts_.insert(key);
    return true;
}

void Composer::AutoConnectStep() {
    // A failed connection is handled inside ConnectServer (it leaves Connected at 0); the record
    // is then posted offline and waits in the queue.
    if (state_.Connected == Connected::No && state_.AutoConnect == AutoConnect::On) {
        indicator_.ShowConnectionState(true);
        connection_.ConnectServer();
    }
}

QString Composer::LogFieldsEntry(const QString& text, const LogFields& fields, const AdifValues& record) {
    // The contact is in the ADIF log before its line is posted; when the log cannot be written,
    // the failure ends here and nothing is posted or cleared.
    AppendAdifRecord(journal_.AdifLogFile(), record, state_);
    return BuildLogLine(text, fields);
}

}  // namespace vakto
