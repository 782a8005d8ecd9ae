#include "model/TextHelpers.h"

#include <gtest/gtest.h>
