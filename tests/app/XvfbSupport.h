#pragma once

// The drawing tests' X server is the test support's own.
#include "tests/support/XvfbServer.h"
