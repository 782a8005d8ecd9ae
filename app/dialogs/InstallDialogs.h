#pragma once
// Gives the program's windows their parent and their way back into the main
// window's commands. Called once the main window exists: batch runs and
// hidden runs make no windows and never call it.

#include <functional>

class QWidget;

void InstallDialogs(QWidget& frame, std::function<void(int command)> runCommand);
