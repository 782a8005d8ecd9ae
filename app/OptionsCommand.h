#pragma once
// The commands the Keyboard page of Edit > Options lists: every single
// command of the main menu, named by its menu path without mnemonics and
// blanks ("FileSaveAs...", "EditOptions..."), described by its status text
// or else its menu label.

#include "app/dialogs/OptionsSheet.h"

#include <vector>

class CCommandTable;

std::vector<CKeyboardCommand> BuildKeyboardCommands(const CCommandTable* commands);
