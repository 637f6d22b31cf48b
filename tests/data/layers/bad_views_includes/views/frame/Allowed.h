#pragma once
#include "views/instrument/SampleGeneratorView.h"
#include "views/common/PianoView.h"
