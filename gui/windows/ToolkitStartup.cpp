#include "gui/windows/ToolkitStartup.h"

#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/skin/SkinColorsTranslator.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/multiline/MultilineTextFieldWindow.h"
#include "gui/windows/MessageDialog.h"
#include "gui/windows/ToolTipWindow.h"

#include <atomic>

namespace {

std::atomic<TSkinFactory> gToolkitSkinFactory{nullptr};

std::array<TObservableBaseType<TColor>, kGreyTableSize>* ToolkitMakeGreyTable() {
  auto* table = new std::array<TObservableBaseType<TColor>, kGreyTableSize>();
  for (int i = 0; i < kGreyTableSize; ++i) {
    const int grey = i * 255 / 15;
    (*table)[size_t(i)].SetValue(TColor(grey, grey, grey));
  }
  return table;
}

}  // namespace

void SetSkinFactory(TSkinFactory factory) { gToolkitSkinFactory.store(factory, std::memory_order_release); }

TSkinFactory SkinFactory() { return gToolkitSkinFactory.load(std::memory_order_acquire); }

const std::array<TObservableBaseType<TColor>, kGreyTableSize>& GreyTable() {
  // Built once and kept for the process: every instance shares the same constant greys.
  static const std::array<TObservableBaseType<TColor>, kGreyTableSize>* const table = ToolkitMakeGreyTable();
  return *table;
}

TSkin* CreateToolkitSkin() {
  // A skin whose construction throws leaves the slot empty (the singleton clears it) and the
  // exception goes on to the caller.
  TSkin* skin = nullptr;
  if (const TSkinFactory factory = SkinFactory()) {
    skin = TSingleton<TSkin>::CreateInstanceFrom(factory);
  } else {
    skin = TSkin::CreateInstance();
  }
  skin->OnCreated();
  return skin;
}

void InitializeGuiToolkit() {
  // Node-list views keep their tree states in these documents.
  RegisterNodeListPresetClasses();
  RegisterSkinColorsTranslator();
  TBaseViewsPrefs::CreateInstance()->OnCreated();
  TSkinColors::CreateInstance()->OnCreated();
  CreateToolkitSkin();
  GreyTable();
  // The mouse routing shows its tooltips in the toolkit's tooltip windows.
  InstallToolTipWindowPresenter();
  // From here on the instance's message boxes are toolkit dialogs (where one can be shown).
  InstallToolkitMessageBoxHandler();
  // Multi-line fields of the plug-in's editor window edit in a floating window over them.
  TMultilineTextField::SetEditWindowOpener(&OpenMultilineTextFieldWindow);
}
