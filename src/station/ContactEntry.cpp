#include "station/ContactEntry.h"

#include "adif/AdifModes.h"
#include "adif/Bands.h"
#include "common/UtcStamp.h"

namespace vakto {
namespace {

QString Hhmm(const QTime& time) { return time.isValid() ? time.toString(QStringLiteral("HHmm")) : QString(); }

}  // namespace

TypedContact ContactAsTyped(const LoggedContact& contact) {
    TypedContact typed;
    typed.text = NormaliseInput(contact.date.toString(QStringLiteral("MMdd")));
    LogFields& f = typed.fields;
    f.utcStart = Hhmm(contact.timeOn);
    f.utcStop = Hhmm(contact.timeOff);
    f.callsign = UpperCaseLetters(contact.call);
    f.sentReport = contact.sentReport;
    f.receivedReport = contact.receivedReport;
    f.mode = contact.submode.isEmpty() ? contact.mode : contact.submode;
    f.bandIndex = BandListIndex(contact.band);
    f.band = f.bandIndex >= 0 ? BandListItems().at(f.bandIndex) : contact.band;
    f.locator = UpperCaseLetters(contact.locator);
    f.qsoInfo = contact.comment;
    return typed;
}

AdifValues ContactAdifValues(const LoggedContact& contact) {
    const TypedContact typed = ContactAsTyped(contact);
    AdifValues v;
    v.band = contact.band;
    v.qsoDate = contact.date.toString(QStringLiteral("yyyyMMdd"));
    v.timeOn = typed.fields.utcStart;
    v.timeOff = typed.fields.utcStop;
    v.call = typed.fields.callsign;
    v.sentReport = contact.sentReport;
    v.receivedReport = contact.receivedReport;
    const AdifMode adifMode = AdifModeOf(contact.mode, contact.submode);
    v.mode = adifMode.mode;
    v.gridsquare = typed.fields.locator;
    v.info = contact.comment;
    v.freq = AdifMegahertz(contact.frequencyHz);
    v.submode = adifMode.submode;
    v.stationCall = contact.stationCall;
    v.myGridsquare = contact.stationGrid;
    if (contact.dateOff.isValid() && contact.date.isValid() && contact.dateOff != contact.date)
        v.qsoDateOff = contact.dateOff.toString(QStringLiteral("yyyyMMdd"));
    v.operatorCall = contact.operatorCall;
    v.name = contact.name;
    v.txPower = contact.txPower;
    v.propagationMode = contact.propagationMode;
    v.loggerId = contact.loggerId;
    return v;
}

QString ContactKey(const LoggedContact& contact) {
    return UpperCaseLetters(contact.call) + u'|' + contact.date.toString(QStringLiteral("yyyyMMdd")) +
           u'|' + Hhmm(contact.timeOn) + u'|' + contact.band;
}

QString WithCompleteMark(const QString& line) {
    return line.endsWith(u' ') ? line + u'C' : line + QStringLiteral(" C");
}

ContactIdentity IdentityOfLoggedContact(const LoggedContact& contact, const QString& oldCall) {
    ContactIdentity identity;
    identity.loggerId = contact.loggerId;
    identity.call = oldCall.isEmpty() ? contact.call : oldCall;
    identity.date = contact.date.toString(QStringLiteral("yyyyMMdd"));
    identity.timeOn = contact.timeOn.isValid() ? contact.timeOn.toString(QStringLiteral("HHmm")) : QString();
    identity.band = contact.band;
    return identity;
}

AdifValues AdifValuesOfFields(const QString& year, const QString& text, const LogFields& fields) {
    AdifValues v;
    v.band = AdifBandName(fields.bandIndex);
    v.qsoDate = year + text;
    v.timeOn = fields.utcStart;
    v.timeOff = fields.utcStop;
    v.call = fields.callsign;
    v.sentReport = fields.sentReport;
    v.receivedReport = fields.receivedReport;
    v.mode = fields.mode;
    // An item of the mode list that ADIF 3 names as a variant of a family (FT4, Q65) goes into
    // the record as MODE MFSK with the item as SUBMODE; the published line keeps the item. A
    // typed mode is written as it stands.
    if (ModeListItems().contains(fields.mode) && !AdifModeFamily(fields.mode).isEmpty()) {
        const AdifMode split = AdifModeOf(fields.mode);
        v.mode = split.mode;
        v.submode = split.submode;
    }
    v.gridsquare = fields.locator;
    v.info = fields.qsoInfo;
    return v;
}

QString AdifRecordLine(const QString& year, const QString& text, const LogFields& fields,
                       const StationState& state) {
    return AdifRecordLine(AdifValuesOfFields(year, text, fields), state);
}

AppendedLine AppendAdifRecord(const QString& logPath, const QString& text, const LogFields& fields,
                              const StationState& state) {
    return AppendAdifRecord(logPath, AdifValuesOfFields(UtcStamp(UtcForm::Year), text, fields), state);
}

}  // namespace vakto
