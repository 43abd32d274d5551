#pragma once

// Runs a part of a test as a user without privileges, so that a file without read permission is
// unreadable there even when the tests run as the super-user (as CI does): a child process drops
// to the user "nobody" (65534) and runs the part; its failures are printed by the child and fail
// the test. Not the super-user: the part runs in this process, which has no privileges to drop.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#ifdef _WIN32
// Windows has neither the POSIX permissions these parts test nor a user to drop to.
namespace vakto::unprivileged {
inline void HandOver(const QStringList&) {}
inline void Run(const std::function<void()>&) { GTEST_SKIP() << "Windows has no POSIX user to drop to"; }
}  // namespace vakto::unprivileged
#else
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vakto::unprivileged {

inline constexpr uid_t Nobody = 65534;

// Gives the paths (files or folders) to the user the part runs as, so that it can work in them.
inline void HandOver(const QStringList& paths) {
    if (::geteuid() != 0) return;
    for (const QString& p : paths) {
        const QByteArray native = QFile::encodeName(p);
        ASSERT_EQ(::lchown(native.constData(), Nobody, Nobody), 0) << native.constData() << ": " << std::strerror(errno);
    }
}

// Runs part as a user without privileges. Skips the test, saying why, only when no process can
// drop to such a user here.
inline void Run(const std::function<void()>& part) {
    if (::geteuid() != 0) {
        part();
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        ::close(report[0]);
        // 0: the part ran and passed, 1: it failed, 2: the user could not be taken.
        char outcome = 2;
        if (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 && ::geteuid() == Nobody &&
            ::setuid(0) != 0) {
            part();
            outcome = ::testing::Test::HasFailure() ? 1 : 0;
        } else {
            std::fprintf(stderr, "cannot drop to user %u: %s\n", static_cast<unsigned>(Nobody), std::strerror(errno));
        }
        std::fflush(stdout);
        std::fflush(stderr);
        [[maybe_unused]] const ssize_t n = ::write(report[1], &outcome, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char outcome = 3;
    const ssize_t got = ::read(report[0], &outcome, 1);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && got == 1) << "the unprivileged part ended without a word";
    if (outcome == 2) GTEST_SKIP() << "no process can drop to an unprivileged user here";
    EXPECT_EQ(outcome, 0) << "the part run as user " << Nobody << " failed (its failures are printed above)";
}

}  // namespace vakto::unprivileged
#endif
