#pragma once
// The icons of message severities in the validation report and the board
// editor's message list: 1 information, 2 problem, 3 error. Drawn here, 16
// pixels, so they look the same on every desktop.

#include <QtGui/QIcon>

// A null icon for a severity outside 1 to 3.
QIcon SeverityIcon(int severity);
