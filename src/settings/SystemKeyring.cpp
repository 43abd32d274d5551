// The system keyring through qtkeychain. Its jobs report on the event loop; each call runs a
// local event loop until its job finished or the wait ran out.
#include "settings/PasswordStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace vakto {

QString KeyringEntry(const QString& account, const QString& host) {
    return account + QLatin1Char('@') + host;
}

namespace {

class SystemKeyring : public PasswordStore {
public:
    explicit SystemKeyring(int waitMs) : waitMs_(waitMs) {}

    KeptPassword Read(const QString& account, const QString& host) override {
        auto* job = new QKeychain::ReadPasswordJob(KeyringService);
        job->setKey(KeyringEntry(account, host));
        KeptPassword result;
        const Outcome outcome = Run(job, [&] { result.password = job->textData(); });
        if (outcome.finished && outcome.error == QKeychain::NoError) {
            result.status = KeptPassword::Status::Found;
        } else if (outcome.finished && outcome.error == QKeychain::EntryNotFound) {
            result.status = KeptPassword::Status::NotFound;
        } else {
            result.status = KeptPassword::Status::Unavailable;
            result.problem = outcome.problem;
        }
        return result;
    }

    bool Write(const QString& account, const QString& host, const QString& password,
               QString* problem) override {
        auto* job = new QKeychain::WritePasswordJob(KeyringService);
        job->setKey(KeyringEntry(account, host));
        job->setTextData(password);
        return Succeeded(Run(job, [] {}), problem);
    }

    bool Remove(const QString& account, const QString& host, QString* problem) override {
        auto* job = new QKeychain::DeletePasswordJob(KeyringService);
        job->setKey(KeyringEntry(account, host));
        const Outcome outcome = Run(job, [] {});
        if (outcome.finished && outcome.error == QKeychain::EntryNotFound) return true;
        return Succeeded(outcome, problem);
    }

private:
    struct Outcome {
        bool finished = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString problem;
    };

    static bool Succeeded(const Outcome& outcome, QString* problem) {
        if (outcome.finished && outcome.error == QKeychain::NoError) return true;
        if (problem != nullptr) *problem = outcome.problem;
        return false;
    }

    // Starts the job and waits for it. The job deletes itself when it finished, also after the
    // wait ran out; onSuccess copies its result while it still exists.
    template <class F>
    Outcome Run(QKeychain::Job* job, F onSuccess) {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);  // never a plain-text file
        Outcome outcome;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
            outcome.finished = true;
            outcome.error = done->error();
            if (outcome.error == QKeychain::NoError)
                onSuccess();
            else
                outcome.problem = done->errorString();
            loop.quit();
        });
        timer.start(waitMs_);
        job->start();
        if (!outcome.finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!outcome.finished)
            outcome.problem = QStringLiteral("the system keyring did not answer within %1 s")
                                  .arg(waitMs_ / 1000.0);
        if (outcome.problem.isEmpty() && outcome.error != QKeychain::NoError)
            outcome.problem = QStringLiteral("the system keyring failed");
        return outcome;
    }

    int waitMs_;
};

}  // namespace

std::unique_ptr<PasswordStore> MakeSystemKeyring(int waitMs) {
    return std::make_unique<SystemKeyring>(waitMs);
}

}  // namespace vakto
