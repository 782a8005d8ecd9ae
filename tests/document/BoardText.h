#pragma once
// The text of one board as an undo snapshot writes it (every display bit, the
// "##" omissions brought up to date), for comparing a board before and after.

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"

#include <QtCore/QString>

inline QString BoardText(CQuorvelDoc& doc, CPBNGame& game)
{
    CTextStore store;
    store.SetPurposeFlags(0x1);
    store.SetCodePage(CP_UTF16LE);
    store.OpenMemory();
    doc.WriteGame(store, game, doc.IndexOfGame(&game) >= 0);
    store.Close();
    const QByteArray bytes = store.GetBuffer();
    qsizetype units = bytes.size() / 2;
    const auto* data = reinterpret_cast<const char16_t*>(bytes.constData());
    while (units > 0 && data[units - 1] == 0)
        --units;
    return QString::fromUtf16(data, units);
}
