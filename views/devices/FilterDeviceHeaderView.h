#pragma once

// TFilterDeviceHeaderView: the header line at the top of a device view: the device's title
// (its owner's HeaderTitle, in the bold font), by which the device is dragged and whose name is
// edited in place on a double click, and, for devices with presets, the preset controls: the
// compare buttons A and B (right click stores a snapshot of the device's settings, left click
// recalls it, both undoable and saved with the device), the arrows that step through the
// device's presets and the preset name (TFilterDevicePresetNameView), whose click opens the
// preset menu: the factory and user presets in sub-menus by the folders of their names, and
// saving, renaming, deleting, importing and exporting presets.
//
// The presets themselves belong to the device's preset layer (PresetDocumentNode.h), which
// reports every failure itself; the header only shows and drives them. The owner places and
// sizes the header and asks it to refresh its title whenever it lays itself out. GUI thread
// only.
//
// The header reaches its owner only through TFilterDeviceHeaderOwner (FilterDeviceHeaderOwner.h).

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/PresetInfo.h"
#include "views/devices/FilterDeviceHeaderOwner.h"

#include <optional>
#include <vector>

class TBackgroundView;
class TButton;
class TFilterDevice;
class TFilterDeviceHeaderView;
class TObservable;
class TRowRack;
class TTextField;
class TTextView;

// The preset name field of the header: the display text fitted to its width with trailing
// dots, the "*" of a modified preset always kept.
class TFilterDevicePresetNameView : public TView {
public:
  static constexpr int kNormalStyle = 27;
  static constexpr int kHoverStyle = 28;

  explicit TFilterDevicePresetNameView(TFilterDeviceHeaderView* header);

  void SetText(const TString& text);
  const TString& Text() const { return mText; }
  // What the background shows.
  TString ShownText() const;
  TBackgroundView* Background() const { return mBackground.Get(); }

  void OnResized() override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;

private:
  void Fit();
  bool OnRelease(int modifiers);

  TString mText;
  TPtr<TBackgroundView> mBackground;
  TWeakPtr<TFilterDeviceHeaderView> mHeader;
};

// One node of the preset menu tree: a folder (no preset) with children, or a preset leaf.
class TPresetMenuEntry : public TReferenceCountable {
public:
  struct TItem {
    TPresetInfo mInfo;
    int mIndex = -1;
  };

  // The tree over the items below the prefix ("" for the top, else ending with "/").
  TPresetMenuEntry(const TString& prefix, const std::vector<TItem>& items);
  // A leaf.
  TPresetMenuEntry(const TString& prefix, const TItem& item);

  int SmallestIndex() const;
  bool ContainsIndex(int index) const;
  // The menu entry: a leaf runs the choice with its index as command value; a folder is a
  // sub-menu captioned with its last folder name.
  TPtr<TMenuEntry> BuildMenuEntry(int selectedIndex, const std::function<void(int)>& choose) const;

  const TString& Prefix() const { return mPrefix; }
  const std::optional<TItem>& Item() const { return mItem; }
  const std::vector<TPtr<TPresetMenuEntry>>& Children() const { return mChildren; }

private:
  TString mPrefix;
  std::optional<TItem> mItem;
  std::vector<TPtr<TPresetMenuEntry>> mChildren;
};

class TFilterDeviceHeaderView : public TView {
public:
  static constexpr int kCompareButtonSize = 14;
  static constexpr int kArrowWidth = 12;
  static constexpr int kPresetNameWidth = 30;

  TFilterDeviceHeaderView(TFilterDevice* device, TFilterDeviceHeaderOwner* owner);
  ~TFilterDeviceHeaderView() override;

  void OnResized() override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  TString TooltipText() const override;

  // The title takes the owner's HeaderTitle and the header lays itself out again.
  void RefreshTitle();
  void RefreshPresetName();
  void UpdateCompareButtons();
  void UpdatePresetArrows();
  // The width the title takes (Class comment of the layout in the source).
  int TitleWidth() const;
  // The point (window coordinates) lies inside the header and on none of its controls.
  bool IsFreeAreaHit(const TPointT<int>& point) const;
  // The selected preset's trimmed name, "empty" for none, "*" behind a modified one.
  TString PresetDisplayText() const;

  // ---- compare presets (slot 0 is A, 1 is B), each one undo step
  void StoreComparePreset(int slot);
  void RecallComparePreset(int slot);

  // ---- the preset menu
  void ShowPresetMenu();
  TContextMenuEntries PresetMenuEntries();

  // ---- renaming in place
  void OpenRenameField();
  void CloseRenameField();

  TTextView* Title() const { return mTitle.Get(); }
  TFilterDevicePresetNameView* PresetNameView() const { return mPresetNameView.Get(); }
  TRowRack* ButtonRow() const { return mButtonRow.Get(); }
  TRowRack* PresetGroup() const { return mPresetGroup.Get(); }
  TButton* CompareButton(int slot) const { return slot == 0 ? mCompareA.Get() : mCompareB.Get(); }
  TButton* PreviousButton() const { return mPrevious.Get(); }
  TButton* NextButton() const { return mNext.Get(); }
  TTextField* RenameField() const { return mRenameField.Get(); }

private:
  // Attaches or removes the notifiers on the device, in the same order either way.
  void WatchDevice(bool attach);
  void Layout();
  void BuildPresetControls();
  void ChoosePreset(int index);

  TPtr<TTextField> mRenameField;
  TPtr<TTextView> mTitle;
  TPtr<TFilterDevicePresetNameView> mPresetNameView;
  TPtr<TRowRack> mPresetGroup;
  TPtr<TRowRack> mButtonRow;
  TPtr<TButton> mCompareA;
  TPtr<TButton> mCompareB;
  TPtr<TButton> mNext;
  TPtr<TButton> mPrevious;
  // The owner while its object lives; null without one.
  TFilterDeviceHeaderOwner* Owner() const { return mOwnerObject ? mOwner : nullptr; }

  TFilterDeviceHeaderOwner* mOwner = nullptr;
  TWeakPtr<TWeakReferenceable> mOwnerObject;
  TPtr<TFilterDevice> mDevice;
  bool mHasPresetControls = false;
};
