/*
 * Ends a failed step: one debug line goes to the trace, then an FtpError carries step, reply code
 * and wait to its catcher.
 */
#include "link/FtpStep.h"

#include "link/LinkLog.h"

namespace vakto {

void FtpStep::Fail(const char* what, FtpFailureKind kind, int waitedMs) const {
    if (replyCode_ != 0)
        qCDebug(lcLink, "FTP %s failed: %s (reply code %d)", name_, what, replyCode_);
    else
        qCDebug(lcLink, "FTP %s failed: %s", name_, what);
    throw FtpError(std::string("FTP: ") + name_ + ": " + what, kind, name_, replyCode_, waitedMs);
}

}  // namespace vakto
