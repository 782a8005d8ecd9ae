#include "model/Deal.h"
