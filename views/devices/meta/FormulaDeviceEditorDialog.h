#pragma once

// TFormulaDeviceEditorDialog: the resizable "Formula Editor" window in which a "*Formula"
// device's code is edited with more room than its view's inline editor. Its "Edit" page holds
// the functions field (with the language support of formulas) above the one-line formula
// field, its "Help" page a fixed reference of the formula language; the status row below shows
// the warning indicator, the device's status and the page switch. It blocks nothing else.
//
//   new TFormulaDeviceEditorDialog(device, [view] { view->OnExternalEditorClosed(); });
//
// One dialog per plug-in instance is the current one (Instance); a new one becomes current and
// the former current one comes back when the new one dies. The close action runs once, when
// the native window goes, before the placement is stored into the "Formula Editor" group of
// the device preferences. The dialog holds its device, so the device lives as long as the
// dialog. GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "gui/text/lsp/LspService.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>

class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFormulaMetaDevice;
class TMultilineScriptTextField;
class TObservable;
class TRecolorableBitmapView;
class TSwitchableView;
class TTextView;
template <class T>
class TSwitchButtonField;

// The dialog's pages.
enum class TFormulaEditorPage { kEdit, kHelp };

template <>
struct TEnumValueNames<TFormulaEditorPage> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Edit", "Help"};
    return kNames;
  }
};

class TFormulaDeviceEditorDialog : public TGloballyAccessible<TFormulaDeviceEditorDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFormulaDeviceEditorDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotFormulaDeviceEditorDialogPrevious;
  // The smallest content area the window can be sized to.
  static constexpr int kMinimumContentWidth = 400;
  static constexpr int kMinimumContentHeight = 400;
  // The window opens this much larger than its smallest size when no size is stored.
  static constexpr int kDefaultExtraWidth = 100;
  static constexpr int kDefaultExtraHeight = 50;

  using TActivePage = TFormulaEditorPage;
  using TCloseAction = std::function<void()>;

  // Registers as the current dialog, builds the pages and shows the window (at the stored
  // placement, else centred on its parent).
  TFormulaDeviceEditorDialog(TFormulaMetaDevice* device, TCloseAction closeAction);
  ~TFormulaDeviceEditorDialog() override;

  // The current dialog whose window is open, or null.
  static TFormulaDeviceEditorDialog* OpenInstance();
  // Language support of the functions field: the workspace "Formula" and the formula type
  // library in the resource folder, the built-ins a formula cannot use switched off.
  static TLspService::TSettings FormulaLanguageSettings();

  // ---- window slots
  // The close action, then the placement is stored.
  void OnClosed() override;
  // The main column takes the size of the content area.
  void OnResized() override;

  TFormulaMetaDevice* Device() const { return mDevice.Get(); }
  // Not saved: every dialog opens on "Edit".
  TObservableEnum<TActivePage> mActivePage;

  // ---- parts, for tests
  TView* Page(TActivePage page) const;
  TSwitchableView* Pages() const { return mPages.Get(); }
  TMultilineScriptTextField* FunctionsField() const { return mFunctionsField.Get(); }
  TMultilineScriptTextField* FormulaField() const { return mFormulaField.Get(); }
  TMultilineScriptTextField* HelpView() const { return mHelpView.Get(); }
  // Null when the skin lacks the warning icon.
  TRecolorableBitmapView* ErrorIndicator() const { return mErrorIndicator.Get(); }
  TTextView* StatusText() const { return mStatusText.Get(); }
  TSwitchButtonField<int>* PageSwitch() const { return mPageSwitch.Get(); }
  TDynamicColumnLayoutView* MainColumn() const { return mMainColumn.Get(); }

private:
  TPtr<TView> BuildEditPage();
  TPtr<TView> BuildHelpPage();
  TPtr<TDynamicRowLayoutView> BuildStatusRow();
  void OnActivePageChanged();
  void OnFormulaEditingChanged(TObservable* sender, int code);
  void ShowInfoState();
  void Unobserve();

  // The help page's own lines; declared first, so that they outlive the page that shows them.
  TObservableList<TObservableBaseType<TString>> mHelpLines;
  TPtr<TView> mPageViews[2];
  TPtr<TSwitchableView> mPages;
  TPtr<TDynamicColumnLayoutView> mMainColumn;
  TPtr<TFormulaMetaDevice> mDevice;
  TPtr<TRecolorableBitmapView> mErrorIndicator;
  TPtr<TMultilineScriptTextField> mFunctionsField;
  TPtr<TMultilineScriptTextField> mFormulaField;
  TPtr<TMultilineScriptTextField> mHelpView;
  TPtr<TTextView> mStatusText;
  TPtr<TSwitchButtonField<int>> mPageSwitch;
  TCloseAction mCloseAction;
  bool mObserving = false;
};

// The help page's reference of the formula language: 67 lines, each ended by a line feed.
TString FormulaEditorHelpText();
