#pragma once

// The link settings for a page server on this computer, shared by the link tests.
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"

#include <QString>

// 127.0.0.1 at the port, the account "vakto", uploads into the page's input folder, and the
// time-outs given (the program's own by default); active mode, no TLS.
inline vakto::FtpLinkSettings LocalLinkSettings(int port, vakto::FtpTimeouts timeouts = {}) {
    vakto::FtpLinkSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = QStringLiteral("vakto");
    settings.remoteDir = vakto::RemoteInputDir;
    settings.timeouts = timeouts;
    return settings;
}
