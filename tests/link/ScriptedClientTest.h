#pragma once

// The FTP client against one scripted server, logging in as "vakto" with short waits.
#include "ScriptedFtpServer.h"
#include "TempDir.h"
#include "link/FtpClient.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ScriptedClientTest : public InTempDir {
protected:
    explicit ScriptedClientTest(vakto::FtpTimeouts timeouts) : timeouts_(timeouts) {}

    void StartServer(ScriptedFtpServer::Handler handler = {}, std::string greeting = {}) {
        server = std::make_unique<ScriptedFtpServer>(std::move(handler));
        if (!greeting.empty()) server->greeting = greeting;
        ASSERT_TRUE(server->Start());
        client = std::make_unique<vakto::FtpClient>(timeouts_);
        client->SetHost("127.0.0.1");
        client->SetPort(server->Port());
        client->SetUser("vakto");
        client->SetPassword("pw");
    }
    // Runs the call; returns the failure text ("" when it returned normally) and, when asked,
    // its duration.
    template <typename F>
    std::string FailureOf(F&& call, qint64* elapsedMs = nullptr) {
        QElapsedTimer t;
        t.start();
        std::string failure;
        try {
            call();
        } catch (const vakto::FtpError& e) {
            failure = e.what()[0] ? e.what() : "(empty)";
        }
        if (elapsedMs) *elapsedMs = t.elapsed();
        return failure;
    }

    std::unique_ptr<ScriptedFtpServer> server;
    std::unique_ptr<vakto::FtpClient> client;

private:
    vakto::FtpTimeouts timeouts_;
};
