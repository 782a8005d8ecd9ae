#pragma once
// Where recovery copies that are not to be offered again go: the desktop's
// trash, from which the user can still take them back.

#include <QtCore/QString>

// Moves a recovery copy to the trash (the data folder that holds it made
// when missing, as on a first run); false when the trash refuses it.
bool MoveRecoveryCopyToTrash(const QString& path);
