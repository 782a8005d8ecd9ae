#include "model/Cards.h"
