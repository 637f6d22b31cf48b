/*
 * Fills a table of shortcuts for the modulation matrix and hands it to RegisterViewKeyBindings
 * together with the view's type. Each action is a template instance with its member function or
 * direction compiled in, so the entries carry no state of their own. When a key event arrives, the
 * action first checks whether it is a press or a release, then asks for the current matrix and
 * calls it; without a matrix the key does nothing.
 */
#include "views/modulation/SampleModulationMatrixKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationMatrixView.h"

#include <cstdint>

namespace {

// 0 a press, 1 a release.
constexpr uint32_t kModulationMatrixKeyPress = 0;
constexpr uint32_t kModulationMatrixKeyRelease = 1;

// Operation: a member of the matrix or of one of its bases.
template <uint32_t kKind, auto Operation>
void ModulationMatrixAction(uint32_t kind, bool) {
  // Without this test the operation would run on the press and again on the release of one
  // keystroke.
  if (kind != kKind) {
    return;
  }
  // Looked up on each event instead of being stored, so a binding never holds on to a matrix that
  // has been closed.
  if (TSampleModulationMatrixView* matrix = TSampleModulationMatrixView::Instance()) {
    (matrix->*Operation)();
  }
}

// Shorthand for the usual case. An action that has to wait for the release names
// ModulationMatrixAction itself, as "Rename Set" does.
template <auto Operation>
constexpr TKeyBindingAction::TFunction kModulationMatrixOnPress = &ModulationMatrixAction<kModulationMatrixKeyPress, Operation>;

// Navigate needs an argument, which ModulationMatrixAction cannot pass on, so the direction is a
// template parameter here. It is one of the ENavigation values.
template <int kDirection>
void ModulationMatrixNavigate(uint32_t kind, bool) {
  if (kind != kModulationMatrixKeyPress) {
    return;
  }
  if (TSampleModulationMatrixView* matrix = TSampleModulationMatrixView::Instance()) {
    matrix->Navigate(kDirection);
  }
}

}  // namespace

void RegisterSampleModulationMatrixKeyBindings(TKeyboardBindings& bindings) {
  using namespace sample_modulation_matrix;
  using TMatrix = TSampleModulationMatrixView;
  const TString category(u"Sample Modulation Matrix");
  // The flag before the shortcut is true for the entries that step by one and false for those that
  // jump or edit. "Select First Set" goes to kNoneRow, the row above set 0.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Move Left", &ModulationMatrixNavigate<kPreviousTarget>, 0, 0, true, u"Left"},
      {u"Navigation", u"Move Right", &ModulationMatrixNavigate<kNextTarget>, 0, 0, true, u"Right"},
      {u"Navigation", u"Move Up", &ModulationMatrixNavigate<kPreviousSet>, 0, 0, true, u"Up"},
      {u"Navigation", u"Move Down", &ModulationMatrixNavigate<kNextSet>, 0, 0, true, u"Down"},
      {u"Navigation", u"Select First Set", &ModulationMatrixNavigate<kNoneRow>, 0, 0, false, u"Home"},
      {u"Navigation", u"Select Last Set", &ModulationMatrixNavigate<kLastSet>, 0, 0, false, u"End"},
      {u"Navigation", u"Select Next Set", kModulationMatrixOnPress<&TMatrix::SelectNextSet>, 0, 0, true,
       u"Tab"},
      {u"Navigation", u"Select Previous Set", kModulationMatrixOnPress<&TMatrix::SelectPreviousSet>, 0, 0,
       true, u"Shift + Tab"},
      {u"Sets", u"Insert New Set", kModulationMatrixOnPress<&TMatrix::InsertNewSet>, 0, 0, false,
       u"Control + T"},
      {u"Device Chain", u"Delete Set", kModulationMatrixOnPress<&TMatrix::DeleteSelectedSet>, 0, 0, false,
       u"Shift + Control + T"},
      {u"Device Chain", u"Duplicate Chain", kModulationMatrixOnPress<&TMatrix::DuplicateSelectedSet>, 0, 0,
       false, u"Control + D"},
      // On the release: the rename field must not get the key that opened it.
      {u"Device Chain", u"Rename Set",
       &ModulationMatrixAction<kModulationMatrixKeyRelease, &TMatrix::RenameSelectedSet>, 0, 0, false,
       u"Control + R"},
      {u"Device Chain", u"Cut All Devices", kModulationMatrixOnPress<&TMatrix::CutAllDevices>, 0, 0, false,
       u"Control + X"},
      {u"Device Chain", u"Copy All Devices", kModulationMatrixOnPress<&TMatrix::CopyAllDevices>, 0, 0, false,
       u"Control + C"},
      {u"Device Chain", u"Paste All Devices", kModulationMatrixOnPress<&TMatrix::PasteAllDevices>, 0, 0,
       false, u"Control + V"},
      {u"Device Chain", u"Delete All Devices", kModulationMatrixOnPress<&TMatrix::DeleteAllDevices>, 0, 0,
       false, u""},
      {u"Device Chain", u"Load Set...", kModulationMatrixOnPress<&TMatrix::LoadSetPreset>, 0, 0, false, u""},
      {u"Device Chain", u"Save Set As...", kModulationMatrixOnPress<&TMatrix::SaveSetPreset>, 0, 0, false,
       u""},
  };
  // The table is local, so nothing may keep a pointer into it after this call.
  RegisterViewKeyBindings(bindings, category, typeid(TSampleModulationMatrixView), table);
}
