#include "hosting/vst2/VstHost.h"
