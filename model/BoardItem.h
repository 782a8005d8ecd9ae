#pragma once
// What a board knows of the item that stands for it towards other programs
// (the document's server item, document/ServerItem.h): the board it shows,
// its name and a number that names it in undo snapshots. A board refers to
// its item but does not own it: when the board is cleared or goes, the item
// is detached and waits in the spare list until a board re-read from an undo
// snapshot takes it back, or its document frees the spares.

#include <QtCore/QString>

#include <cstdint>

class CPBNGame;

class CBoardItem
{
public:
    // owner: the document the item belongs to (its identity only).
    explicit CBoardItem(const void* owner);
    virtual ~CBoardItem();
    CBoardItem(const CBoardItem&) = delete;
    CBoardItem& operator=(const CBoardItem&) = delete;

    // The board the item stands for; null once the board has gone.
    CPBNGame* GetGame() const { return m_pGame; }
    // "Board%d" with the board's position from 1 when the item was made.
    const QString& GetItemName() const { return m_strName; }
    // A number no other item of this process has had.
    std::uint32_t GetId() const { return m_nId; }
    const void* GetOwner() const { return m_pOwner; }

private:
    friend class CPBNGame;
    CPBNGame* m_pGame = nullptr;
    QString m_strName;
    std::uint32_t m_nId;
    const void* m_pOwner;
};
