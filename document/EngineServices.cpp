#include "document/EngineServices.h"

CEngineServices::~CEngineServices() = default;
