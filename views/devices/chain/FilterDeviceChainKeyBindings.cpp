/*
 * Gives the chain view's commands names and default keys, and lets menus run the same functions by
 * name. One constant table feeds both paths: registration hands it to the keyboard bindings, and
 * the menu helpers search it by binding name. An action stores no view. It asks for the target
 * chain view each time it runs, so one table serves however many chain views exist.
 */
#include "views/devices/chain/FilterDeviceChainKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/devices/chain/FilterDeviceChainView.h"

#include <typeinfo>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace device_chain_keys {

using namespace view_keys;

using TChainView = TFilterDeviceChainView;

// The command is a template argument, so each instantiation is a plain function without captured
// state and its address can stand in the constant table. With no target view the call does
// nothing.
template <void (TChainView::*Command)()>
void ChainAction(uint32_t kind, bool) {
  // Only kind 0, the key press, goes on; without this test, other kinds of event for the same key
  // would run the command again.
  if (kind != 0) {
    return;
  }
  if (TChainView* view = TChainView::FindTargetChainView()) {
    // Holds the view until the command returns, since a command may open a dialog or change the
    // chain while it still uses the view's members.
    const TPtr<TChainView> keep(view);
    (view->*Command)();
  }
}

// Cutting takes two member calls, which the one-command template cannot express, so it repeats the
// same kind test and target lookup.
void CutChainAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TChainView* view = TChainView::FindTargetChainView()) {
    const TPtr<TChainView> keep(view);
    // The copy has to come first: once DeleteChain has run, there are no removed devices left to
    // put on the clipboard.
    view->CopyChain();
    view->DeleteChain();
  }
}

// The second text of a row is also its lookup key, so renaming one means changing the menu callers
// that pass it. Rows may share an action: Delete and Back both remove the selected device. Rows
// with kNoKey have no default key but can still be found by name.
const TViewKeyBinding kBindings[] = {
    {u"Navigation", u"Set Focus to List", &ChainAction<&TChainView::FocusDeviceList>, kTab, 0, false},
    {u"Navigation", u"Select Previous Device", &ChainAction<&TChainView::SelectPreviousDevice>, kLeft, 0,
     true},
    {u"Navigation", u"Select Next Device", &ChainAction<&TChainView::SelectNextDevice>, kRight, 0, true},
    {u"Navigation", u"Select First Device", &ChainAction<&TChainView::SelectFirstDevice>, kHome, 0, true},
    {u"Navigation", u"Select Last Device", &ChainAction<&TChainView::SelectLastDevice>, kEnd, 0, true},
    {u"Navigation", u"Maximize Device", &ChainAction<&TChainView::MaximizeSelectedDevice>, kUp, 0, false},
    {u"Navigation", u"Minimize Device", &ChainAction<&TChainView::MinimizeSelectedDevice>, kDown, 0, false},
    {u"Navigation", u"Maximize All", &ChainAction<&TChainView::MaximizeAllDevices>, kUp, kControl, false},
    {u"Navigation", u"Minimize All", &ChainAction<&TChainView::MinimizeAllDevices>, kDown, kControl, false},
    {u"Edit", u"Delete Device Chain", &ChainAction<&TChainView::DeleteChain>, kNoKey, 0, false},
    {u"Edit", u"Cut Device Chain", &CutChainAction, Letter('X'), kShift | kAlt, false},
    {u"Edit", u"Copy Device Chain", &ChainAction<&TChainView::CopyChain>, Letter('C'), kShift | kAlt, false},
    {u"Edit", u"Paste Device Chain", &ChainAction<&TChainView::PasteChain>, Letter('V'), kShift | kAlt,
     false},
    {u"Edit", u"Append Device Chain", &ChainAction<&TChainView::AppendChain>, Letter('I'), kShift | kAlt,
     false},
    {u"Edit", u"Combine Devices into Rodudi", &ChainAction<&TChainView::CombineIntoRodudi>, Letter('D'),
     kShift | kAlt, false},
    {u"Edit", u"Load DSP Chain", &ChainAction<&TChainView::LoadChainPreset>, kNoKey, 0, false},
    {u"Edit", u"Save DSP Chain", &ChainAction<&TChainView::SaveChainPreset>, kNoKey, 0, false},
    {u"Edit", u"Delete Device", &ChainAction<&TChainView::DeleteSelectedDevice>, kDelete, 0, false},
    {u"Edit", u"Delete Device (2nd)", &ChainAction<&TChainView::DeleteSelectedDevice>, kBack, 0, false},
    {u"Edit", u"Cut Device", &ChainAction<&TChainView::CutSelectedDevice>, Letter('X'), kControl, false},
    {u"Edit", u"Copy Device", &ChainAction<&TChainView::CopySelectedDevice>, Letter('C'), kControl, false},
    {u"Edit", u"Paste Device", &ChainAction<&TChainView::PasteDevice>, Letter('V'), kControl, false},
    {u"Edit", u"Rename Device", &ChainAction<&TChainView::RenameSelectedDevice>, Letter('R'), kControl,
     false},
    {u"Edit", u"Move Device Left", &ChainAction<&TChainView::MoveSelectedDeviceLeft>, kLeft, kControl | kAlt,
     true},
    {u"Edit", u"Move Device Right", &ChainAction<&TChainView::MoveSelectedDeviceRight>, kRight,
     kControl | kAlt, true},
    {u"Edit", u"Init Device Settings", &ChainAction<&TChainView::InitSelectedDeviceSettings>, kDelete,
     kShift | kControl, false},
    {u"Edit", u"Init Device Settings (2nd)", &ChainAction<&TChainView::InitSelectedDeviceSettings>, kBack,
     kShift | kControl, false},
    {u"Edit", u"Copy Device Settings", &ChainAction<&TChainView::CopySelectedDevice>, Letter('C'),
     kShift | kControl, false},
    {u"Edit", u"Paste Device Settings", &ChainAction<&TChainView::PasteSelectedDeviceSettings>, Letter('V'),
     kShift | kControl, false},
    {u"Edit", u"Bypass/Activate Device", &ChainAction<&TChainView::ToggleSelectedDeviceActive>, kReturn, 0,
     false},
    {u"Edit", u"Open Editor", &ChainAction<&TChainView::ToggleSelectedDeviceEditor>, kReturn, kControl,
     false},
};

}  // namespace device_chain_keys
}  // namespace

void RegisterDeviceChainKeyBindings(TKeyboardBindings& bindings) {
  using namespace device_chain_keys;
  const TString category(u"DSP Chain");
  RegisterViewKeyBindings(bindings, category, typeid(TFilterDeviceChainView), kBindings);
}

TKeyBindingFunction DeviceChainBindingFunction(const char16_t* bindingName) {
  using namespace device_chain_keys;
  // Searches the same table that is registered, so a menu entry and its key cannot end up with
  // different actions.
  return ViewKeyBindingAction(kBindings, TString(bindingName));
}

TPtr<TMenuEntry> DeviceChainMenuEntry(const char16_t* caption, const char16_t* bindingName, bool beginsGroup,
                                      bool enabled) {
  const TPtr<TMenuEntry> entry(new TMenuEntry(DeviceChainBindingFunction(bindingName)));
  // The caption is separate from the binding name, so the menu text can change without breaking
  // the lookup above.
  entry->mName = ExpandProductPlaceholders(TString(caption));
  entry->mBeginsGroup = beginsGroup;
  entry->mIsEnabled = enabled;
  return entry;
}
