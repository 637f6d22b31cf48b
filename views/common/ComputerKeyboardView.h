#pragma once

// TComputerKeyboardView: the letter and digit block of the computer keyboard as a honeycomb of
// 48 flat-topped hexagonal keys, placed so that the keys that play notes look like a piano:
// the digits interleave with Q .. ] below them, and A .. ' with Z .. / below those, like black
// and white keys. Each key shows its character in the current keyboard layout and, in its
// tooltip, the note it plays at the song's input octave.
//
//   TPtr<TComputerKeyboardView> keys = new TComputerKeyboardView(song, &song->GlobalSongData().GetOctave());
//   keys->mOverrideClickAction = [](int keyCode) { ... };   // what overridden keys do
//
// A click acts as if the key had been typed: a key-down and, at the release, a key-up event go
// through the application event queue to the window, whose keyboard handling plays or records
// the note as for the real key. The view mirrors the keys that the window's keyboard input
// holds down (its recorded key state, not a poll of the device) while the window has the
// keyboard focus; without it every key is drawn faded. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Serializable.h"
#include "gui/core/FocusRootView.h"
#include "gui/skin/RepeatedDrawings.h"
#include "views/common/ScreenKeyView.h"

#include <array>
#include <functional>
#include <vector>

class TKorvaneSong;

class TComputerKeyboardView : public TFocusRootView {
public:
  class TKeyView;

  static constexpr int kColumns = 12;
  static constexpr int kRows = 4;
  static constexpr int kKeyCount = kColumns * kRows;
  // The key codes row by row, -1 for an empty place.
  static const std::array<int, kKeyCount> kKeyCodes;

  // What an owner puts on a key instead of its note: a key code, a colour (all 0: none) and a
  // text, which becomes the tooltip.
  struct TKeyLabel {
    int mKeyCode = -1;
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    TString mText;
  };

  TComputerKeyboardView(TKorvaneSong* song, TValue<int>* octave);
  ~TComputerKeyboardView() override;

  const std::vector<TPtr<TKeyView>>& Keys() const { return mKeys; }
  // The key at (row, column), or the key of the code (null when no key has it).
  TKeyView* KeyAt(int row, int column) const { return mKeys[size_t(row * kColumns + column)].Get(); }
  TKeyView* KeyOfCode(int keyCode) const;
  // The octave's value, the song's default octave when it is gone.
  int Octave() const;
  TKorvaneSong* Song() const { return mpSong.Get(); }

  // The tooltips of the keys without a label: their note's name, or empty outside 0..119.
  void RefreshNoteNames();
  void ApplyKeyLabel(TKeyView* key, const TKeyLabel& label);

  // The side of the hexagons of the last layout.
  float Side() const { return mSide; }
  // The grid's extent of the last layout, before it was cut to whole pixels.
  TPointT<float> GridSize() const { return mGridSize; }
  // The top-level view takes the keyboard focus, the view has a window, and that window holds
  // the keyboard focus.
  bool IsActive() const;
  bool TopLevelAcceptsKeyboardFocus() const;

  // ---- view operations
  void OnResized() override;
  void OnVisibilityChanged() override;
  void OnUpdate() override;

  // Called with the key code of a clicked key that has a label; empty: such keys are typed.
  std::function<void(int keyCode)> mOverrideClickAction;

private:
  // Whether the window's keyboard input holds the key down.
  bool IsKeyHeld(int keyCode) const;

  std::vector<TPtr<TKeyView>> mKeys;
  TWeakPtr<TValue<int>> mOctave;
  TPtr<TKorvaneSong> mpSong;
  float mSide = 0.0f;
  TPointT<float> mGridSize{0.0f, 0.0f};
  // The keys' fills and outlines, kept per look for the layout's size (OnResized).
  TRepeatedDrawings mDrawings;
};

class TComputerKeyboardView::TKeyView : public TScreenKeyView {
public:
  enum TState : int {
    kHeld = 0,
    kIdle = 2,
  };

  TKeyView(TComputerKeyboardView* keyboard, int keyCode, int row, int column);
  ~TKeyView() override;

  int KeyCode() const { return mKeyCode; }
  int Row() const { return mRow; }
  int Column() const { return mColumn; }
  // The offset the key plays without modifiers, -1 for none; the note at the current octave.
  int NoteOffset() const;
  int Note() const;
  int DisplayState() const { return mDisplayState; }
  bool IsInactive() const { return mInactive; }
  bool IsDrawnPressed() const { return mDisplayState == kHeld || mDisplayState == 1 || PressState() == kPressed; }
  bool HasOverride() const { return mHasOverride; }
  const TKeyLabel& Override() const { return mOverride; }
  bool IsInScale() const { return mInScale; }
  // Each change redraws the key.
  void SetInScale(bool inScale);
  void SetDisplayState(int state);
  void SetInactive(bool inactive);
  void SetOverride(const TKeyLabel& label);
  // Back to playing its note: no label (key code -1, no colour, no text).
  void ClearOverride();
  // The hexagon relative to the key's own top-left corner.
  const std::array<TPointT<float>, 6>& Corners() const { return mCorners; }
  void SetCorners(const std::array<TPointT<float>, 6>& corners) { mCorners = corners; }
  // The hexagon in window coordinates.
  std::vector<TPointT<float>> Polygon() const;
  // The character the key types in the current layout, upper case; empty for an empty place.
  TString Label() const;

  // Inside the rectangle and, by the even-odd rule, inside the hexagon.
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& port) override;

protected:
  // A key down, unless the key's label gives the click to the owner's action; the key up
  // without asking for the focus.
  void PlayKey() override;
  void ReleaseKey() override;

private:
  bool OverrideTakesClicks() const;

  int mKeyCode = -1;
  int mColumn = 0;
  int mRow = 0;
  int mDisplayState = kIdle;
  bool mHasOverride = false;
  TKeyLabel mOverride;
  bool mInScale = false;
  bool mInactive = false;
  std::array<TPointT<float>, 6> mCorners{};
  TWeakPtr<TComputerKeyboardView> mKeyboard;
};
