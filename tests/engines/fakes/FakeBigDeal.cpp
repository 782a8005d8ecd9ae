// Stands in for the BigDeal dealer in tests. It checks its command line, its
// configuration file and its seed file, then writes the deals into the
// stem's .pbn in its working folder. FAKE_BIGDEAL_MODE picks a behaviour:
// ok (default), fewer (half the boards), fail (exit 1 with error output),
// hang (never ends), incomplete (a deal of 51 cards), hang-family (writes
// part of its output, starts a background program and never ends), daemon
// (leaves a background program running and ends as ok does).
// FAKE_BIGDEAL_RECORD names a file that gets the seed file's path and the
// stem; FAKE_BIGDEAL_PIDS one that gets "pid group background-pid" once the
// background program runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Starts a background program in our process group that never ends, with
// its standard streams closed (it holds none of our pipes), and writes the
// pids file.
static void StartBackground()
{
    const pid_t child = fork();
    if (child == 0) {
        for (int fd = 0; fd < 3; ++fd)
            close(fd);
        for (;;)
            pause();
    }
    if (const char* pids = std::getenv("FAKE_BIGDEAL_PIDS")) {
        const std::string temp = std::string(pids) + ".part";
        std::ofstream(temp) << getpid() << " " << getpgrp() << " " << child << "\n";
        std::rename(temp.c_str(), pids);
    }
}

static int Fail(const std::string& why)
{
    std::fprintf(stderr, "fake bigdealx: %s\n", why.c_str());
    return 3;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 9 || args[0] != "-o" || args[1] != "-E" || args[3] != "-p" || args[5] != "-f"
        || args[6] != "pbn" || args[7] != "-n")
        return Fail("bad command line");
    const std::string seedPath = args[2];
    const std::string stem = args[4];
    const int count = std::atoi(args[8].c_str());
    if (stem.find('/') != std::string::npos || stem.find('.') != std::string::npos)
        return Fail("the stem is not a bare name: " + stem);

    // The configuration beside us (we run in the program's folder).
    std::ifstream ini("bigdeal.ini", std::ios::binary);
    std::stringstream iniText;
    iniText << ini.rdbuf();
    const std::string config = iniText.str();
    if (config.rfind("[BigDeal]\r\nformats=pbn\r\naskformats=yes\r\nowner=", 0) != 0)
        return Fail("bad bigdeal.ini");
    const std::string uidText = "=S-1-22-1-" + std::to_string(geteuid()) + "\r\n";
    if (config.size() < uidText.size() || config.compare(config.size() - uidText.size(), uidText.size(), uidText) != 0
        || config.find('\\') == std::string::npos)
        return Fail("bad owner line");

    // The seed: 112 bytes, none of them LF, CR or EOF, readable by us alone.
    struct stat info;
    if (stat(seedPath.c_str(), &info) != 0 || (info.st_mode & 077) != 0)
        return Fail("seed file missing or readable by others");
    std::ifstream seedFile(seedPath, std::ios::binary);
    std::string seed((std::istreambuf_iterator<char>(seedFile)), std::istreambuf_iterator<char>());
    if (seed.size() != 112)
        return Fail("seed is not 112 bytes");
    for (char c : seed) {
        if (c == 10 || c == 13 || c == 26)
            return Fail("seed holds a forbidden byte");
    }

    const char* record = std::getenv("FAKE_BIGDEAL_RECORD");
    if (record) {
        std::ofstream out(record, std::ios::binary);
        out << seedPath << "\n" << stem << "\n" << std::string(seed) << "\n";
    }

    const std::string mode = std::getenv("FAKE_BIGDEAL_MODE") ? std::getenv("FAKE_BIGDEAL_MODE") : "ok";
    if (mode == "fail") {
        std::fprintf(stderr, "out of paper\n");
        return 1;
    }
    int boards = mode == "fewer" ? count / 2 : count;
    std::seed_seq sequence(seed.begin(), seed.end());
    std::mt19937 generator(sequence);
    std::string text = "% PBN 1.0\r\n[Generator \"Big Deal version 1.2\"]\r\n";
    static const char* dealers = "NESW";
    for (int b = 1; b <= boards; ++b) {
        std::vector<int> pack(52);
        for (int i = 0; i < 52; ++i)
            pack[i] = i;
        std::shuffle(pack.begin(), pack.end(), generator);
        std::string hands[4];
        for (int seat = 0; seat < 4; ++seat) {
            for (int suit = 0; suit < 4; ++suit) {
                if (suit)
                    hands[seat] += '.';
                for (int rank = 12; rank >= 0; --rank) {
                    for (int k = 0; k < 13; ++k) {
                        const int card = pack[seat * 13 + k];
                        if (card / 13 == suit && card % 13 == rank)
                            hands[seat] += "23456789TJQKA"[rank];
                    }
                }
            }
        }
        if (mode == "incomplete" && b == 2)
            hands[3].pop_back();
        text += "[Board \"" + std::to_string(b) + "\"]\r\n[Dealer \"" + dealers[(b - 1) % 4]
                + "\"]\r\n[Vulnerable \"None\"]\r\n[Deal \"N:" + hands[0] + " " + hands[1] + " " + hands[2] + " "
                + hands[3] + "\"]\r\n\r\n";
    }
    if (mode == "hang-family") {
        std::ofstream(stem + ".pbn", std::ios::binary) << text.substr(0, text.size() / 2);
        StartBackground();
        std::printf("dealing\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (mode == "daemon")
        StartBackground();
    if (mode == "hang") {
        std::printf("dealing\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    std::ofstream out(stem + ".pbn", std::ios::binary);
    out << text;
    std::printf("%d boards written\n", boards);
    return 0;
}
