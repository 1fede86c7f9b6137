// A stand-in for a product of the suite in the updater's tests.  It appends
// one line to the file named by ZIB_FAKE_PRODUCT_LOG: its version, then its
// arguments, separated by "|".  With the single argument "--stay" it then
// waits until it is ended.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef FAKE_VERSION
#define FAKE_VERSION "0.0.0.0"
#endif

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("ZIB_FAKE_PRODUCT_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(FAKE_VERSION, f);
            for (int i = 1; i < argc; ++i) {
                std::fputc('|', f);
                std::fputs(argv[i], f);
            }
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    if (argc == 2 && std::strcmp(argv[1], "--stay") == 0) {
        for (int i = 0; i < 600; ++i)  // ends by itself after a minute
            ::usleep(100000);
    }
    return 0;
}
