/*
 * Writes a generated document to disk, opens it again, gives each board a score table and saves it
 * over the same path. Cell values depend only on board and row numbers and the arguments, so equal
 * arguments give equal tables. A generated file that cannot be opened or has the wrong board count
 * yields false before any table is added.
 */
#include "ScoreTableDocument.h"

#include "BenchGenerator.h"
#include "document/QuorvelDoc.h"
#include "engines/ScoreTables.h"
#include "model/PBNGame.h"

#include <QtCore/QFile>

#include <algorithm>

bool WriteScoreTableDocument(const QString& path, int boards, int sections, int rowsPerPair, int rows)
{
    const int rowCount = std::max(rows, 1);
    // Keeps the letters within A to Z and the modulo below from dividing by zero.
    sections = std::clamp(sections, 1, 26);
    rowsPerPair = std::max(rowsPerPair, 1);
    if (!WriteGeneratedDocument(path, boards))
        return false;
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards)
        return false;
    const QString spec = ScoreTableColumnSpec();
    const int lastPair = rowCount / rowsPerPair + 1;
    for (int i = 0; i < boards; ++i) {
        CPBNGame& game = *doc.GetGame(i);
        game.SetTagValue(TAG_SCORETABLE, spec, true);
        for (int row = 0; row < rowCount; ++row) {
            const int pair = row / rowsPerPair + 1;
            // Multiples of 10 from -80 to 80: on the first board row 1 gives 50, in the eighth
            // cell, and row 4 gives -70, shown as 70 in the ninth.
            const int score = ((i * 7 + row * 13) % 17) * 10 - 80;
            const QString cells[13] = {
                QString(QChar(u'A' + row % sections)), QString::number(pair), QString::number(lastPair - pair),
                QStringLiteral("4S"), QStringLiteral("N"), QStringLiteral("HT"), QStringLiteral("10"),
                score >= 0 ? QString::number(score) : QStringLiteral("-"),
                score < 0 ? QString::number(-score) : QStringLiteral("-"),
                QString::number((row * 5) % 19), QString::number(18 - (row * 5) % 19),
                QStringLiteral("\"Anna Berg - Carl Dahl\""), QStringLiteral("\"Eva Frost - Gustav Holm\""),
            };
            for (const QString& cell : cells)
                game.AddToken(TAG_SCORETABLE, cell);
        }
    }
    return doc.SaveFile(path);
}
