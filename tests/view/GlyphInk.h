#pragma once
// The ink of recorded texts: each glyph's outline box, from the face file
// the text was drawn with, at its recorded position (device pixels).

#include "view/QVDC.h"

#include <QtCore/QRectF>

#include <vector>

// One box per inked glyph of a recorded text (blanks have none).
std::vector<QRectF> GlyphBoxes(const CRecordingBackend::COp& op);
// Where the pen stands after a recorded text: its last glyph's position
// plus that glyph's advance (device pixels); the text's start when it has no
// glyph.
double PenEnd(const CRecordingBackend::COp& op);
// The union of boxes; a null rectangle for none.
QRectF UnionOf(const std::vector<QRectF>& boxes);
QRectF ToRectF(const CRect& r);
