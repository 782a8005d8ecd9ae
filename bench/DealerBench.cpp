// The internal dealer's speed: deals a second, each deal dealt and North's
// high-card points summed, one million deals on one core; then Debian's
// `dealer` program on the same task ("generate 1000000", "action average
// hcp(north)") in the same run, for comparison.
#include "engines/RandomBoards.h"
#include "model/Cards.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>

#include <array>
#include <cstdio>

namespace {

constexpr int kDeals = 1000000;

double InternalDealsPerSecond(double& averageHcp)
{
    std::array<std::uint8_t, 52> seats;
    long long hcp = 0;
    QElapsedTimer timer;
    timer.start();
    for (int d = 0; d < kDeals; ++d) {
        DealRandomCards(d & 3, seats);
        // Jacks to aces are ranks 9 to 12: 1 to 4 points.
        for (int code = 36; code < 52; ++code) {
            if (seats[static_cast<std::size_t>(code)] == 0)
                hcp += CardRank(code) - 8;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    averageHcp = static_cast<double>(hcp) / kDeals;
    return kDeals / seconds;
}

double DealerDealsPerSecond(double& averageHcp)
{
    QTemporaryFile input;
    if (!input.open())
        return 0;
    input.write("generate 1000000\naction average hcp(north)\n");
    input.flush();
    QProcess dealer;
    QElapsedTimer timer;
    timer.start();
    dealer.start(QStringLiteral("/usr/games/dealer"), {input.fileName()});
    if (!dealer.waitForFinished(600000) || dealer.exitCode() != 0)
        return 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QString output = QString::fromLocal8Bit(dealer.readAllStandardOutput());
    averageHcp = output.section(u'\n', 0, 0).trimmed().toDouble();
    return kDeals / seconds;
}

} // namespace

int main()
{
    double internalHcp = 0;
    const double internal = InternalDealsPerSecond(internalHcp);
    std::printf("internal dealer: %.0f deals/s (North's average HCP %.3f)\n", internal, internalHcp);
    double dealerHcp = 0;
    const double dealer = DealerDealsPerSecond(dealerHcp);
    if (dealer <= 0) {
        std::printf("dealer: not run (install it with scripts/setup-debian.sh --bench)\n");
        return 0;
    }
    std::printf("dealer:          %.0f deals/s (North's average HCP %.3f)\n", dealer, dealerHcp);
    std::printf("ratio internal/dealer: %.2f\n", internal / dealer);
    return 0;
}
