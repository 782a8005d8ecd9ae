// A program that solves one deal with the real solver and then ends as its
// arguments say: "return N" returns N from main, "exit N" calls exit(N) from
// a function below it. It prints the tricks North takes in spades with
// stdio, unflushed, so that whoever runs it sees whether the output
// survived the end of the process.
#include "engines/DdsBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void ExitFromBelowMain(int status)
{
    std::exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 100;
    // Each seat holds one whole suit: North, with the spades, takes all 13
    // tricks in spades.
    ddTableDeal deal{};
    for (int seat = 0; seat < 4; ++seat)
        deal.cards[seat][seat] = 0x7FFC;
    ddTableResults result{};
    const int code = LibDdsBackend::Instance(1).CalcDDtable(deal, &result);
    std::printf("code %d, North in spades %d\n", code, result.resTable[0][0]);
    const int status = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "exit") == 0)
        ExitFromBelowMain(status);
    return status;
}
