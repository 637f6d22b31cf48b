#pragma once

// TFilterDeviceListView: the browser of insertable devices beside a device chain: a tree of
// the device kinds below one device path (native devices, rodudis, splitters and their presets,
// the hosted plug-ins of each format, the user's favourites), kept current by the device
// factory. Every row whose kind supports favourites carries a star that toggles the favourite;
// activating a device row calls the owner's handler, and dragging one onto a chain view carries
// a new device with the row's preset ("NewFilterDevice", FilterDeviceDragContents.h).
//
//   TPtr<TFilterDeviceListView> list = new TFilterDeviceListView(TString(u"Audio/Effects"),
//                                                                &prefs->mShortNames, &prefs->mShowHidden);
//   list->mActivationHandler = [chain](const TFilterDeviceListView::TDeviceSelection& chosen) { ... };
//   chainView->SetDeviceList(list.Get(), list->Path());
//
// Sets of descriptions and group keys order by UTF-16 code unit; what is shown orders
// naturally ("Dev 2" before "Dev 10"). Groups are found again by name on every rebuild, so the
// groups the user opened stay open. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/DeviceDescription.h"

#include <functional>
#include <set>
#include <vector>

class TBackgroundView;
class TButton;
class TObservable;
class TRecolorableBitmap;

class TFilterDeviceListView : public TNodeListView {
public:
  struct TDescriptionLess {
    bool operator()(const TDeviceDescription& a, const TDeviceDescription& b) const;
  };
  using TDescriptionSet = std::set<TDeviceDescription, TDescriptionLess>;
  using TFilter = std::function<bool(const TDeviceDescription& description)>;

  // What the activation handler gets: the row's favourite flag, its kind and its preset.
  struct TDeviceSelection {
    bool mFavoriteRow = false;
    TDeviceDescription mDescription;
    TDevicePresetRef mPreset;
  };
  using TActivationHandler = std::function<void(const TDeviceSelection& selection)>;

  static constexpr float kHiddenTextWeight = 0.65f;
  static constexpr int kStarMargin = 4;

  class TRootNode;
  class TGroupNode;

  // One device row, or one preset row.
  class TDeviceInfoNode : public TNodeListViewNode {
  public:
    TDeviceInfoNode(const TDeviceDescription& description, const TString& displayText, bool favoriteRow,
                    const TDevicePresetRef& preset);
    TString DisplayText() const override { return mDisplayText; }
    float TextWeight() const override;
    bool IsPresetRow() const { return !mPreset.IsEmpty(); }

    TDeviceDescription mDescription;
    bool mFavoriteRow = false;
    TString mDisplayText;
    TDevicePresetRef mPreset;
  };

  // One library of a device's presets, or one folder inside it.
  class TPresetGroupNode : public TNodeListViewNode {
  public:
    TPresetGroupNode(const TString& name, const TDeviceDescription& description, const TString& folder, bool flat,
                     std::vector<TDevicePresetRef> presets);
    bool HasChildren() const override { return !mPresets.empty(); }
    void Populate() override;

    TDeviceDescription mDescription;
    // The folder below the library, '/'-separated; empty at library level.
    TString mFolder;
    bool mFlat = false;
    std::vector<TDevicePresetRef> mPresets;
  };

  class TGroupNode : public TNodeListViewNode {
  public:
    TGroupNode(const TString& name, const TString& groupPath, TDescriptionSet descriptions, bool shortNames,
               bool showHidden, bool inFavorites, bool presetGroup);
    bool HasChildren() const override { return !mDescriptions.empty(); }
    void Populate() override;
    TString DisplayText() const override { return mDisplayText; }

    TString mDisplayText;
    TString mGroupPath;
    TDescriptionSet mDescriptions;
    bool mShortNames = false;
    bool mShowHidden = false;
    bool mInFavorites = false;
    bool mPresetGroup = false;

  private:
    void PopulatePresets(std::vector<TPtr<TNodeListViewNode>>& remembered);
  };

  class TRootNode : public TNodeListViewNode {
  public:
    TRootNode(const TString& path, TDescriptionSet descriptions, TFilter filter, bool shortNames, bool showHidden);
    void Populate() override;

    TString mPath;
    TDescriptionSet mDescriptions;
    TFilter mFilter;
    bool mShortNames = false;
    bool mShowHidden = false;
  };

