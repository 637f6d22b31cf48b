#include "views/instrument/keyzones/SampleSplitMapView.h"
