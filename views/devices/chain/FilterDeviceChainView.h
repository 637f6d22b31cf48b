#pragma once

// TFilterDeviceChainView: the editor of one device chain: a horizontally scrolling row
// (TFilterDeviceChainContentView) of one device view per device, in chain order. It keeps no
// chain state of its own; the row follows the chain document's list events, and every change
// goes through the chain's undoable operations.
//
//   TPtr<TFilterDeviceChainView> chainView = new TFilterDeviceChainView(&track->FilterDevices());
//   chainView->SetSize(800, 146);
//
// The wheel scrolls the row by 64 pixels, except over a multi-line text field of a device that
// has the focus or its own scroll bar. Variants (inner chains of splitting devices, the sample
// chains) override the slots.
//
// The chain view is its row's owner (FilterDeviceChainContentOwner.h): the row asks it for its
// drops, its menu and the entries of the chain's commands, and never includes it.
//
// The commands below are the actions of the "DSP Chain" key bindings
// (FilterDeviceChainKeyBindings.h, built here beside them), of the chain's context menu and of
// drops into the row; each
// is one undoable operation of the chain or device document, and each does nothing without
// the device it needs. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/DeviceDescription.h"
#include "views/devices/chain/FilterDeviceChainContentOwner.h"

class TFilterDevice;
class TFilterDeviceChainContentView;
class TFilterDeviceContainer;
class TMultilineTextField;
class TScrollerView;

class TFilterDeviceChainView : public TFocusRootView, public TFilterDeviceChainContentOwner {
public:
  static constexpr int kWheelStep = 64;
  // The drag highlight frame over an empty inner chain: as tall as a device view.
  static constexpr int kDragHighlightHeight = 116;

  explicit TFilterDeviceChainView(TFilterDeviceContainer* chain);

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;
  // The highlight frame while a drag is over an empty inner chain.
  void DrawOverlay(TSurface& port) override;

  // ---- slots, in order
  TWeakReferenceable* ContentOwnerObject() override { return this; }
  bool IsDeviceVisible(TFilterDevice* device, int index) override { return true; }
  // Called by the content after every layout.
  void OnContentResized() override;

  // The drops of the row (FilterDeviceChainContentView.h): a new device from the device list,
  // applied its preset first, inserted and selected; an existing device moved within the chain
  // or from another one (one undo step for both chains), or copied with operation 1.
  void InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) override;
  void MoveOrCopyDevice(TFilterDevice* device, int index, int operation) override;
  // The entry of DeviceChainMenuEntry (FilterDeviceChainKeyBindings.h).
  TPtr<TMenuEntry> ChainCommandEntry(const char16_t* caption, const char16_t* bindingName, bool beginsGroup,
                                     bool enabled) override;
  // Opens the chain's own menu (no device selected); tests capture it instead.
  void OpenContextMenu(TView* owner, const TString& title, const TPointT<int>& point,
                       const TContextMenuEntries& entries) override;

  // The mixer's view (and the view after the devices) go for good.
  void HideMixerDevice();

  // ---- the device list the chain inserts favourites from and Tab focuses; its device path
  // names the kinds it lists.
  void SetDeviceList(TFocusRootView* list, const TString& devicePath);
  TFocusRootView* DeviceList() const override { return mDeviceList.Get(); }
  const TString& DeviceListPath() const override { return mDeviceListPath; }

  // ---- commands
  // The chain view commands act on: the focused chain view of the topmost dialog's (else the
  // main window's) frame, unless a menu entry runs; else the innermost chain view under that
  // frame's mouse position. Null when there is none.
  static TFilterDeviceChainView* FindTargetChainView();
  // The innermost chain view under the window point, children last-first before the view.
  static TFilterDeviceChainView* FindChainViewAt(TView* view, const TPointT<int>& point);

  TFilterDevice* SelectedDevice() const;
  void FocusDeviceList();
  void SelectPreviousDevice();
  void SelectNextDevice();
  void SelectFirstDevice();
  void SelectLastDevice();
  void MaximizeSelectedDevice();
  void MinimizeSelectedDevice();
  void MaximizeAllDevices();
  void MinimizeAllDevices();
  void DeleteChain();
  void CopyChain();
  void PasteChain();
  void AppendChain();
  void CombineIntoRodudi();
  void LoadChainPreset();
  void SaveChainPreset();
  void DeleteSelectedDevice();
  void CopySelectedDevice();
  void CutSelectedDevice();
  void PasteDevice();
  void PasteSelectedDeviceSettings();
  void InitSelectedDeviceSettings();
  void RenameSelectedDevice();
  void MoveSelectedDeviceLeft();
  void MoveSelectedDeviceRight();
  void ToggleSelectedDeviceActive();
  void ToggleSelectedDeviceEditor();

  TScrollerView* Scroller() const { return mScroller.Get(); }
  TFilterDeviceChainContentView* Content() const { return mContent.Get(); }
  TFilterDeviceContainer* Chain() const { return mChain.Get(); }

private:
  bool OnWheel(int x, int y, int modifiers, bool up);
  void SetAllMaximized(bool maximized);
  void ScrollSelectedDeviceIntoView();
  // The multi-line text field of a device view under the point (window coordinates), or null.
  TMultilineTextField* FindMultilineTextFieldAt(int x, int y) const;

  TPtr<TScrollerView> mScroller;
  TPtr<TFilterDeviceChainContentView> mContent;
  TPtr<TFilterDeviceContainer> mChain;
  TWeakPtr<TFocusRootView> mDeviceList;
  TString mDeviceListPath;
};
