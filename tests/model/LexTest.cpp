#include "model/Lex.h"

#include <gtest/gtest.h>
