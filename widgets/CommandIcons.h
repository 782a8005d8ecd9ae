#pragma once
// The images of the program's commands, shown on the toolbar buttons and
// beside the menu items. A command with a standard meaning (New, Open, Cut,
// Undo, ...) takes the desktop theme's icon of that name when the theme has
// one; every other command, and every command in a session without an icon
// theme, takes the program's own drawing, built into the program.

#include <QtGui/QIcon>

// The image of a command; null for a command without one.
QIcon CommandIcon(int id);
// The same image, made the first time it is drawn or measured rather than
// now: a window with many commands shows before the images of its menus
// are rendered. Null for a command without one.
QIcon DeferredCommandIcon(int id);
// The desktop theme's icon name of a command; empty for the program's own
// commands, which only have our drawing.
const char* CommandIconThemeName(int id);
// Our own drawing of a command (the theme is not asked); null for a command
// without one.
QIcon BundledCommandIcon(int id);
// The image of a standard name ("edit-cut"): the desktop theme's icon when
// the theme has one, else our drawing of that name; null when neither has it.
// For windows whose commands have ids of their own.
QIcon StandardIcon(const char* name);

// Whether drags show the picture of what they carry beside the cursor
// (Settings / CustomCursors, on unless switched off in the Options); off,
// the desktop's own drag cursors show alone.
bool UseCustomDragCursors();
