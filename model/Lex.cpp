#include "model/Lex.h"
