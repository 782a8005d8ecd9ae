/*
 * Whole-file reading and writing for tests, and a tolerant image comparison in which InkAgreement
 * is PixelAgreement with a darkness test.
 */
#include "PrintTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <gtest/gtest.h>

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

double PixelAgreement(const QImage& a, const QImage& b, const std::function<bool(QRgb)>& kind)
{
    auto is = [&kind](const QImage& image, int x, int y) {
        // The bounds come first, so neighbours past an edge count as misses and the sizes may
        // differ.
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && kind(image.pixel(x, y));
    };
    long total = 0;
    long matched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!is(a, x, y))
                continue;
            ++total;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = is(b, x + dx, y + dy);
            matched += found;
        }
    }
    // Without such pixels in a the result is 1.0 whatever b holds, so extra ink in b shows only
    // with the arguments swapped.
    return total ? static_cast<double>(matched) / total : 1.0;
}

double InkAgreement(const QImage& a, const QImage& b)
{
    return PixelAgreement(a, b, [](QRgb pixel) { return qGray(pixel) < 128; });
}
