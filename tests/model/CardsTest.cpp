#include "model/Cards.h"

#include <gtest/gtest.h>
