// Stands in for the GIB engine in tests. It checks its command line
// (-HFNESW[J|I] -Y comments -T seconds dealfile), copies the deal file it was
// given to FAKE_GIB_RECORD, prints its version and then the lines of the
// file FAKE_GIB_SCRIPT, and ends with the argument prompt. FAKE_GIB_EXIT
// makes it end with that code after writing "engine trouble" as error output.
//
// With the single argument -u it runs in argument-line mode: after its
// version and the prompt it reads lines "-d dealfile", checks the deal file
// (four lines "N hand" ... "W hand", then "W strain": the hand after the
// first written as West leads) and answers with the tricks of the hand
// written as South, solved by libdds, as the first character of the line
// that carries the next prompt (0-9, A-D for 10-13). Each deal file is
// appended to FAKE_GIB_RECORD. FAKE_GIB_ANSWERS gives the answers in order
// instead (a "." asks the solver); FAKE_GIB_QUIT_AFTER=n makes it end with
// code 2 and error output at question n + 1; FAKE_GIB_SPLIT sends each
// answer in two pieces with a pause between them; FAKE_GIB_SILENT makes it
// print its version and then wait without a prompt.
#include <dds/dll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kPrompt[] = "Enter argument line: ";

int Fail(const std::string& why)
{
    std::fprintf(stderr, "fake gib: %s\n", why.c_str());
    return 5;
}

// Reads one hand "AKQ.JT9.876.5432" into rank masks by suit S H D C (bit r
// for rank r, 2 the two ... 14 the ace); false when it is not such a hand.
bool ParseHand(const std::string& text, unsigned (&suits)[4], int& count)
{
    static const char kRanks[] = "23456789TJQKA";
    int suit = 0;
    count = 0;
    for (unsigned& s : suits)
        s = 0;
    for (const char c : text) {
        if (c == '.') {
            if (++suit > 3)
                return false;
            continue;
        }
        const char* at = std::strchr(kRanks, c);
        if (!at || c == '\0')
            return false;
        const unsigned bit = 1u << (2 + (at - kRanks));
        if (suits[suit] & bit)
            return false;
        suits[suit] |= bit;
        ++count;
    }
    return suit == 3;
}

// Checks a deal file and, with solve, solves it: the tricks of the hand
// written as South with West on lead (0 without solve), or -1 after a
// complaint on the error output.
int SolveDealFile(const std::string& text, bool solve)
{
    // Lines end with CR LF, the last one too.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            Fail("a deal file line without CR LF");
            return -1;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() != 5) {
        Fail("a deal file of " + std::to_string(lines.size()) + " lines");
        return -1;
    }
    deal dl{};
    static const char kSeats[] = "NESW";
    unsigned seen[4] = {0, 0, 0, 0};
    for (int seat = 0; seat < 4; ++seat) {
        const std::string& line = lines[static_cast<std::size_t>(seat)];
        unsigned suits[4];
        int count = 0;
        if (line.size() < 2 || line[0] != kSeats[seat] || line[1] != ' '
            || !ParseHand(line.substr(2), suits, count) || count != 13) {
            Fail("bad hand line: " + line);
            return -1;
        }
        for (int suit = 0; suit < 4; ++suit) {
            if (seen[suit] & suits[suit]) {
                Fail("a card in two hands");
                return -1;
            }
            seen[suit] |= suits[suit];
            dl.remainCards[seat][suit] = suits[suit];
        }
    }
    const std::string& lead = lines[4];
    const char* strains = "SHDCN";
    if (lead.size() != 3 || lead[0] != 'W' || lead[1] != ' ' || !std::strchr(strains, lead[2]) || lead[2] == '\0') {
        Fail("bad lead line: " + lead);
        return -1;
    }
    dl.trump = static_cast<int>(std::strchr(strains, lead[2]) - strains);
    dl.first = 3;
    if (!solve)
        return 0;
    futureTricks result{};
    const int code = SolveBoard(dl, -1, 1, 1, &result, 0);
    if (code != 1) {
        Fail("the solver said " + std::to_string(code));
        return -1;
    }
    // The score is the leader's side's.
    return 13 - result.score[0];
}

int ArgumentLineMode()
{
    const char* version = std::getenv("FAKE_GIB_VERSION");
    std::printf("GIB version %s\nArgument-line mode\n", version ? version : "6.2.0");
    if (std::getenv("FAKE_GIB_SILENT")) {
        std::fflush(stdout);
        for (;;)
            pause();
    }
    std::printf("%s", kPrompt);
    std::fflush(stdout);
    const char* answers = std::getenv("FAKE_GIB_ANSWERS");
    const char* quitText = std::getenv("FAKE_GIB_QUIT_AFTER");
    const int quitAfter = quitText ? std::atoi(quitText) : -1;
    const char* record = std::getenv("FAKE_GIB_RECORD");
    if (record)
        std::ofstream(record, std::ios::binary) << "-u\n";
    int asked = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("-d ", 0) != 0)
            return Fail("not a -d line: " + line);
        std::ifstream in(line.substr(3), std::ios::binary);
        if (!in)
            return Fail("no deal file " + line.substr(3));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (record)
            std::ofstream(record, std::ios::binary | std::ios::app) << text;
        if (asked == quitAfter) {
            std::fprintf(stderr, "engine trouble\n");
            return 2;
        }
        const bool given = answers && asked < static_cast<int>(std::strlen(answers)) && answers[asked] != '.';
        const int tricks = SolveDealFile(text, !given);
        if (tricks < 0)
            return 5;
        const char answer = given ? answers[asked] : static_cast<char>(tricks < 10 ? '0' + tricks : 'A' + (tricks - 10));
        ++asked;
        // A line that is passed over, then the answer on the prompt's line.
        std::printf("Solving the deal\n");
        if (std::getenv("FAKE_GIB_SPLIT")) {
            std::printf("%c", answer);
            std::fflush(stdout);
            usleep(100000);
            std::printf(" tricks. Enter arg");
            std::fflush(stdout);
            usleep(100000);
            std::printf("ument line: ");
        } else {
            std::printf("%c tricks. %s", answer, kPrompt);
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "-u")
        return ArgumentLineMode();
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
