#pragma once

// What the device graph tests share: a drag pointer that lives in the test and records where
// the graph warps it and which shapes it shows, and a fixture that places a graph in the frame
// with that pointer and drives relative drags through the window's mouse routing.

#include "gui/core/GuiEventTarget.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/graphs/FilterResponseView.h"
#include "views/devices/graphs/RelativeDrag.h"

#include <filesystem>
#include <string>
#include <vector>

// The graphs' shipped options icon, into the skin of the resource folder.
inline void CopyShippedGraphIcons(const std::string& resources) {
  const std::filesystem::path target = resources + "Skin/Icons";
  std::filesystem::create_directories(target);
  std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/Options.bmp", target / "Options.bmp",
                             std::filesystem::copy_options::overwrite_existing);
}

class TRecordingDragPointer : public TDragPointer {
public:
  TPointT<int> Position(const TView&) const override { return mPosition; }
  void MoveTo(TView&, const TPointT<int>& point) override {
    mWarps.push_back(point);
    mPosition = point;
  }
  void SetShape(TView&, int shape) override { mShapes.push_back(shape); }

  TPointT<int> mPosition{0, 0};
  std::vector<TPointT<int>> mWarps;
  std::vector<int> mShapes;
};

class GraphTest : public EffectDeviceViewTest {
protected:
  static constexpr int kControl = 1;
  static constexpr int kAlt = 2;
  static constexpr int kShift = 4;

  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CopyShippedGraphIcons(mResources);
  }

  // The graph at (10, 20) in the frame, with the recording pointer.
  template <class TGraph>
  TGraph& PlaceGraph(TGraph* graph, int width, int height) {
    graph->SetSize(width, height);
    graph->Drag().SetPointer(&mPointer);
    return Put(graph, 10, 20);
  }

  // A press on the handle (the pointer on it) that opens the gesture.
  void Grab(TFilterResponseView& graph, int handle, bool right = false) {
    const TPointT<int> at = graph.HandlePosition(handle);
    mPointer.mPosition = at;
    LetTimePass();
    BeginGesture();
    right ? RightPress(at.mX, at.mY) : Press(at.mX, at.mY);
  }
  // The pointer moves by (dx, dy) and the window reports a drag there.
  void MovePointer(int dx, int dy, int modifiers = 0, bool right = false) {
    mPointer.mPosition = {mPointer.mPosition.mX + dx, mPointer.mPosition.mY + dy};
    Drag(mPointer.mPosition.mX, mPointer.mPosition.mY, modifiers | (right ? kMouseRightHeld : kMouseLeftHeld));
  }
  // Moves in steps of at most 10 pixels a direction.
  void MovePointerInSteps(int dx, int dy, int modifiers = 0, bool right = false) {
    while (dx != 0 || dy != 0) {
      const int sx = std::clamp(dx, -10, 10);
      const int sy = std::clamp(dy, -10, 10);
      MovePointer(sx, sy, modifiers, right);
      dx -= sx;
      dy -= sy;
    }
  }
  void LetGo(bool right = false) {
    Release(mPointer.mPosition.mX, mPointer.mPosition.mY, right ? kMouseRightUp : kMouseLeftUp);
    EndGesture();
  }

  TRecordingDragPointer mPointer;
};
