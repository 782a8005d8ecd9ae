#pragma once
// Helpers for the PDF writer's tests.

#include <QtCore/QByteArray>

class CPDFObject;

// What WriteValue or WriteIndirect writes for an object.
QByteArray ValueBytes(CPDFObject& object);
QByteArray IndirectBytes(CPDFObject& object);
// zlib-format data inflated; empty with a test failure when it is not valid.
QByteArray Inflate(const QByteArray& data);
