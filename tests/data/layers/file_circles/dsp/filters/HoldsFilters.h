#pragma once
#include "dsp/filters/FilterOfBank.h"
