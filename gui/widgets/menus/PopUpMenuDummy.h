#pragma once

// TPopUpMenuDummy: looks like a pop-up menu but shows an observable text and runs its owner's
// actions: a release over it or its arrow opens whatever the owner opens, the wheel and the
// step buttons (when the owner sets some) run the previous and next actions.
//
//   TPtr<TPopUpMenuDummy> chooser = new TPopUpMenuDummy(&mPresetName, [this] { ShowPresetBrowser(); }, 0);
//   chooser->SetStepActions([this] { NextPreset(); }, [this] { PreviousPreset(); });
//
// Style 0 draws the value field, any other style only the text in the value-box font colour.
// A text value that died shows nothing. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Rect.h"
#include "gui/widgets/menus/PopUpMenuBase.h"

#include <functional>

class TButton;
class TIncDecButtonPair;
class TObservable;
template <class T>
class TConstValue;

class TPopUpMenuDummy : public TPopUpMenuBase {
public:
  using TAction = std::function<void()>;

  TPopUpMenuDummy(TConstValue<TString>* text, TAction openAction, int style);
  ~TPopUpMenuDummy() override;

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  void SetStepActions(TAction next, TAction previous);
  // Owner-made step buttons, placed at the left edge; their arrows run the step actions.
  void SetStepButtons(TIncDecButtonPair* buttons);
  TString CurrentText() const;
  int Style() const { return mStyle; }

private:
  // The next action down, the previous one up.
  bool WheelStep(bool down) override;
  void WireStepButtons();

  TWeakPtr<TConstValue<TString>> mText;
  TAction mOpenAction;
  TAction mPreviousAction;
  TAction mNextAction;
  int mStyle;
};
