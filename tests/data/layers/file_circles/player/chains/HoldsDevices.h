#pragma once
#include "player/chains/ReachesChain.h"
