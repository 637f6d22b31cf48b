#include "views/modulation/SampleModulationMatrixKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "views/modulation/SampleModulationMatrixEdits.h"
#include "views/modulation/SampleModulationMatrixView.h"

#include <cstdint>

namespace {

// 0 a press, 1 a release.
constexpr uint32_t kModulationMatrixKeyPress = 0;
constexpr uint32_t kModulationMatrixKeyRelease = 1;

template <uint32_t kKind, void (TSampleModulationMatrixView::*Operation)()>
void ModulationMatrixAction(uint32_t kind, bool) {
  if (kind != kKind) {
    return;
  }
  if (TSampleModulationMatrixView* matrix = TSampleModulationMatrixView::Instance()) {
    (matrix->*Operation)();
  }
}

template <void (TSampleModulationMatrixView::*Operation)()>
constexpr TKeyBindingAction::TFunction kModulationMatrixOnPress = &ModulationMatrixAction<kModulationMatrixKeyPress, Operation>;

template <int kDirection>
void ModulationMatrixNavigate(uint32_t kind, bool) {
  if (kind != kModulationMatrixKeyPress) {
    return;
  }
  if (TSampleModulationMatrixView* matrix = TSampleModulationMatrixView::Instance()) {
    matrix->Navigate(kDirection);
  }
}

struct TModulationMatrixBinding {
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  // Empty: no default key.
  const char16_t* mKey;
  bool mRepeat;
};

TKeyboardKey ModulationMatrixKey(const char16_t* text) {
  TKeyboardKey key;
  if (text[0] != u'\0') {
    key.FromString(TString(text));
  }
  return key;
}

}  // namespace

void RegisterSampleModulationMatrixKeyBindings(TKeyboardBindings& bindings) {
  using namespace sample_modulation_matrix;
  using TMatrix = TSampleModulationMatrixView;
  const TString category(u"Sample Modulation Matrix");
  bindings.AddCategory(category, typeid(TSampleModulationMatrixView));
  const TModulationMatrixBinding table[] = {
      {u"Navigation", u"Move Left", &ModulationMatrixNavigate<kPreviousTarget>, u"Left", true},
      {u"Navigation", u"Move Right", &ModulationMatrixNavigate<kNextTarget>, u"Right", true},
      {u"Navigation", u"Move Up", &ModulationMatrixNavigate<kPreviousSet>, u"Up", true},
      {u"Navigation", u"Move Down", &ModulationMatrixNavigate<kNextSet>, u"Down", true},
      {u"Navigation", u"Select First Set", &ModulationMatrixNavigate<kNoneRow>, u"Home", false},
      {u"Navigation", u"Select Last Set", &ModulationMatrixNavigate<kLastSet>, u"End", false},
      {u"Navigation", u"Select Next Set", kModulationMatrixOnPress<&TMatrix::SelectNextSet>, u"Tab", true},
      {u"Navigation", u"Select Previous Set", kModulationMatrixOnPress<&TMatrix::SelectPreviousSet>, u"Shift + Tab", true},
      {u"Sets", u"Insert New Set", kModulationMatrixOnPress<&TMatrix::InsertNewSet>, u"Control + T", false},
      {u"Device Chain", u"Delete Set", kModulationMatrixOnPress<&TMatrix::DeleteSelectedSet>, u"Shift + Control + T", false},
      {u"Device Chain", u"Duplicate Chain", kModulationMatrixOnPress<&TMatrix::DuplicateSelectedSet>, u"Control + D", false},
      // On the release: the rename field must not get the key that opened it.
      {u"Device Chain", u"Rename Set", &ModulationMatrixAction<kModulationMatrixKeyRelease, &TMatrix::RenameSelectedSet>,
       u"Control + R", false},
      {u"Device Chain", u"Cut All Devices", kModulationMatrixOnPress<&TMatrix::CutAllDevices>, u"Control + X", false},
      {u"Device Chain", u"Copy All Devices", kModulationMatrixOnPress<&TMatrix::CopyAllDevices>, u"Control + C", false},
      {u"Device Chain", u"Paste All Devices", kModulationMatrixOnPress<&TMatrix::PasteAllDevices>, u"Control + V", false},
      {u"Device Chain", u"Delete All Devices", kModulationMatrixOnPress<&TMatrix::DeleteAllDevices>, u"", false},
      {u"Device Chain", u"Load Set...", kModulationMatrixOnPress<&TMatrix::LoadSetPreset>, u"", false},
      {u"Device Chain", u"Save Set As...", kModulationMatrixOnPress<&TMatrix::SaveSetPreset>, u"", false},
  };
  for (const TModulationMatrixBinding& binding : table) {
    bindings.AddBinding(category, TString(binding.mTopic), TString(binding.mName), TKeyBindingAction(binding.mAction),
                        ModulationMatrixKey(binding.mKey), binding.mRepeat);
  }
}
