// The program: Quorvel's desktop program and, given switches, its batch
// converter. Nothing escapes: any failure ends the process with exit code 1.

#include "app/QuorvelApp.h"
#include "engines/DdsBackend.h"

#include <cstdio>
#include <exception>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds (the test build runs the program end to end): fontconfig
// 2.14.1 loses a buffer while it parses its configuration files, and libdbus
// keeps a message buffer of the session bus's connection that a process
// ended from inside its main loop (its display gone) never closes, both in
// frames without frame pointers that only the library's name can match.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv)
{
    // The program solves with libdds (tests of the application run without a
    // solver or with a fake one).
    const ScopedDdsBackend solver(&LibDdsBackend::Instance());
    try {
        return RunQuorvel(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("Quorvel: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorvel: %s\n", e.what());
    } catch (...) {
        std::fputs("Quorvel: unexpected failure\n", stderr);
    }
    return 1;
}
