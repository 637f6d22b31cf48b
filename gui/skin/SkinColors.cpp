#include "gui/skin/SkinColors.h"

TSkinColors::TSkinColors() { InitTypeName(); }

TSkinColors::~TSkinColors() = default;
