#pragma once

// A graph port that only counts what the application and the preferences ask of it. A test
// creates it in the current instance (CreateInstanceOf) and destroys it before the windowing
// shut-down.

#include "app/graphics/port/GraphPort.h"

#include <string>
#include <vector>

class TFakeGraphPort : public TGraphPort {
public:
  bool IsOpen() const override { return mOpen; }
  void Close() override { mCalls.push_back("Close"); }
  void ApplyWindowedModePreference() override { mCalls.push_back("ApplyWindowedModePreference"); }

  static TFakeGraphPort& Create() {
    return static_cast<TFakeGraphPort&>(*TGraphPort::CreateInstanceOf<TFakeGraphPort>());
  }

  bool mOpen = false;
  std::vector<std::string> mCalls;
};
