// A stand-in for the maker's launcher in the updater's tests.  It appends
// "start" to the file named by ZIB_FAKE_LAUNCHER_LOG, waits until it is
// asked to end (SIGTERM), appends "stop" and ends.  It ends by itself after
// a minute.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void onTerm(int) { stop = 1; }

void note(const char* what)
{
    if (const char* log = std::getenv("ZIB_FAKE_LAUNCHER_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", what);
            std::fclose(f);
        }
    }
}
}  // namespace

int main()
{
    struct sigaction sa {};
    sa.sa_handler = onTerm;
    sigaction(SIGTERM, &sa, nullptr);
    note("start");
    for (int i = 0; i < 600 && !stop; ++i)
        ::usleep(100000);
    note("stop");
    return 0;
}
