#pragma once

// TMidiMappingFrame: the transparent overlay that a control lays over itself when what it
// controls can be mapped: a device parameter, or a named global action ("Track
// Levels:Volume:Master Track (Pre) [Set]"). Frames are invisible until the toolkit's mapping
// mode (TBaseViewsPrefs::mMappingFrameMode) is switched on; then every frame whose target takes
// part shows as a tinted rectangle over its control, labelled with the target's MIDI assignment
// (MIDI mapping, mode 1) or with the mode owner's label (parameter mapping, mode 2). A click
// selects a frame; the mode's owner then maps the selected target.
//
//   control->SetMappingFrame(new TMidiMappingFrame(parameter));
//   BeginParameterMappingMode(this, visible, label, remove);   // mode 2, owner's callbacks
//   ... GetSelectedMappingFrame() when the selection bang fires ...
//   EndParameterMappingMode();
//
// TMidiMappingFrameStatics holds what all frames of an instance share. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "gui/core/View.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>
#include <unordered_set>

class TFilterDeviceParameter;
class TKeyboardKey;
class TMidiMapping;
class TMidiMappingFrame;
class TReferenceCountable;
template <class T>
class TConstLinkedViewValue;

class TMidiMappingFrameStatics : public TSingleton<TMidiMappingFrameStatics> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMidiMappingFrameStatics;

  using TMappingLookup = std::function<TMidiMapping*(const TString& targetName)>;
  using TRemoveAction = std::function<void()>;
  using TLabelFunction = std::function<TString(TFilterDeviceParameter* parameter)>;
  using TVisibilityPredicate = std::function<bool(TFilterDeviceParameter* parameter)>;

  TMidiMappingFrameStatics();

  // The lookup that finds nothing, the remove action that does nothing, the empty label and no
  // visibility predicate.
  void RestoreDefaultCallbacks();

  TWeakPtr<TMidiMappingFrame> mSelectedFrame;
  std::unordered_set<TMidiMappingFrame*> mLiveFrames;
  // Code 3 whenever a frame is selected or deselected.
  TObservableBang mSelectionBang;
  TMappingLookup mMappingLookup;
  TRemoveAction mRemoveAction;
  TLabelFunction mLabelFunction;
  TVisibilityPredicate mVisibilityPredicate;
  const void* mModeContext = nullptr;
};

// The instance's statics, made at start-up and destroyed at shut-down.
void RegisterMidiMappingFrameStatics();
void ReleaseMidiMappingFrameStatics();

class TMidiMappingFrame : public TView {
public:
  // A parameter frame.
  explicit TMidiMappingFrame(TFilterDeviceParameter* parameter);
  // A named frame; the converter of the value it controls is kept alive with it.
  TMidiMappingFrame(const TString& targetName, const TString& alternativeName, TReferenceCountable* valueConverter);
  ~TMidiMappingFrame() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override { return true; }
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override { return true; }
  bool OnLeftDoubleClick(int x, int y, int modifiers) override { return true; }
  void Draw(TSurface& port) override;

  void Select();
  static void Deselect(TMidiMappingFrame* frame);

  bool ShouldBeVisible() const;
  // The target's MIDI mapping now: a parameter's first, a named target's through the lookup.
  TMidiMapping* CurrentMapping() const;
  // What the frame writes over its control in the current mode at its width; empty for none.
  TString LabelText() const;

  TFilterDeviceParameter* Parameter() const { return mParameter.Get(); }
  const TString& TargetName() const { return mTargetName; }
  const TString& AlternativeName() const { return mAlternativeName; }
  bool IsSelected() const { return mSelected; }

private:
  void Init();
  void OnModeChanged();
  void FollowMappingLink();
  bool IsInNestedChain() const;

  TPtr<TFilterDeviceParameter> mParameter;
  TString mTargetName;
  TString mAlternativeName;
  TPtr<TReferenceCountable> mValueConverter;
  bool mSelected = false;
  // Owned by this view (its linked values).
  TConstLinkedViewValue<TMidiMapping*>* mMappingLink = nullptr;
  TWeakPtr<TMidiMapping> mObservedMapping;
};

// The selected frame of the instance, or null.
TMidiMappingFrame* GetSelectedMappingFrame();
// Ends a running mode first, stores the owner's callbacks and switches to parameter mapping.
void BeginParameterMappingMode(const void* modeContext, TMidiMappingFrameStatics::TVisibilityPredicate visibility,
                               TMidiMappingFrameStatics::TLabelFunction label,
                               TMidiMappingFrameStatics::TRemoveAction removeAction);
// Deselects, switches the mode off and restores the default callbacks.
void EndParameterMappingMode();
// The global key handling's part: Delete or Back without modifiers while a mode is on and a
// frame is selected runs the remove action (parameter mapping), removes the selected
// parameter's MIDI mapping (one undo step) and deselects. True when the key was used.
bool HandleMappingFrameKey(const TKeyboardKey& key);
