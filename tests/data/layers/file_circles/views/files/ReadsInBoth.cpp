#include "views/files/ReadsInBoth.h"
