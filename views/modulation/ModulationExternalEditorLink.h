#pragma once

// TModulationExternalEditorLink: what the envelope-based modulation device views share about
// the external envelope editor: the device's envelope at full size in the instance's envelope
// editor (TExternalEnvelopeView) under a title naming the set and the target
// ("Set 0B > Pitch Envelope"), the device's external-editor hooks through which
// other views ask for and toggle it, following the selected device, and the tear-down.
//
//   mExternalEditor = new TModulationExternalEditorLink(device, device->EditorHooks(), envelopeView,
//                                                      u"Stepper");
//   mExternalEditor->SetShown(true);
//
// On destruction the hooks are cleared; an editor still shown is closed by a function posted to
// the GUI role, so the closing runs after the current event and never inside a destructor that
// the place's own event may have caused. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observer.h"

class TEnvelopeView;
class TModulationExternalEditorHooks;
class TSampleModulationDevice;
template <class T>
class TSwitchButton;
template <class T>
class TValue;

class TModulationExternalEditorLink : public TObserver {
public:
  // The kind word stands in the title after the target: "Envelope", "Stepper".
  TModulationExternalEditorLink(TSampleModulationDevice* device, TModulationExternalEditorHooks& hooks,
                                TEnvelopeView* embeddedView, const char16_t* kindWord);
  ~TModulationExternalEditorLink() override;

  // The place shows this device's editor.
  bool IsShown() const;
  void SetShown(bool shown);
  // "<set name>" or "Set <position + 1 as %02X>", then " > <target> <kind word>".
  TString Title() const;
  static TString TitleFor(const TSampleModulationDevice& device, const char16_t* kindWord);
  // The "Ext. Editor" switch of the views, on the owner's linked shown state.
  static TPtr<TSwitchButton<bool>> NewSwitch(TValue<bool>* shown, int width);

  // The full-size editor's envelope view while it shows this device's envelope, else null.
  TEnvelopeView* ExternalView() const;

private:
  void OnSelectionChanged(TObservable* sender, int code);

  TPtr<TSampleModulationDevice> mDevice;
  TModulationExternalEditorHooks& mHooks;
  TWeakPtr<TEnvelopeView> mEmbeddedView;
  const char16_t* mKindWord;
};
