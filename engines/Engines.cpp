#include "engines/Engines.h"

CEngines::CEngines() = default;
CEngines::~CEngines() = default;
