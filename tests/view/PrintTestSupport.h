#pragma once
// What the printing and PDF export tests share: outside tools run on a
// file, files read and written whole, and ink masks of rendered pages.

#include "TestProcess.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QImage;

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// The names in a folder, sorted, without "." and "..".
QStringList FolderEntries(const QString& folder);

// The share of one image's ink (grey below 128) that has ink of the other
// within one pixel.
double InkAgreement(const QImage& a, const QImage& b);
