#pragma once

// TControl: the base of every interactive widget. To a view it adds
//  - an enabled state: a stored flag, or the result of a condition that the control watches
//    in its update pass so that it redraws by itself (and gets OnEnabledChanged) when the
//    result changes; a disabled control is not hit and takes no mouse capture;
//  - the hint key that triggers its action: the key that the main window's key bindings bind
//    to the control's key-binding action, else a fixed key; tooltips, menu entries and the
//    key-binding list draw it as modifier icons and a key name, with the editor it works in;
//  - an optional overlay, the mapping frame, laid over the control as its last child; while
//    it is shown the control is hit even when disabled, and presses over it go to the frame.
//
//   control->SetEnableCondition([this] { return mSong->CanUndo(); });
//   control->SetKeyBindingAction(&OnUndo);        // the hint shows the key bound to OnUndo
//
// GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "gui/core/View.h"

#include <cstdint>
#include <functional>

template <class T>
class TConstLinkedViewValue;
class TObservable;
class TSurface;

class TControl : public TView {
public:
  using TEnableCondition = std::function<bool()>;

  TControl();
  ~TControl() override;

  bool IsHit(int x, int y) override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnResized() override;

  // ---- slots, in order
  // After the enabled state changed (after the invalidation).
  virtual void OnEnabledChanged() {}
  // After the mapping frame was set or cleared.
  virtual void UpdateMappingFrame() {}

  // ---- enabled state
  // The condition's result when one is set, else the stored flag.
  bool IsEnabled() const;
  // Nothing for the stored value; else stores, invalidates and calls OnEnabledChanged (also
  // while a condition decides).
  void SetEnabled(bool enabled);
  // An empty condition clears it.
  void SetEnableCondition(TEnableCondition condition);
  bool HasEnableCondition() const { return static_cast<bool>(mEnableCondition); }

  // ---- mapping frame
  TView* MappingFrame() const { return mMappingFrame.Get(); }
  void SetMappingFrame(TView* frame);

  // ---- hint key
  // A null function clears the action.
  void SetKeyBindingAction(TKeyBindingAction::TFunction function);
  TKeyBindingAction mKeyBindingAction;
  // The hint key of a control without key-binding action (no key: code -1).
  TKeyboardKey mFixedKey{-1, 0};

  TKeyboardKey HintKey() const;
  // "" for a binding of the "Global" category, else "- when '<category>' is focused".
  TString HintKeyContext() const;
  // The modifier icons from the position (centred on the height), then the key name at the
  // text position in font 0 and the first colour.
  void DrawHintKey(TSurface& port, const TPointT<int>& position, const TPointT<int>& textPosition, int height,
                   const TColor& colour, const TColor& secondColour) const;
  // The icons, then the name 2 units after them, centred on the height.
  void DrawHintKeyInline(TSurface& port, const TPointT<int>& position, int height, const TColor& colour,
                         const TColor& secondColour) const;
  int HintKeyNameWidth() const;
  int HintModifierIconsWidth() const;

private:
  // Draws the icons of the key's modifiers; the x after them.
  int DrawModifierIcons(TSurface& port, const TKeyboardKey& key, const TPointT<int>& position, int height,
                        const TColor& colour, const TColor& secondColour) const;
  void FitMappingFrame();
  // After IsEnabled may have changed: the new look and the subclass's OnEnabledChanged.
  void RedrawEnabledState();

  TConstLinkedViewValue<bool>* mEnableLink = nullptr;
  TEnableCondition mEnableCondition;
  bool mEnabled = true;
  TPtr<TView> mMappingFrame;
};

// The sum of the widths of the modifier icons of the mask (Control, Shift, Alt, Windows),
// plus 2 when there is at least one; 0 for none.
int ModifierIconsWidth(int32_t modifierMask);
