// The parts of the platform layer that every system shares: the stop request, the look-up of a
// host's IPv4 addresses, which Winsock and the C library answer through the same getaddrinfo, and
// the kept answer about visual styles.
#include "platform/Platform.h"

#include "platform/PlatformSystem.h"

#include <atomic>
#include <mutex>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace vakto::platform {

namespace {

// Set from a signal handler (a console handler's thread on Windows) and read by the link's
// thread: a lock-free atomic is safe for both.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The last answer about visual styles (read by every layout pass), and who gives it.
enum class StylesAnswer : int { Unknown, Yes, No };
std::atomic<StylesAnswer> stylesAnswer{StylesAnswer::Unknown};
std::mutex stylesQuestionLock;
std::function<bool()> stylesQuestion;  // empty: the desktop's

}  // namespace

void RequestStop() noexcept { stopRequested.store(true); }
bool StopRequested() noexcept { return stopRequested.load(); }
void ClearStop() noexcept { stopRequested.store(false); }

std::vector<std::uint32_t> LookUpIPv4(const QByteArray& asciiName) {
    std::vector<std::uint32_t> addresses;
    if (!StartSockets()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(asciiName.constData(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo* p = found; p != nullptr; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addr == nullptr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        addresses.push_back(ntohl(in->sin_addr.s_addr));
    }
    ::freeaddrinfo(found);
    return addresses;
}

bool VisualStylesActive() {
    const StylesAnswer known = stylesAnswer.load(std::memory_order_relaxed);
    if (known != StylesAnswer::Unknown) return known == StylesAnswer::Yes;
    return RefreshVisualStyles();
}

bool RefreshVisualStyles() {
    std::function<bool()> question;
    {
        const std::lock_guard guard(stylesQuestionLock);
        question = stylesQuestion;
    }
    const bool active = question ? question() : AskVisualStyles();
    stylesAnswer.store(active ? StylesAnswer::Yes : StylesAnswer::No, std::memory_order_relaxed);
    return active;
}

void SetVisualStylesQuestionForTesting(std::function<bool()> question) {
    {
        const std::lock_guard guard(stylesQuestionLock);
        stylesQuestion = std::move(question);
    }
    stylesAnswer.store(StylesAnswer::Unknown);
}

}  // namespace vakto::platform
