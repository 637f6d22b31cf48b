/*
 * Turns key presses and menu choices into calls on the sample effects mixer. A small set of
 * function templates makes a plain function for each operation, and one constant table pairs those
 * functions with a group, a name and a default key. Registration hands the table to the keyboard
 * bindings under the mixer's view class, while the rows' menus look an action up in the same table
 * by its name. Both ways end in TMixer::Instance(), so nothing here holds a mixer, and an action
 * does nothing when there is none.
 */
#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/instrument/effects/SampleEffectsMixerView.h"

#include <cstdint>
#include <typeindex>

namespace {

// 0 a press, 1 a release.
constexpr uint32_t kSampleFxMixerKeyPress = 0;
// Only the Rename Chain binding acts on this kind; the other actions in the table wait for the
// press.
constexpr uint32_t kSampleFxMixerKeyRelease = 1;

using TMixer = TSampleEffectsMixerView;

// Both the kind and the operation are template arguments, so each pair becomes a function of its
// own without captured state, which the table can store as a plain pointer.
template <uint32_t kKind, void (TMixer::*Operation)()>
void SampleFxMixerAction(uint32_t kind, bool) {
  // The function is written for both kinds of event; without this test an operation would run
  // twice for one keystroke, once on the press and once on the release.
  if (kind != kKind) {
    return;
  }
  // The mixer is looked up at the moment of the call, not when the table is built, so the table
  // can exist before and after any mixer does.
  if (TMixer* mixer = TMixer::Instance()) {
    (mixer->*Operation)();
  }
}

// Shorthand for the common case: the address of the action that runs Operation on a press and
// ignores a release.
template <void (TMixer::*Operation)()>
constexpr TKeyBindingAction::TFunction kSampleFxMixerOnPress = &SampleFxMixerAction<kSampleFxMixerKeyPress, Operation>;

// Navigate takes an argument, so it does not fit SampleFxMixerAction; the direction is fixed as a
// template argument instead, giving one function per direction.
template <int kDirection>
void SampleFxMixerNavigate(uint32_t kind, bool) {
  if (kind != kSampleFxMixerKeyPress) {
    return;
  }
  if (TMixer* mixer = TMixer::Instance()) {
    mixer->Navigate(kDirection);
  }
}

// The names are also lookup keys for SampleFxMixerKeyAction: a changed name must be changed in the
// menus that ask for it too. A second key for one operation is an entry of its own, as with Delete
// Device and Delete Device (2nd). Copy Device and Copy Device Settings run the same operation; the
// difference lies in which paste follows.
const TViewKeyBinding kSampleFxMixerBindings[] = {
    {u"Navigation", u"Move Left", &SampleFxMixerNavigate<TMixer::kPreviousDevice>, 0, 0, true, u"Left"},
    {u"Navigation", u"Move Right", &SampleFxMixerNavigate<TMixer::kNextDevice>, 0, 0, true, u"Right"},
    {u"Navigation", u"Move Up", &SampleFxMixerNavigate<TMixer::kPreviousChain>, 0, 0, true, u"Up"},
    {u"Navigation", u"Move Down", &SampleFxMixerNavigate<TMixer::kNextChain>, 0, 0, true, u"Down"},
    {u"Navigation", u"Select First Device", &SampleFxMixerNavigate<TMixer::kFirstDevice>, 0, 0, false,
     u"Home"},
    {u"Navigation", u"Select Last Device", &SampleFxMixerNavigate<TMixer::kLastDevice>, 0, 0, false, u"End"},
    {u"Navigation", u"Select Next Chain", kSampleFxMixerOnPress<&TMixer::SelectNextChain>, 0, 0, true,
     u"Tab"},
    {u"Navigation", u"Select Previous Chain", kSampleFxMixerOnPress<&TMixer::SelectPreviousChain>, 0, 0, true,
     u"Shift + Tab"},
    {u"Device", u"Delete Device", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, 0, 0, false,
     u"Delete"},
    {u"Device", u"Delete Device (2nd)", kSampleFxMixerOnPress<&TMixer::DeleteSelectedDevice>, 0, 0, false,
     u"Back"},
    {u"Device", u"Cut Device", kSampleFxMixerOnPress<&TMixer::CutSelectedDevice>, 0, 0, false,
     u"Control + X"},
    {u"Device", u"Copy Device", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, 0, 0, false,
     u"Control + C"},
    {u"Device", u"Insert Device", kSampleFxMixerOnPress<&TMixer::PasteDevice>, 0, 0, false, u"Control + V"},
    {u"Device", u"Rename Device", kSampleFxMixerOnPress<&TMixer::RenameSelectedDevice>, 0, 0, false,
     u"Control + R"},
    {u"Device", u"Move Device Left", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceLeft>, 0, 0, true,
     u"Alt + Control + Left"},
    {u"Device", u"Move Device Right", kSampleFxMixerOnPress<&TMixer::MoveSelectedDeviceRight>, 0, 0, true,
     u"Alt + Control + Right"},
    {u"Device", u"Copy Device Settings", kSampleFxMixerOnPress<&TMixer::CopySelectedDevice>, 0, 0, false,
     u"Shift + Control + C"},
    {u"Device", u"Paste Device Settings", kSampleFxMixerOnPress<&TMixer::PasteDeviceSettings>, 0, 0, false,
     u"Shift + Control + V"},
    {u"Device", u"Init Device Settings", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>, 0, 0,
     false, u"Shift + Control + Delete"},
    {u"Device", u"Init Device Settings (2nd)", kSampleFxMixerOnPress<&TMixer::InitSelectedDeviceSettings>, 0,
     0, false, u""},
    {u"Device", u"Bypass/Activate Device", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceBypass>, 0, 0,
     false, u"Return"},
    {u"Device", u"Open Editor", kSampleFxMixerOnPress<&TMixer::ToggleSelectedDeviceEditor>, 0, 0, false,
     u"Control + Return"},
    {u"Device Chain", u"Insert New Chain", kSampleFxMixerOnPress<&TMixer::InsertNewChain>, 0, 0, false,
     u"Control + T"},
    {u"Device Chain", u"Delete Chain", kSampleFxMixerOnPress<&TMixer::DeleteSelectedChain>, 0, 0, false,
     u"Shift + Control + T"},
    {u"Device Chain", u"Duplicate Chain", kSampleFxMixerOnPress<&TMixer::DuplicateSelectedChain>, 0, 0, false,
     u"Control + D"},
    // On the release: the rename field must not get the key that opened it.
    {u"Device Chain", u"Rename Chain",
     &SampleFxMixerAction<kSampleFxMixerKeyRelease, &TMixer::RenameSelectedChain>, 0, 0, false,
     u"Shift + Control + R"},
    {u"Device Chain", u"Cut All Devices", kSampleFxMixerOnPress<&TMixer::CutAllDevices>, 0, 0, false,
     u"Shift + Alt + X"},
    {u"Device Chain", u"Copy All Devices", kSampleFxMixerOnPress<&TMixer::CopyAllDevices>, 0, 0, false,
     u"Shift + Alt + C"},
    {u"Device Chain", u"Paste All Devices", kSampleFxMixerOnPress<&TMixer::PasteAllDevices>, 0, 0, false,
     u"Shift + Alt + V"},
    {u"Device Chain", u"Delete All Devices", kSampleFxMixerOnPress<&TMixer::DeleteAllDevices>, 0, 0, false,
     u""},
    {u"Device Chain", u"Load DSP Chain...", kSampleFxMixerOnPress<&TMixer::LoadChainPreset>, 0, 0, false,
     u""},
    {u"Device Chain", u"Save DSP Chain As...", kSampleFxMixerOnPress<&TMixer::SaveChainPreset>, 0, 0, false,
     u""},
};

}  // namespace

// The type passed with the table is that of the mixer view, which ties the bindings to views of
// that class.
void RegisterSampleFxMixerKeyBindings(TKeyboardBindings& bindings) {
  const TString category(u"Sample FX Mixer");
  RegisterViewKeyBindings(bindings, category, typeid(TSampleEffectsMixerView), kSampleFxMixerBindings);
}

// Searches the same table that is registered, so a menu entry and its key cannot come to run
// different operations.
TKeyBindingFunction SampleFxMixerKeyAction(const char16_t* name) {
  return ViewKeyBindingAction(kSampleFxMixerBindings, TString(name));
}
