// The program: Quorvel's desktop program and, given switches, its batch
// converter. Nothing escapes: any failure ends the process with exit code 1.

#include "app/QuorvelApp.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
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
