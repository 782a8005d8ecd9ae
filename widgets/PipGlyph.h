#pragma once
// One suit symbol of a pip font in a window, drawn from the font file the
// font service finds for the pip font's face, in the suit's colour of the
// colour table. A face that is not installed draws the suit symbol of
// DejaVu Sans, as the view does.

#include <QtCore/QRect>

class CPipFont;
class QPainter;

// Draws the suit's glyph (0-3, spades to clubs) centred across the box, its
// baseline at four fifths of the box's height, with an em of emPixels
// pixels. Nothing for a pip font without that glyph.
void DrawPipGlyph(QPainter& painter, const CPipFont& pip, int suit, const QRect& box, int emPixels);
