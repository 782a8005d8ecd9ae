#pragma once
// What the XHTML and plain-text writer tests share: text written through a
// UTF-8 memory store, and the XHTML checks of the common test support.

#include "TestProcess.h"

#include <QtCore/QString>

#include <functional>

class CTextStore;

// Writes through a UTF-8 memory store and returns the text.
QString CaptureStore(const std::function<void(CTextStore&)>& write);
