#pragma once

#include "common/StationState.h"
#include "composer/AdifLog.h"
#include "composer/ContactDatagram.h"
#include "composer/TextRules.h"
#include "journal/Journal.h"
#include "journal/Poster.h"
#include "server/ConnectionIndicator.h"
#include "server/ServerConnection.h"

#include <QSet>

namespace vakto {

// What Send needs of the window's input area.
class ComposerForm {
public:
    virtual ~ComposerForm() = default;
    virtual QString InputText() const = 0;
    virtual LogFields LogFieldValues() const = 0;
    // Shows the C/NC question (warning, Yes and Cancel, Yes the default); true on Yes.
    virtual bool ConfirmWithoutCnc() = 0;
    // The Clear button: empties the input line (and the log fields while the log is the target).
    virtual void ClearInput() = 0;
};

// Send: normalise, ask, auto-connect, turn log text into its final form, post, clear.
class Composer {
public:
    Composer(StationState& state, const Journal& journal, Poster& poster, ServerConnection& connection,
             ConnectionIndicator& indicator);
    // Throws VaktoError (ADIF log or journal file); the input line then keeps its text.
    void Send(ComposerForm& form);
    // A contact logged by another program, posted as if the operator had typed it in the
    // log-fields style and sent it to the log: the same ADIF record, line, auto-connect step and
    // upload; the C/NC question counts as answered. The input line and the log fields are not
    // touched. A contact already posted in this run (same call, date, start time and band) is
    // not posted again: false. Throws VaktoError like Send; the contact then counts as not posted.
    bool PostContact(const LoggedContact& contact);

private:
    void AutoConnectStep();
    // The ADIF record, then the line built from the fields.
    QString LogFieldsEntry(const QString& text, const LogFields& fields, const AdifValues& record);

    StationState& state_;
    const Journal& journal_;
    Poster& poster_;
    ServerConnection& connection_;
    ConnectionIndicator& indicator_;
    QSet<QString> postedContacts_;
};

}  // namespace vakto
