#pragma once
#include "app/application/Application.h"
#include "app/windows/Window.h"
#include <X11/Xlib.h>
