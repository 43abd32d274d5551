#pragma once

#include "common/StationState.h"
#include "journal/Journal.h"
#include "journal/JournalView.h"
#include "server/ConnectionIndicator.h"
#include "server/FtpClient.h"

#include <QTimer>

#include <functional>

namespace vakto {

inline const QString RemoteInputDir = QStringLiteral("dxp/dovaze/input");
inline constexpr int FirstKeepAliveMs = 580000;
inline constexpr int SecondKeepAliveMs = 320100;

// Remote name of an upload: UploadBase + "_" + MsgCount with at least three digits + ".txt".
QString RemoteFileName(const QString& uploadBase, int msgCount);

// The one connection to the page server: log-in, upload of the queue, keep-alive and the silent
// turn to the disconnected state on every network failure. The queue file is removed only after
// the server confirmed the store.
//
// Network failures (FtpError) are caught per call and never looked at. A VaktoError from the
// journal files is not caught: it goes on to the window's error box. When the marking of the
// queued records fails right after a successful log-in, the connection is closed first
// (Connected 0, red) and nothing is uploaded; after a failed log-in or store the state is
// already down when the marking fails, and a failed store then starts no reconnect. A queue
// file that cannot be deleted after a confirmed store fails the upload like a failed store.
// A program that is closing (networkwait's stop request) fails its network waits at once and
// starts no reconnect.
class ServerConnection : public QueueUploader {
public:
    ServerConnection(StationState& state, const Journal& journal, FtpClient& ftp,
                     ConnectionIndicator& indicator, OutgoingStatus& status);
    virtual ~ServerConnection() = default;

    void ConnectServer(bool mayReconnect = true);
    void UploadQueue() override { UploadQueue(true); }
    void UploadQueue(bool mayReconnect);
    // The keep-alive timer's tick.
    void Timer_KeepAliveTimer();
    // The operator answered Yes to "Are you sure you want to disconnect?": close without a
    // command, red, Connected 0. The keep-alive timer runs on.
    void DisconnectByOperator();

    // Called after the server refused the password (the connection is already down).
    void SetLogInRefusedHandler(std::function<void()> handler) { logInRefused_ = std::move(handler); }

    // True while a network call runs (its wait lets the window system's events and queued
    // calls through).
    bool InCall() const { return inCall_ > 0; }

    // Not running at start, interval 580000 ms; its timeout calls Timer_KeepAliveTimer.
    QTimer& Timer_KeepAlive() { return timer_; }

protected:
    // Removes the queue file after a confirmed store; throws VaktoError when it cannot.
    virtual void RemoveQueueFile();

private:
    class NetworkBusyScope;
    void RestartKeepAlive();
    void Drop();

    StationState& state_;
    const Journal& journal_;
    FtpClient& ftp_;
    ConnectionIndicator& indicator_;
    OutgoingStatus& status_;
    QTimer timer_;
    std::function<void()> logInRefused_;
    // Network calls running now. While one runs (its wait may let window events through), the
    // operations above do nothing.
    int inCall_ = 0;
};

}  // namespace vakto
