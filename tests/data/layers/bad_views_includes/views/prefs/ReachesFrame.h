#pragma once
#include "views/frame/LumboEditorFrameView.h"
