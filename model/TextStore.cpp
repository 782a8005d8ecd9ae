#include "model/TextStore.h"
