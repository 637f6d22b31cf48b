#pragma once

// TAudioPluginEditor: the own editor window of a hosted plug-in. The hosting layer makes it
// for plug-ins that have one; the plug-in device opens and closes it. This form holds what the
// device asks of it.

#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "document/Observable.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TAudioPluginEditor {
public:
  virtual ~TAudioPluginEditor() = default;
  virtual bool IsOpen() const = 0;
  // Code 2 before and code 3 after the open state changes; the editor kinds notify it around
  // their opening and closing.
  TObservableBang& OpenStateObservable() { return mOpenStateChanged; }
  // Opens at the position (-1, -1: where the system puts it), as a child of the parent window
  // when one is given.
  virtual void Open(const TPointT<int>& position, void* parentWindow) = 0;
  // Writes its window's position back into the device's member when it closes.
  virtual void Close() = 0;
  // Opening or closing is under way.
  virtual bool IsBusy() const { return false; }
  // The plug-in asks for another size of its editor window.
  virtual void SetSize(int width, int height) {}
  // Where its window was when it last closed, so that the device can open it there again;
  // (-1, -1) before the first close.
  virtual TPointT<int> ClosedPosition() const { return TPointT<int>{-1, -1}; }

private:
  TObservableBang mOpenStateChanged;
};

// The work area of the screen that holds a point (the screen minus task bars and panels); the
// GUI layer knows the screens, derives from this class and registers itself in its instance's
// slot.
class TScreenWorkAreaSource
    : public TRegisteredHook<TScreenWorkAreaSource, kGlobalStorageSlotScreenWorkAreaHook> {
public:
  virtual ~TScreenWorkAreaSource() = default;
  virtual TRectT<int> WorkAreaAt(const TPointT<int>& point) const = 0;
};

// Moves a stored editor position into the work area, so that at least 20 pixels of the window
// stay reachable: x = min(max(x, left), left + width - 20), likewise y. (-1, -1) means that no
// position is stored and stays as it is.
TPointT<int> ClampPointToWorkArea(const TPointT<int>& point, const TRectT<int>& workArea);
// With the work area the source answers for the point; the point as it is without a source.
TPointT<int> ClampPointToWorkArea(const TPointT<int>& point, const TScreenWorkAreaSource* source);
// With the work area the instance's registered source answers; the point as it is without one.
TPointT<int> ClampEditorPosition(const TPointT<int>& point);
