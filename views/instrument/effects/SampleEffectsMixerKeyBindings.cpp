#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "views/instrument/effects/SampleEffectsMixerView.h"

#include <cstdint>
#include <typeindex>

namespace {

// 0 a press, 1 a release.
constexpr uint32_t kSampleFxMixerKeyPress = 0;
constexpr uint32_t kSampleFxMixerKeyRelease = 1;

using TMixer = TSampleEffectsMixerView;

template <uint32_t kKind, void (TMixer::*Operation)()>
void SampleFxMixerAction(uint32_t kind, bool) {
  if (kind != kKind) {
    return;
  }
  if (TMixer* mixer = TMixer::Instance()) {
    (mixer->*Operation)();
  }
}

template <void (TMixer::*Operation)()>
constexpr TKeyBindingAction::TFunction kSampleFxMixerOnPress = &SampleFxMixerAction<kSampleFxMixerKeyPress, Operation>;

template <int kDirection>
void SampleFxMixerNavigate(uint32_t kind, bool) {
  if (kind != kSampleFxMixerKeyPress) {
    return;
  }
  if (TMixer* mixer = TMixer::Instance()) {
    mixer->Navigate(kDirection);
  }
}

struct TSampleFxMixerBinding {
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  // Empty: no default key.
  const char16_t* mKey;
  bool mRepeat;
};

const TSampleFxMixerBinding kSampleFxMixerBindings[] = {
    {u"Navigation", u"Move Left", &SampleFxMixerNavigate<TMixer::kPreviousDevice>, u"Left", true},
    {u"Navigation", u"Move Right", &SampleFxMixerNavigate<TMixer::kNextDevice>, u"Right", true},
    {u"Navigation", u"Move Up", &SampleFxMixerNavigate<TMixer::kPreviousChain>, u"Up", true},
    {u"Navigation", u"Move Down", &SampleFxMixerNavigate<TMixer::kNextChain>, u"Down", true},
    {u"Navigation", u"Select First Device", &SampleFxMixerNavigate<TMixer::kFirstDevice>, u"Home", false},
    {u"Navigation", u"Select Last Device", &SampleFxMixerNavigate<TMixer::kLastDevice>, u"End", false},
    {u"Navigation", u"Select Next Chain", kSampleFxMixerOnPress<&TMixer::SelectNextChain>, u"Tab", true},
    {u"Navigation", u"Select Previous Chain", kSampleFxMixerOnPress<&TMixer::SelectPreviousChain>, u"Shift + Tab",
     true},
    {u"Device", u"Delete Device", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, u"Delete", false},
    {u"Device", u"Delete Device (2nd)", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, u"Back", false},
    {u"Device", u"Cut Device", kSampleFxMixerOnPress<&TMixer::CutSelectedDevice>, u"Control + X", false},
    {u"Device", u"Copy Device", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, u"Control + C", false},
    {u"Device", u"Insert Device", kSampleFxMixerOnPress<&TMixer::PasteDevice>, u"Control + V", false},
    {u"Device", u"Rename Device", kSampleFxMixerOnPress<&TMixer::RenameSelectedDevice>, u"Control + R", false},
    {u"Device", u"Move Device Left", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceLeft>, u"Alt + Control + Left",
     true},
    {u"Device", u"Move Device Right", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceRight>,
     u"Alt + Control + Right", true},
    {u"Device", u"Copy Device Settings", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, u"Shift + Control + C",
     false},
    {u"Device", u"Paste Device Settings", kSampleFxMixerOnPress<&TMixer::PasteDeviceSettings>, u"Shift + Control + V",
     false},
    {u"Device", u"Init Device Settings", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>,
     u"Shift + Control + Delete", false},
    {u"Device", u"Init Device Settings (2nd)", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>, u"", false},
    {u"Device", u"Bypass/Activate Device", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceBypass>, u"Return",
     false},
    {u"Device", u"Open Editor", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceEditor>, u"Control + Return", false},
    {u"Device Chain", u"Insert New Chain", kSampleFxMixerOnPress<&TMixer::InsertNewChain>, u"Control + T", false},
    {u"Device Chain", u"Delete Chain", kSampleFxMixerOnPress<&TMixer::DeleteSelectedChain>, u"Shift + Control + T",
     false},
    {u"Device Chain", u"Duplicate Chain", kSampleFxMixerOnPress<&TMixer::DuplicateSelectedChain>, u"Control + D",
     false},
    // On the release: the rename field must not get the key that opened it.
    {u"Device Chain", u"Rename Chain", &SampleFxMixerAction<kSampleFxMixerKeyRelease, &TMixer::RenameSelectedChain>,
     u"Shift + Control + R", false},
    {u"Device Chain", u"Cut All Devices", kSampleFxMixerOnPress<&TMixer::CutAllDevices>, u"Shift + Alt + X", false},
    {u"Device Chain", u"Copy All Devices", kSampleFxMixerOnPress<&TMixer::CopyAllDevices>, u"Shift + Alt + C", false},
    {u"Device Chain", u"Paste All Devices", kSampleFxMixerOnPress<&TMixer::PasteAllDevices>, u"Shift + Alt + V", false},
    {u"Device Chain", u"Delete All Devices", kSampleFxMixerOnPress<&TMixer::DeleteAllDevices>, u"", false},
    {u"Device Chain", u"Load DSP Chain...", kSampleFxMixerOnPress<&TMixer::LoadChainPreset>, u"", false},
    {u"Device Chain", u"Save DSP Chain As...", kSampleFxMixerOnPress<&TMixer::SaveChainPreset>, u"", false},
};

TKeyboardKey SampleFxMixerKey(const char16_t* text) {
  TKeyboardKey key;
  if (text[0] != u'\0') {
    key.FromString(TString(text));
  }
  return key;
}

}  // namespace

void RegisterSampleFxMixerKeyBindings(TKeyboardBindings& bindings) {
  const TString category(u"Sample FX Mixer");
  bindings.AddCategory(category, typeid(TSampleEffectsMixerView));
  for (const TSampleFxMixerBinding& binding : kSampleFxMixerBindings) {
    bindings.AddBinding(category, TString(binding.mTopic), TString(binding.mName), TKeyBindingAction(binding.mAction),
                        SampleFxMixerKey(binding.mKey), binding.mRepeat);
  }
}

TKeyBindingFunction SampleFxMixerKeyAction(const char16_t* name) {
  const TString wanted(name);
  for (const TSampleFxMixerBinding& binding : kSampleFxMixerBindings) {
    if (TString(binding.mName) == wanted) {
      return binding.mAction;
    }
  }
  return nullptr;
}
