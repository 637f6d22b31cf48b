#pragma once
#include "views/devices/FilterDeviceView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
