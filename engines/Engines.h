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

    // ---- Child processes, GIB and random boards ----

    // ---- Score import ----
};
