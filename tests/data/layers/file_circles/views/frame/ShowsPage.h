#pragma once
#include "views/frame/PageOfFrame.h"
