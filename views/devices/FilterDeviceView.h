#pragma once

// TFilterDeviceView: the frame of every device editor inside a device chain: a panel 124 pixels
// high bound to one device document, with a header (title and preset controls), the frame
// buttons (delete, minimise, move left, move right, bypass), a minimised form (a narrow strip
// with delete, maximise, bypass and the device name written vertically), the selection
// highlight, dragging the device, its context menu and double click to minimise or maximise.
//
// The editor views of the devices derive from it, put their widgets into its content view and
// build the frame from their constructors:
//
//   TShaperDeviceView::TShaperDeviceView(TShaperDevice* device) : TFilterDeviceView(device) {
//     AddToContent(rack);          // the device's own widgets, laid out in racks
//     BuildFrame(300);             // the header becomes 210 wide at x 86
//   }
//
// Minimised, selected and bypassed are document members of the device (mIsMaximized,
// mIsSelected, the is-active parameter): the view only observes and writes them, and edits the
// chain only through its undoable operations, so every action is one undo step and every view of
// the device follows. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Rect.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/SlideableView.h"
#include "views/devices/FilterDeviceHeaderOwner.h"

class TBackgroundView;
class TButton;
struct TEditorDoors;
class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceHeaderView;
class TObservable;
class TRowRack;
template <class T>
class TSwitchButton;

class TFilterDeviceView : public TSlideableView, public TFilterDeviceHeaderOwner {
public:
  static constexpr int kHeight = 124;
  // The header's default width is the content width less this.
  static constexpr int kHeaderWidthReserve = 90;
  static constexpr int kHeaderX = 86;

  explicit TFilterDeviceView(TFilterDevice* device);
  ~TFilterDeviceView() override;

  // ---- toolkit
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  // The selection frame and the vertical name go over the children.
  void DrawOverlay(TSurface& port) override;
  TString TooltipText() const override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  // ---- slots, in order
  // False: a frame without header and buttons (the mixer views).
  virtual bool HasHeader() const { return true; }
  bool HasPresetControls() const override { return true; }
  // False: the preset controls without the two compare buttons (a device without sound
  // settings to compare).
  bool HasComparePresets() const override { return true; }
  // False gives the header's title no width.
  bool ShowsHeaderTitle() const override { return true; }
  // False: clicks select nothing and no selection is drawn (the post-mixer views).
  virtual bool IsSelectable() const { return true; }
  // Once, at the end of BuildFrame.
  virtual void OnFrameBuilt() {}
  // The editor's doors (views/prefs/EditorDoors.h), handed on by the view factory as soon as it
  // made the panel, before anyone else sees it (a panel made directly, as in a test, gets them
  // from its maker or never): a panel that reaches the engine's timing or the audio device keeps
  // the door it uses and starts following what is behind it.
  virtual void HandDoors(const TEditorDoors& doors) {}
  virtual bool HandlesDoubleClick() const { return true; }
  // The display name, or its part after the last colon (a plug-in's name behind a format
  // prefix), trimmed; never empty.
  TString HeaderTitle() const override;
  // The short name written vertically while minimised.
  virtual TString DeviceName() const;

  // ---- the frame
  // Width W is the content width; header width -1 takes W - 90. Builds the background, the
  // header and both button rows (when HasHeader), the content view, then lays them out.
  void BuildFrame(int width, int headerWidth = -1);
  // Takes the frame and the content view away again, so that BuildFrame can build them anew
  // (views whose frame follows a changing device; the left column stays).
  void ClearFrame();
  void SetContentWidth(int width, int headerWidth = -1);
  void AddToContent(TView* view);
  void ApplyMaximizedState(bool maximized);
  void UpdateMoveButtons();
  // An optional column at the left edge; every frame part moves right by its width. Set it
  // before BuildFrame.
  void SetLeftColumn(TView* column);
  // The area of the vertical name, relative to the view.
  TRectT<int> MinimizedNameRect() const;
  // The vertical name as it fits the minimised strip.
  TString AbbreviatedDeviceName() const;

  // ---- the context menu: the device's entries, the extra ones before the last group
  void ShowContextMenu(const TPointT<int>& point, const TContextMenuEntries& extraEntries);
  TContextMenuEntries ContextMenuEntries(const TContextMenuEntries& extraEntries);

  // ---- what the frame buttons do, each one undo step
  void RemoveFromChain();
  void ToggleMaximized();
  // Every other device of the chain from index 1 on minimised, this one maximised.
  void MaximizeOnlyThis();
  // Once, or as far as the chain lets the device go.
  void MoveLeft(bool asFarAsPossible);
  void MoveRight(bool asFarAsPossible);

  // ---- parts
  TFilterDevice* Device() const { return mDevice.Get(); }
  // Null for a device outside a chain.
  TFilterDeviceContainer* Chain() const;
  TFilterDeviceHeaderView* Header() const { return mHeader.Get(); }
  TBackgroundView* FrameBackground() const { return mFrameBackground.Get(); }
  TView* LeftColumn() const { return mLeftColumn.Get(); }
  TButton* MoveLeftButton() const { return mMoveLeftButton.Get(); }
  TButton* MoveRightButton() const { return mMoveRightButton.Get(); }
  TRowRack* MaximizedRow() const { return mMaximizedRow.Get(); }
  TView* ContentView() const { return mContentView.Get(); }
  TRowRack* MinimizedRow() const { return mMinimizedRow.Get(); }
  TRowRack* ExtraMinimizedRow() const { return mExtraMinimizedRow.Get(); }
  int ContentWidth() const { return mContentWidth; }
  const TString& MenuName() const { return mMenuName; }
  void SetMenuName(const TString& name) { mMenuName = name; }

  // Opens the header's preset menu, named by the menu name followed by " Header"; a view that
  // shows its menus elsewhere replaces it.
  void OpenPresetMenu(TView* header, const TPointT<int>& point, const TContextMenuEntries& entries) override;
  TWeakReferenceable* HeaderOwnerObject() override { return this; }

protected:
  // Opens the built menu; a view that shows its menu elsewhere replaces it.
  virtual void OpenContextMenu(const TPointT<int>& point, const TContextMenuEntries& entries);

private:
  void BuildButtonRows();
  void Move(bool towardsStart, bool asFarAsPossible);
  void AddBypassSwitch(TRowRack& row, int width);
  void SetMaximized(TFilterDevice& device, bool maximized) const;
  bool IsMinimized() const;
  int LeftColumnWidth() const;
  // The press lies on the header's free area (window coordinates).
  bool IsOnHeaderFreeArea(int x, int y) const;
  void SelectThisDevice() const;
  void OnBypassClicked(int code);
  void OnActiveValueChanged(TObservable* sender, int code);
  void OnNameChanged();
  void OnSelectionChanged(TObservable* sender, int code);
  void OnMaximizedChanged();

  TPtr<TFilterDeviceHeaderView> mHeader;
  TPtr<TBackgroundView> mFrameBackground;
  TPtr<TView> mLeftColumn;
  TPtr<TButton> mMoveLeftButton;
  TPtr<TButton> mMoveRightButton;
  TPtr<TRowRack> mMaximizedRow;
  TPtr<TView> mContentView;
  TPtr<TRowRack> mMinimizedRow;
  TPtr<TRowRack> mExtraMinimizedRow;
  int mContentWidth = -1;
  TString mMenuName;
  TPtr<TFilterDevice> mDevice;
  std::vector<TPtr<TSwitchButton<float>>> mBypassSwitches;
};
