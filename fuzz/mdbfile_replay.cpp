// Replay of the database library's fuzz findings through the reader
// program: each input is written as a .bws file and opened as the score
// import opens it. Whatever libmdb does with it, the answer is data or a
// database error, in time, with the reader gone.

#include "FuzzSupport.h"

#include "engines/WirelessDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input.bws");
    {
        QFile file(path);
        FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "mdbfile_replay", "cannot write the input");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const auto start = std::chrono::steady_clock::now();
    CWirelessDatabase database;
    QString message;
    const std::uint32_t hr = database.Open(path, message);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    FuzzCheck(seconds.count() <= CReaderSettings::TimeoutMs() / 1000 + 5, "mdbfile_replay", "the reader was not stopped in time");
    FuzzCheck(!HrFailed(hr) || !message.isEmpty(), "mdbfile_replay", "a failure without a message");
    FuzzCheck(HrFailed(hr) || database.ReceivedData() != nullptr, "mdbfile_replay", "data without its table");
    return 0;
}
