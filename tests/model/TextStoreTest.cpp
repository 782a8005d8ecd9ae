#include "model/TextStore.h"

#include <gtest/gtest.h>
