#pragma once

// TAudioPluginEditor: the own editor window of a hosted plug-in. The hosting layer makes it
// for plug-ins that have one; the plug-in device opens and closes it. This form holds what the
// device asks of it.

#include "base/values/Point.h"

class TAudioPluginEditor {
public:
  virtual ~TAudioPluginEditor() = default;
  virtual bool IsOpen() const = 0;
  // Opens at the position (-1, -1: where the system puts it), as a child of the parent window
  // when one is given.
  virtual void Open(const TPointT<int>& position, void* parentWindow) = 0;
  // Writes its window's position back into the device's member when it closes.
  virtual void Close() = 0;
};
