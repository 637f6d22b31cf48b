#pragma once

// TPresetFolder: one folder searched for presets, and the library name that every preset
// found below it gets.

#include "base/files/Directory.h"
#include "base/text/String.h"

struct TPresetFolder {
  TDirectory folder;
  TString library;
};
