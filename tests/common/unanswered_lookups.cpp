/*
 * Holds name lookups under the test domain inside a replacement getaddrinfo, sharing one
 * process-wide State with UnansweredLookups. The constructor opens the hold and zeroes the
 * counters. Each lookup that arrives then counts itself in and waits on the condition variable
 * until the hold ends or the event timeout passes, and returns EAI_AGAIN. The destructor ends the
 * hold and waits until no lookup is still inside. Without a holder, names under the domain fail at
 * once.
 */
#include "tests/common/unanswered_lookups.h"

#include "tests/common/event_wait.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>

#include <dlfcn.h>
#include <netdb.h>

namespace {

constexpr std::string_view kDomain = ".unanswered.test";

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    int held = 0;      // lookups inside now
    int entered = 0;   // lookups held since the holder began
    int returned = 0;  // of those, the ones that returned
};

State& state()
{
    // A function-local static is initialised on first use, and that initialisation is thread-safe,
    // so a lookup thread and the test thread can both reach it first.
    static State s;
    return s;
}

bool isHeldName(const char* name)
{
    if (!name)
        return false;
    const std::string_view n(name);
    // Suffix match: "service.unanswered.test" is held, but "unanswered.test" is not, because its
    // 15 characters are shorter than the 16 of kDomain.
    return n.size() >= kDomain.size() && n.compare(n.size() - kDomain.size(), kDomain.size(), kDomain) == 0;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

// Replaces the C library's for this program (the executable's definition
// comes first); other names go to the C library's own.
extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (!isHeldName(name)) {
        // RTLD_NEXT finds the next definition after this one, the C library's, and the static
        // resolves it only once.
        static const auto real = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
        return real ? real(name, service, hints, result) : EAI_FAIL;
    }
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.holding)
        return EAI_NONAME;
    ++s.held;
    ++s.entered;
    s.changed.notify_all();
    // The bounded wait lets a forgotten lookup return by itself, and returned then counts it.
    s.changed.wait_for(lock, std::chrono::milliseconds(zib::test::kEventTimeoutMs), [&] { return !s.holding; });
    --s.held;
    ++s.returned;
    s.changed.notify_all();
    return EAI_AGAIN;
}

namespace zib::test {

UnansweredLookups::UnansweredLookups()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.holding = true;
    // Only lookups made since this holder began are counted by held() and returned().
    s.entered = 0;
    s.returned = 0;
}

UnansweredLookups::~UnansweredLookups()
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.holding = false;
    s.changed.notify_all();
    // Waits so that no lookup thread is still inside once the object is gone.
    s.changed.wait_for(lock, std::chrono::milliseconds(kEventTimeoutMs), [&] { return s.held == 0; });
}

bool UnansweredLookups::held() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.entered > 0;
}

bool UnansweredLookups::waitUntilHeld() const
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Gives the predicate's value, so a timeout with nothing entered yields false.
    return s.changed.wait_for(lock, std::chrono::milliseconds(kEventTimeoutMs), [&] { return s.entered > 0; });
}

int UnansweredLookups::returned() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.returned;
}

}  // namespace zib::test
