#include "views/instrument/SampleGeneratorView.h"