  // What the "More" button does: the list's maker hands it the opener of the larger pop-up
  // copy (OpenFilterDeviceListPopup, FilterDeviceListPopup.h), which knows the list; the list
  // never knows the pop-up.
  using TMoreAction = void (*)(TFilterDeviceListView& list);

  // Either value may be null: then the list shows full names and hides hidden devices, and
  // its menu offers no switch for them. With a "More" action, a "More" button beside the
  // filter field runs it.
  TFilterDeviceListView(const TString& path, TObservableBaseType<bool>* shortNames,
                        TObservableBaseType<bool>* showHidden, TMoreAction moreAction = nullptr);
  ~TFilterDeviceListView() override;

  // ---- toolkit
  bool HandleRawKey(const TKeyboardKey& key, int released, int repeat) override;
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void OnRowActivated(int row, int modifiers) override;
  bool CanDragRows(const std::vector<int>& rows) override;
  TPtr<TDragContent> CreateDragContent(const std::vector<int>& rows) override;
  void DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row, const TColor& colour,
                    const TColor& backColour, int fontRole) override;

  // ---- the owner's settings
  void SetDescriptionFilter(TFilter filter);
  void SetLinkedChainView(TFocusRootView* view) { mLinkedChainView = view; }
  const TString& Path() const { return mPath; }
  const TFilter& DescriptionFilter() const { return mFilter; }
  TObservableBaseType<bool>* ShortNamesValue() const { return mShortNames; }
  TObservableBaseType<bool>* ShowHiddenValue() const { return mShowHidden; }
  TButton* MoreButton() const { return mMoreButton.Get(); }
  TRootNode* Root() const { return mRoot.Get(); }
  int HoveredStarRow() const { return mHoveredStarRow; }

  // ---- organising: every action acts on the selection and reaches the device kinds only
  // through the device factory's handlers; the tree follows from the factory's notifications.
  // Multi-row actions stop at the first failing handler and show its error (severity 2);
  // changes made before it stay.
  bool CanFavoriteSelection() const;
  bool CanGroupSelection() const;
  bool CanUngroupSelection() const;
  bool CanRenameSelection() const;
  // The one selected device or preset row (the star selects its row first).
  void ToggleFavorite();
  void SetSelectionFavorite(bool add);
  void ToggleVisibility();
  void SetSelectionVisibility(bool unhide);
  void GroupSelection();
  void UngroupSelection();
  void RenameSelection();
  TContextMenuEntries ContextMenuEntries();
  void ShowContextMenu(const TPointT<int>& point);
  // Opens the menu window; tests capture the entries instead.
  virtual void OpenContextMenu(const TPointT<int>& point, const TContextMenuEntries& entries);

  // A group-prefixed name as it is stored: tabs expanded, parts split at ':' and trimmed,
  // empty parts dropped, joined by ": " (" A :  B", "A::B" and "A: B " all give "A: B").
  static TString NormalizedGroupName(const TString& name);

  TActivationHandler mActivationHandler;
  // Runs after the activation handler, the list's input ended first: the pop-up that shows the
  // list closes through it.
  using TChosenAction = std::function<void()>;
  TChosenAction mChosenAction;
  TString mMenuName;

private:
  static void OnDescriptionsChanged(void* context, const std::vector<TDeviceDescription>& descriptions);
  static void OnDescriptionChanged(void* context, const TDeviceDescription& description);
  void ReplaceDescriptions(const std::vector<TDeviceDescription>& descriptions);
  void ReplaceDescription(const TDeviceDescription& description);
  // Repopulates the root with the switches' values and rebuilds the rows.
  void Repopulate();
  bool HasStar(const TNodeListViewNode* node) const;
  int StarWidth() const;
  // The point lies in the star column of the row area.
  bool IsInStarColumn(int x, int y) const;
  TDeviceInfoNode* InfoNodeOfRow(int row) const;
  // Scrolls to the row plus the change, kept inside the rows.
  void ScrollFirstRowBy(int firstRow, int delta);

  TPtr<TRecolorableBitmap> mStar;
  TPtr<TBackgroundView> mMoreButtonBackground;
  TPtr<TButton> mMoreButton;
  TPtr<TRootNode> mRoot;
  TString mPath;
  TFilter mFilter;
  TWeakPtr<TFocusRootView> mLinkedChainView;
  TObservableBaseType<bool>* mShortNames = nullptr;
  TObservableBaseType<bool>* mShowHidden = nullptr;
  int mHoveredStarRow = -1;
  int mStarPressRow = -1;
};
