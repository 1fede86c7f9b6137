// Name lookups that never return, as with a name server that never answers:
// this test program's getaddrinfo is replaced by one that, while an
// UnansweredLookups lives, holds every lookup of a name under
// ".unanswered.test" until it goes, and hands every other name to the C
// library's.  The HTTP client's own resolver thread (libcurl's) makes these
// lookups, so the client is tested as the programs use it.
#pragma once

namespace zib::test {

class UnansweredLookups {
public:
    // A host whose lookups are held.
    static constexpr const char* kHost = "service.unanswered.test";

    UnansweredLookups();
    // Lets the held lookups return (host not found) and waits until they
    // have.
    ~UnansweredLookups();
    UnansweredLookups(const UnansweredLookups&) = delete;
    UnansweredLookups& operator=(const UnansweredLookups&) = delete;

    // Whether a lookup has been held since this began.
    bool held() const;
    // Waits until a lookup is held; false when none came (the bound only
    // turns a hang into a failure).  It blocks the thread: a test that
    // needs its event loop meanwhile polls held() instead.
    bool waitUntilHeld() const;
    // How many held lookups have returned: none while this lives, unless
    // one was held longer than a test may wait (then it returns by itself,
    // so that a caller that waits for it fails instead of hanging).
    int returned() const;
};

}  // namespace zib::test
