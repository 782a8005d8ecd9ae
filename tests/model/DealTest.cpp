#include "model/Deal.h"

#include <gtest/gtest.h>
