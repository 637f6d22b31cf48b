#include "hosting/host/AudioPluginHost.h"
