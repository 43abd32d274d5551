#pragma once

#include "link/PageServerLink.h"

#include <QDateTime>
#include <QString>

// The words of the connection's and the outgoing queue's hints (the tooltips and the texts a
// screen reader reads). They name what happened and when, in UTC; never a reply's text, a
// command's argument or the password.
namespace vakto {

// A time as the hints give it: "12:34 UTC".
QString HintTime(const QDateTime& utc);

// One line on why the link is down after a failure, for example "No answer from
// ftp.example.org within 8 s at 12:34 UTC". host is the page server's host.
QString FailureHint(const LinkFailure& failure, const QString& host, const QDateTime& at);

// The connection button's hint: the state (and after a failure the step, the reason and the
// time), the next log-in by itself when one is planned, and what a click does.
QString ConnectionHint(const LinkStatus& status, const QString& host);

// The outgoing status's hint: how many records wait (waiting < 0: the queue file could not be
// read), and when the server last confirmed an upload in this run (invalid: none yet).
QString OutgoingHint(bool pending, qsizetype waiting, const QDateTime& lastUpload);

}  // namespace vakto
