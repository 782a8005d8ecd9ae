#include "model/TextHelpers.h"
