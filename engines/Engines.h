#pragma once
// The engines' answer to the document: the object the application installs
// as the document's engine services.

#include "document/EngineServices.h"

class CEngines : public CEngineServices
{
public:
    CEngines();
    ~CEngines() override;

    // ---- Deal statistics ----

    // ---- Score tables ----

    // ---- Double dummy and play analysis ----
    void OnBoardDoubleDummy(CQuorvelDoc& doc) override;
    int DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards) override;
    // Ends every solver thread: the play analysis and the table calls of
    // cancelled All Boards runs (the solver frees its memory when the
    // process ends, after them).
    static void StopSolverThreads();

    // ---- Child processes, GIB and random boards ----

    // ---- Score import ----
};
