// Stands in for the GIB engine in tests. It checks its command line
// (-HFNESW[J|I] -Y comments -T seconds dealfile), copies the deal file it was
// given to FAKE_GIB_RECORD, prints its version and then the lines of the
// file FAKE_GIB_SCRIPT, and ends with the argument prompt. FAKE_GIB_EXIT
// makes it end with that code after writing "engine trouble" as error output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 6 || args[0].rfind("-HFNESW", 0) != 0 || args[0].size() > 8 || args[1] != "-Y"
        || args[3] != "-T" || args[4].find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "fake gib: bad command line\n");
        return 3;
    }
    std::ifstream deal(args[5], std::ios::binary);
    if (!deal) {
        std::fprintf(stderr, "fake gib: no deal file\n");
        return 4;
    }
    const std::string dealText((std::istreambuf_iterator<char>(deal)), std::istreambuf_iterator<char>());
    if (const char* record = std::getenv("FAKE_GIB_RECORD")) {
        std::ofstream out(record, std::ios::binary);
        out << args[0] << "|" << args[2] << "|" << args[4] << "\n" << dealText;
    }
    const char* version = std::getenv("FAKE_GIB_VERSION");
    std::printf("GIB version %s\n", version ? version : "6.2.0");
    if (const char* script = std::getenv("FAKE_GIB_SCRIPT")) {
        std::ifstream in(script, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // "~text": the text without a line end, a pause, then the rest.
            if (!line.empty() && line[0] == '~') {
                std::printf("%s", line.c_str() + 1);
                std::fflush(stdout);
                usleep(300000);
                continue;
            }
            std::printf("%s\n", line.c_str());
        }
    }
    std::fflush(stdout);
    if (const char* code = std::getenv("FAKE_GIB_EXIT")) {
        std::fprintf(stderr, "engine trouble\n");
        return std::atoi(code);
    }
    std::printf("Enter argument line: ");
    std::fflush(stdout);
    return 0;
}
