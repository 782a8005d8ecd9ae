#pragma once
// A document host that records what the document asks of the layers above
// it, and installs itself for its lifetime. It keeps the base host's colour
// table and virtual printer.

#include "document/DocumentHost.h"

#include <QtCore/QStringList>
#include <vector>

class CFakeDocumentHost : public CDocumentHost
{
public:
    void UpdateAllViews(CQuorvelDoc& doc, unsigned hint) override
    {
        hints.push_back(hint);
        hintDocs.push_back(&doc);
    }
    bool FindBoardSelector() override
    {
        ++selectorLookups;
        return hasSelector;
    }
    void FillBoardSelector(const QStringList& labels, int current) override
    {
        ++selectorFills;
        selectorLabels = labels;
        selectorCurrent = current;
    }
    void SelectBoardInSelector(int index) override
    {
        ++selectorSelects;
        selectorCurrent = index;
    }
    void ScheduleRecoverySave() override { ++recoverySchedules; }
    void SaveRecoveryFile(bool forced) override { recoverySaves.push_back(forced); }
    void ClearSourceWindows() override { ++sourceClears; }
    void RefreshSourceWindows() override { ++sourceRefreshes; }

    bool hasSelector = true;
    std::vector<unsigned> hints;
    std::vector<CQuorvelDoc*> hintDocs;
    int selectorLookups = 0;
    int selectorFills = 0;
    int selectorSelects = 0;
    QStringList selectorLabels;
    int selectorCurrent = -2;
    int recoverySchedules = 0;
    std::vector<bool> recoverySaves;
    int sourceClears = 0;
    int sourceRefreshes = 0;

private:
    ScopedDocumentHost m_scope{*this};
};
