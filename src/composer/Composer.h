#pragma once

#include "common/StationState.h"
#include "composer/TextRules.h"
#include "journal/Poster.h"
#include "server/ConnectionIndicator.h"
#include "server/ServerConnection.h"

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
    Composer(StationState& state, Poster& poster, ServerConnection& connection, ConnectionIndicator& indicator);
    // Throws VaktoError (ADIF log or journal file); the input line then keeps its text.
    void Send(ComposerForm& form);

private:
    StationState& state_;
    Poster& poster_;
    ServerConnection& connection_;
    ConnectionIndicator& indicator_;
};

}  // namespace vakto
