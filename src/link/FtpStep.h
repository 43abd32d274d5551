#pragma once

#include "link/FtpClient.h"

namespace vakto {

// The step an FTP operation runs now ("connect", "PASS", "STOR", "data connection", ...) and
// the last reply code it got: every failure of the client names both in its trace, never a
// reply's text or an argument.
class FtpStep {
public:
    void Begin(const char* name) {
        name_ = name;
        replyCode_ = 0;
    }
    void SetReplyCode(int code) { replyCode_ = code; }
    const char* Name() const { return name_; }

    // Fails the running step: kind says what the words mean for the operator, waitedMs is the
    // wait that ran out.
    [[noreturn]] void Fail(const char* what, FtpFailureKind kind = FtpFailureKind::Other, int waitedMs = 0) const;

private:
    const char* name_ = "";
    int replyCode_ = 0;
};

}  // namespace vakto
