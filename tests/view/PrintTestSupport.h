#pragma once
// What the printing and PDF export tests share: outside tools run on a
// file, files read and written whole, and ink masks of rendered pages.

#include "TestProcess.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QRgb>

#include <functional>

class QImage;

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// The names in a folder, sorted, without "." and "..".
QStringList FolderEntries(const QString& folder);

// The share of one image's pixels of a kind that have a pixel of that kind
// in the other within one pixel.
double PixelAgreement(const QImage& a, const QImage& b, const std::function<bool(QRgb)>& kind);
// The same for ink (grey below 128).
double InkAgreement(const QImage& a, const QImage& b);
