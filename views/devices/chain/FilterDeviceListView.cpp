/*
 * Shows the devices that the factory lists under one path as a tree of groups, devices and
 * presets, and turns clicks, drags and keys on the rows into actions. The factory's observers feed
 * ReplaceDescriptions and ReplaceDescription; the descriptions live in the root node, whose
 * Populate sorts them into groups, and these split their share into sub-groups and rows. Refilling
 * a tree reuses nodes of the same name, so their open state survives. The order to keep is: store
 * new descriptions or settings in the root, populate, then rebuild the rows. Changes of the two
 * display settings take the same path through Repopulate.
 */
#include "views/devices/chain/FilterDeviceListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/DefaultDragImage.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/chain/FilterDeviceListNames.h"

#include <algorithm>
#include <map>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace device_list {

using namespace device_list_names;

constexpr char16_t kFavorites[] = u"Favorites";
constexpr char16_t kRodudis[] = u"Rodudis";
constexpr char16_t kSplitters[] = u"Splitters";
constexpr int kTabKey = 92;
constexpr int kRowHeight = 14;

struct TCodeUnitLess {
  bool operator()(const TString& a, const TString& b) const { return CompareStrings(a, b) < 0; }
};

// Outside text from plug-ins: split at '/', empty parts dropped.
TStringDeque PathParts(const TString& path) {
  // "/Native//Synths/" becomes {Native, Synths}, so stray slashes don't shift the depth by which
  // the root picks a group name.
  TStringDeque parts = path.SplitAtChar(u'/');
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const TString& part) { return part.IsEmpty(); }),
              parts.end());
  return parts;
}

bool IsShown(const TDeviceDescription& description, bool showHidden) {
  return description.mVisibility == TDeviceDescription::kVisible ||
         (showHidden && description.mVisibility == TDeviceDescription::kHidden);
}

// The remembered node of the name, searched from the position on with wrapping; null if none.
template <class TNode>
TNode* FindRemembered(const std::vector<TPtr<TNodeListViewNode>>& remembered, const TString& name, size_t start) {
  // Starting at the caller's position finds the node at once when the order has not changed. With
  // 3 remembered nodes and start 2 the order is 2, 0, 1; a node of another type is passed over. An
  // empty vector skips the loop, so the modulo has no zero divisor.
  for (size_t k = 0; k < remembered.size(); ++k) {
    auto* node = dynamic_cast<TNode*>(remembered[(start + k) % remembered.size()].Get());
    if (node && node->Name() == name) {
      return node;
    }
  }
  return nullptr;
}

int NaturalOrder(const TString& a, const TString& b) { return CompareNatural(a, b); }

// Plain names first, then '*' names (meta devices), then '#' names (routing devices).
int RowClass(const TString& text) {
  if (text.StartsWith(TString(u"*"))) {
    return 1;
  }
  return text.StartsWith(TString(u"#")) ? 2 : 0;
}

}  // namespace device_list
}  // namespace

bool TFilterDeviceListView::TDescriptionLess::operator()(const TDeviceDescription& a,
                                                        const TDeviceDescription& b) const {
  // Path and name alone identify a device. Descriptions that differ in favourite state, visibility
  // or presets are equal here, which lets ReplaceDescription erase the old entry by means of the
  // new one.
  const int path = CompareStrings(a.mDevicePath, b.mDevicePath);
  return path != 0 ? path < 0 : CompareStrings(a.mDeviceName, b.mDeviceName) < 0;
}

// ---- rows

TFilterDeviceListView::TDeviceInfoNode::TDeviceInfoNode(const TDeviceDescription& description,
                                                        const TString& displayText, bool favoriteRow,
                                                        const TDevicePresetRef& preset)
    : TNodeListViewNode(description.mDeviceName),
      mDescription(description),
      mFavoriteRow(favoriteRow),
      mDisplayText(device_list::Trimmed(displayText)),
      mPreset(preset) {}

float TFilterDeviceListView::TDeviceInfoNode::TextWeight() const {
  // Favourites appear whatever the show-hidden setting says, and there a hidden device gets the
  // full weight too.
  return mFavoriteRow || mDescription.mVisibility == TDeviceDescription::kVisible ? 1.0f : kHiddenTextWeight;
}

// ---- preset groups

TFilterDeviceListView::TPresetGroupNode::TPresetGroupNode(const TString& name, const TDeviceDescription& description,
                                                          const TString& folder, bool flat,
                                                          std::vector<TDevicePresetRef> presets)
    : TNodeListViewNode(name), mDescription(description), mFolder(folder), mFlat(flat), mPresets(std::move(presets)) {}

// Splits the presets by the next folder in their names. With mFolder "Bass" the prefix is "Bass/":
// "Bass/Deep/Sub" leaves "Deep/Sub" and goes to the child folder "Deep", whose own mFolder is
// "Bass/Deep"; "Bass/Growl" has no further slash and becomes the row "Growl". Presets keep their
// full names on the way down, as each level cuts off its own prefix. A flat group skips all this
// and lists the full names.
void TFilterDeviceListView::TPresetGroupNode::Populate() {
  using namespace device_list;
  // The copied pointers keep the nodes alive while they are detached, so that FindRemembered can
  // pick them up again.
  const std::vector<TPtr<TNodeListViewNode>> remembered = Children();
  DetachChildren();
  const auto addRow = [this](const TDevicePresetRef& preset, const TString& text) {
    AddChild(new TDeviceInfoNode(mDescription, text, IsFavorite(mDescription, KeyOf(preset)), preset));
  };
  if (mFlat) {
    for (const TDevicePresetRef& preset : mPresets) {
      addRow(preset, preset.mPresetName);
    }
    return;
  }
  std::map<TString, std::vector<TDevicePresetRef>, TCodeUnitLess> folders;
  std::vector<TDevicePresetRef> direct;
  const TString prefix = mFolder.IsEmpty() ? TString() : mFolder + TString(u"/");
  for (const TDevicePresetRef& preset : mPresets) {
    const TString& name = preset.mPresetName;
    if (!prefix.IsEmpty() && !name.StartsWith(prefix)) {
      continue;
    }
    const TString rest = name.SubString(prefix.Length());
    const int slash = rest.FindChar(u'/', 0, false);
    // A slash at position 0 would give a folder without a name, so such a preset stays a direct
    // row.
    if (slash > 0) {
      folders[rest.SubString(0, slash)].push_back(preset);
    } else {
      direct.push_back(preset);
    }
  }
  size_t index = 0;
  for (const auto& [folder, presets] : folders) {
    // A reused node keeps its open state and its children and needs just the new data. Its folder
    // still fits, because the same name under the same parent gives the same path.
    if (auto* reused = FindRemembered<TPresetGroupNode>(remembered, folder, index)) {
      reused->mDescription = mDescription;
      reused->mPresets = presets;
      AddChild(reused);
      reused->OnExpand(1);
    } else {
      AddChild(new TPresetGroupNode(folder, mDescription, prefix + folder, mFlat, presets));
    }
    ++index;
  }
  for (const TDevicePresetRef& preset : direct) {
    const TString& name = preset.mPresetName;
    const int slash = name.FindChar(u'/', name.Length() - 1, true);
    addRow(preset, slash >= 0 ? name.SubString(slash + 1) : name);
  }
}

// ---- groups

TFilterDeviceListView::TGroupNode::TGroupNode(const TString& name, const TString& groupPath,
                                              TDescriptionSet descriptions, bool shortNames, bool showHidden,
                                              bool inFavorites, bool presetGroup)
    : TNodeListViewNode(name),
      mDisplayText(device_list::Trimmed(name)),
      mGroupPath(groupPath),
      mDescriptions(std::move(descriptions)),
      mShortNames(shortNames),
      mShowHidden(showHidden),
      mInFavorites(inFavorites),
      mPresetGroup(presetGroup) {}

void TFilterDeviceListView::TGroupNode::PopulatePresets(std::vector<TPtr<TNodeListViewNode>>& remembered) {
  using namespace device_list;
  if (mDescriptions.empty()) {
    return;
  }
  // A preset group shows the presets of one device: the first of its descriptions in path and name
  // order. Its owner keys hold the preset name first and the library name second.
  const TDeviceDescription& description = *mDescriptions.begin();
  std::map<TString, std::vector<TDevicePresetRef>, TCodeUnitLess> libraries;
  for (const TDeviceKey& key : description.mOwnerKeys) {
    const TDevicePresetRef preset{key.mFirst, key.mSecond};
    // This preset becomes a row at once and so stands ahead of the library groups, which are added
    // after the loop.
    if (preset.mLibraryName == u"Bundled Content" && preset.mPresetName == u"Init") {
      AddChild(new TDeviceInfoNode(description, preset.mPresetName, IsFavorite(description, key), preset));
    } else {
      libraries[preset.mLibraryName].push_back(preset);
    }
  }
  size_t index = 0;
  for (const auto& [library, presets] : libraries) {
    if (auto* reused = FindRemembered<TPresetGroupNode>(remembered, library, index)) {
      reused->mDescription = description;
      reused->mPresets = presets;
      AddChild(reused);
      reused->OnExpand(1);
    } else {
      AddChild(new TPresetGroupNode(library, description, TString(), mShortNames, presets));
    }
    ++index;
  }
}

void TFilterDeviceListView::TGroupNode::Populate() {
  using namespace device_list;
  // A closed group keeps the children it has. Its parent has already stored the new descriptions
  // in it, so a later Populate, run while the group is open, works from current data.
  if (IsFolded()) {
    return;
  }
  std::vector<TPtr<TNodeListViewNode>> remembered = Children();
  DetachChildren();
  if (mPresetGroup) {
    PopulatePresets(remembered);
    return;
  }
  // Depth() depends on the group's place in the tree, so a group has to be attached to its parent
  // before it is filled; otherwise the wrong number of name parts would be peeled off below.
  const int depth = Depth();
  std::map<TString, TDescriptionSet, TCodeUnitLess> subGroups;
  std::set<TString, TCodeUnitLess> presetNames;
  std::vector<std::pair<TDeviceDescription, TString>> direct;
  std::vector<TPtr<TDeviceInfoNode>> favoritePresetRows;
  for (const TDeviceDescription& description : mDescriptions) {
    if (!mInFavorites && !IsShown(description, mShowHidden)) {
      continue;
    }
    TString name;
    if (mInFavorites) {
      name = mShortNames ? AfterLastColon(description.mFavoriteDisplayName) : description.mFavoriteDisplayName;
    } else {
      name = mShortNames ? description.mShortDisplayName : description.mDisplayName;
    }
    // Added before the name is split, so the suffix stays with the last part and the group names
    // in front of it are unchanged.
    if (description.mBridged) {
      name += TString(kBridgedSuffix);
    }
    TString subGroup;
    // The last part peeled off names the sub-group. "Synth: Bass: Foo" gives "Synth" at depth 1
    // and "Bass" at depth 2; at depth 3 no colon is left, so subGroup is cleared and "Foo" becomes
    // a row of this group.
    for (int level = 0; level < depth; ++level) {
      const int colon = name.FindChar(u':', 0, false);
      if (colon < 0) {
        subGroup = TString();
        break;
      }
      subGroup = Trimmed(name.SubString(0, colon));
      name = Trimmed(name.SubString(colon + 1));
    }
    // A device that has presets and no further sub-group becomes a group itself, named after what
    // is left of its name, with the presets inside. The favourites don't do this, since they list
    // favourite presets as rows of their own.
    if (!mInFavorites && subGroup.IsEmpty() && !description.mOwnerKeys.empty()) {
      subGroup = name;
      presetNames.insert(name);
    }
    if (!subGroup.IsEmpty()) {
      subGroups[subGroup].insert(description);
    } else if (!mInFavorites) {
      direct.emplace_back(description, name);
    } else {
      // One description can give several rows here: the device itself if it is a favourite, and
      // one for each favourite preset, such as "Foo > Warm". A device that is here just for its
      // presets gets no row of its own.
      if (description.mIsFavorite) {
        direct.emplace_back(description, name);
      }
      for (const TDeviceKey& key : description.mFavoritePresets) {
        favoritePresetRows.push_back(new TDeviceInfoNode(
            description, description.mShortDisplayName + TString(u" > ") + key.mFirst, true, {key.mFirst, key.mSecond}));
      }
    }
  }
  std::vector<TPtr<TNodeListViewNode>> groups;
  size_t index = 0;
  for (const auto& [key, descriptions] : subGroups) {
    if (auto* reused = FindRemembered<TGroupNode>(remembered, key, index)) {
      reused->mDescriptions = descriptions;
      reused->mShortNames = mShortNames;
      reused->mShowHidden = mShowHidden;
      groups.push_back(reused);
    } else {
      const bool presets = key == kRodudis || key == kSplitters || presetNames.count(key) > 0;
      TPtr<TGroupNode> group(
          new TGroupNode(key, mGroupPath, descriptions, mShortNames, mShowHidden, mInFavorites, presets));
      // Groups made from name parts start open. One that stands for a device with presets is left
      // as it was made, so that its presets don't fill the list unasked.
      if (presetNames.count(key) == 0) {
        group->SetFolded(false);
      }
      groups.push_back(group);
    }
    ++index;
  }
  if (mDisplayText == kNative) {
    const auto rank = [](const TNodeListViewNode& node) {
      const TString text = node.DisplayText();
      return text == kRodudis ? 1 : text == kSplitters ? 2 : 0;
    };
    // In the Native group the ordinary sub-groups come first in natural order, then Rodudis, then
    // Splitters. Equal ranks above 0 compare as not less, which the sort requires of equal
    // elements. Elsewhere the sub-groups stay in the map's order.
    std::stable_sort(groups.begin(), groups.end(), [&rank](const auto& a, const auto& b) {
      const int left = rank(*a);
      const int right = rank(*b);
      return left != right ? left < right : (left == 0 && NaturalOrder(a->DisplayText(), b->DisplayText()) < 0);
    });
  }
  for (const TPtr<TNodeListViewNode>& group : groups) {
    AddChild(group);
    group->OnExpand(1);
  }
  std::vector<TPtr<TDeviceInfoNode>> rows;
  for (const auto& [description, name] : direct) {
    rows.push_back(new TDeviceInfoNode(description, AfterLastColon(name), mInFavorites, {}));
  }
  // "Filter 2" comes before "Filter 10", and both come before "*Mix", which comes before "#Send".
  // Favourite presets take no part in this sort; they follow below in the order of their
  // descriptions.
  std::stable_sort(rows.begin(), rows.end(), [](const TPtr<TDeviceInfoNode>& a, const TPtr<TDeviceInfoNode>& b) {
    const int left = RowClass(a->DisplayText());
    const int right = RowClass(b->DisplayText());
    return left != right ? left < right : NaturalOrder(a->DisplayText(), b->DisplayText()) < 0;
  });
  for (const TPtr<TDeviceInfoNode>& row : rows) {
    AddChild(row);
  }
  for (const TPtr<TDeviceInfoNode>& row : favoritePresetRows) {
    AddChild(row);
  }
}

// ---- the root

TFilterDeviceListView::TRootNode::TRootNode(const TString& path, TDescriptionSet descriptions, TFilter filter,
                                            bool shortNames, bool showHidden)
    : TNodeListViewNode(path),
      mPath(path),
      mDescriptions(std::move(descriptions)),
      mFilter(std::move(filter)),
      mShortNames(shortNames),
      mShowHidden(showHidden) {}

void TFilterDeviceListView::TRootNode::Populate() {
  using namespace device_list;
  std::vector<TPtr<TNodeListViewNode>> remembered;
  for (const TPtr<TNodeListViewNode>& child : Children()) {
    if (dynamic_cast<TGroupNode*>(child.Get())) {
      remembered.push_back(child);
    }
  }
  DetachChildren();
  const TStringDeque rootParts = PathParts(mPath);
  const size_t depth = rootParts.size();
  std::map<TString, TDescriptionSet, TCodeUnitLess> groups;
  for (const TDeviceDescription& description : mDescriptions) {
    if (mFilter && !mFilter(description)) {
      continue;
    }
    if (IsShown(description, mShowHidden)) {
      const TStringDeque parts = PathParts(description.mDevicePath);
      // The path part after the root's own parts names the group: under the root path "Devices", a
      // device path "Devices/Native" falls into "Native". A device whose path goes no deeper than
      // the root goes into a group named after the root's first part.
      const TString key = parts.size() > depth ? parts[depth] : (rootParts.empty() ? TString() : rootParts.front());
      if (!key.IsEmpty()) {
        groups[key].insert(description);
      }
    }
    // This test stands outside the visibility check, so a hidden favourite still appears, and a
    // visible one appears twice: in its own group and among the favourites. The filter above
    // applies to both places.
    if (description.mIsFavorite || !description.mFavoritePresets.empty()) {
      groups[TString(kFavorites)].insert(description);
    }
  }
  std::vector<TPtr<TNodeListViewNode>> added;
  size_t index = 0;
  for (const auto& [key, descriptions] : groups) {
    if (auto* reused = FindRemembered<TGroupNode>(remembered, key, index)) {
      reused->mDescriptions = descriptions;
      reused->mShortNames = mShortNames;
      reused->mShowHidden = mShowHidden;
      added.push_back(reused);
      AddChild(reused);
      reused->Populate();
    } else {
      TPtr<TGroupNode> group(new TGroupNode(key, mPath + TString(u"/") + key, descriptions, mShortNames, mShowHidden,
                                            key == kFavorites, false));
      added.push_back(group);
      AddChild(group);
      // A newly made root remembers no groups, so the ones it makes start open. Once there are
      // groups to remember, one that turns up later is not opened or filled here, unless it is the
      // favourites.
      if (remembered.empty() || key == kFavorites) {
        group->SetFolded(false);
        group->Populate();
      }
    }
    ++index;
  }
  const auto rank = [](const TNodeListViewNode& node) {
    const TString text = node.DisplayText();
    return text == kFavorites ? 0 : text == kNative ? 1 : 2;
  };
  std::stable_sort(added.begin(), added.end(), [&rank](const auto& a, const auto& b) {
    const int left = rank(*a);
    const int right = rank(*b);
    return left != right ? left < right : (left == 2 && NaturalOrder(a->DisplayText(), b->DisplayText()) < 0);
  });
  // The groups had to hang on the root while they were filled, because their depth comes from
  // their place in the tree. Now they are taken off and added again in display order: Favorites,
  // Native, then the rest in natural order. The pointers in added keep them alive in between.
  DetachChildren();
  for (const TPtr<TNodeListViewNode>& group : added) {
    AddChild(group);
  }
}

// ---- the view

TFilterDeviceListView::TFilterDeviceListView(const TString& path, TObservableBaseType<bool>* shortNames,
                                             TObservableBaseType<bool>* showHidden, TMoreAction moreAction)
    : mMenuName(ExpandProductPlaceholders(u"Device Chain List")),
      mPath(path),
      mShortNames(shortNames),
      mShowHidden(showHidden) {
  SetRowHeight(device_list::kRowHeight);
  SetMultiSelect(true);
  ShowSearchField();
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    mStar = cache->GetRecolorableBitmap<TFilterDeviceListView, 0>(TString(u"Icons/Node_Star.bmp"));
  }
  // The observers and the notifiers below are registered with the plain this pointer, so the
  // destructor has to remove the same pairs under the same path. mRoot is null until a full list
  // arrives, which is why the update methods test it.
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    factory->AddObserver({&TFilterDeviceListView::OnDescriptionsChanged, this},
                         {&TFilterDeviceListView::OnDescriptionChanged, this}, mPath);
  }
  if (mShortNames) {
    mShortNames->AddDidChangeNotifier<&TFilterDeviceListView::Repopulate>(this);
  }
  if (mShowHidden) {
    mShowHidden->AddDidChangeNotifier<&TFilterDeviceListView::Repopulate>(this);
  }
  // Without an action the list has no button. The background is one pixel taller than the button,
  // which leaves room for its bottom line. The list owns the button, so the action holds the list
  // weakly: a strong reference would form a cycle and keep both alive.
  if (moreAction) {
    mMoreButtonBackground = new TBackgroundView(kBackgroundStyleBottomLine);
    mMoreButtonBackground->SetSize(38, 17);
    mMoreButton = new TButton();
    mMoreButton->SetText(ExpandProductPlaceholders(u"More"));
    mMoreButton->SetSize(38, 16);
    const TWeakPtr<TFilterDeviceListView> weakThis(this);
    mMoreButton->mLeftClickAction = [weakThis, moreAction] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        moreAction(*list);
      }
    };
    mMoreButtonBackground->InsertChild(mMoreButton.Get(), 0);
    SetSearchPrefixView(mMoreButtonBackground.Get());
  }
}

TFilterDeviceListView::~TFilterDeviceListView() {
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    factory->RemoveObserver({&TFilterDeviceListView::OnDescriptionsChanged, this},
                            {&TFilterDeviceListView::OnDescriptionChanged, this}, mPath);
  }
  if (mShortNames) {
    mShortNames->RemoveDidChangeNotifier<&TFilterDeviceListView::Repopulate>(this);
  }
  if (mShowHidden) {
    mShowHidden->RemoveDidChangeNotifier<&TFilterDeviceListView::Repopulate>(this);
  }
}

void TFilterDeviceListView::OnDescriptionsChanged(void* context, const std::vector<TDeviceDescription>& descriptions) {
  static_cast<TFilterDeviceListView*>(context)->ReplaceDescriptions(descriptions);
}

void TFilterDeviceListView::OnDescriptionChanged(void* context, const TDeviceDescription& description) {
  static_cast<TFilterDeviceListView*>(context)->ReplaceDescription(description);
}

// A full list makes a new root instead of refilling the old one. The first row is read before the
// tree is replaced, and the former root is held until its open groups have been copied. Scrolling
// waits for RebuildRows because it needs the new row count: with first row 40, 50 rows and 20
// visible the list goes to 30; with 10 rows it goes to 0.
void TFilterDeviceListView::ReplaceDescriptions(const std::vector<TDeviceDescription>& descriptions) {
  TDescriptionSet set(descriptions.begin(), descriptions.end());
  const int firstRow = FirstRow();
  const TPtr<TRootNode> previous = mRoot;
  mRoot = new TRootNode(mPath, std::move(set), mFilter, mShortNames && mShortNames->Value(),
                        mShowHidden && mShowHidden->Value());
  SetRootNode(mRoot.Get());
  if (previous) {
    TNodeListViewNode::CopyExpansionState(mRoot.Get(), previous.Get());
    RebuildRows();
    // A shorter list keeps its last page in view.
    ScrollToRow(std::max(0, std::min(firstRow, ItemCount() - VisibleRowCount())));
  }
}

void TFilterDeviceListView::ReplaceDescription(const TDeviceDescription& description) {
  if (!mRoot) {
    return;
  }
  // The set regards the old and the new description as equal, so an insert alone would leave the
  // old one in place. For a device not yet listed the erase does nothing and the insert adds it.
  mRoot->mDescriptions.erase(description);
  mRoot->mDescriptions.insert(description);
  Repopulate();
}

void TFilterDeviceListView::Repopulate() {
  if (!mRoot) {
    return;
  }
  // Both settings are read afresh, because their change notifiers lead here; a null setting counts
  // as false. The root stays the same object, so its groups can be reused, and it passes the
  // values on to them as it refills.
  mRoot->mShortNames = mShortNames && mShortNames->Value();
  mRoot->mShowHidden = mShowHidden && mShowHidden->Value();
  mRoot->Populate();
  RebuildRows();
}

void TFilterDeviceListView::SetDescriptionFilter(TFilter filter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Kept in the view as well as in the root, so that a filter set before the first list, or before
  // a full replacement, reaches the root that ReplaceDescriptions makes.
  mFilter = std::move(filter);
  if (!mRoot) {
    return;
  }
  mRoot->mFilter = mFilter;
  mRoot->Populate();
  if (IsFilterActive() && mExpandOnSearch) {
    ExpandWholeTree();
  } else {
    RebuildRows();
  }
}

// ---- rows and the star

TFilterDeviceListView::TDeviceInfoNode* TFilterDeviceListView::InfoNodeOfRow(int row) const {
  return dynamic_cast<TDeviceInfoNode*>(NodeOfRow(row));
}

bool TFilterDeviceListView::HasStar(const TNodeListViewNode* node) const {
  const auto* info = dynamic_cast<const TDeviceInfoNode*>(node);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  // Groups have no star, nor do device rows whose path has no favourite handler. Their text takes
  // the full width, and a click in the star column just selects them.
  return info && factory && factory->HasFavoriteHandler(info->mDescription.mDevicePath);
}

int TFilterDeviceListView::StarWidth() const { return mStar ? mStar->Size().mX : 9; }

bool TFilterDeviceListView::IsInStarColumn(int x, int y) const {
  if (!IsPointInRowArea(x, y)) {
    return false;
  }
  // The column is the star's width plus 8 pixels at the right edge of the row area. With a star of
  // 9 and the edge at 200 it covers x from 183 to 199. Whether the row there has a star is left to
  // the caller.
  const int right = AbsolutePosition().mX + RowAreaWidth();
  return x >= right - (StarWidth() + 8) && x < right;
}

void TFilterDeviceListView::DrawNodeText(TSurface& port, const TPointT<int>& position, int width, int row,
                                         const TColor& colour, const TColor& backColour, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TNodeListViewNode* node = NodeOfRow(row);
  if (!HasStar(node)) {
    TNodeListView::DrawNodeText(port, position, width, row, colour, backColour, fontRole);
    return;
  }
  const int starWidth = StarWidth();
  TNodeListView::DrawNodeText(port, position, width - starWidth - kStarMargin, row, colour, backColour, fontRole);
  if (!mStar) {
    return;
  }
  const auto* info = static_cast<const TDeviceInfoNode*>(node);
  const bool favorite = IsFavorite(info->mDescription, {info->mPreset.mPresetName, info->mPreset.mLibraryName});
  const bool hovered = row == mHoveredStarRow;
  TColor star = colour;
  // A favourite's star has the text colour, doubled under the mouse and capped at 255: 100 becomes
  // 200, 180 becomes 255. Other stars are blended with the row's background, by a different amount
  // when hovered.
  if (favorite && hovered) {
    star = TColor(std::min(255, colour.mRed * 2), std::min(255, colour.mGreen * 2), std::min(255, colour.mBlue * 2));
  } else if (!favorite) {
    star.Blend(backColour, hovered ? 0.5f : 0.25f);
  }
  const int left = position.mX + width - starWidth - kStarMargin;
  const int top = position.mY + (RowHeight() - mStar->Size().mY) / 2;
  // One bitmap serves the rows in turn, so its colours are set right before it is drawn; otherwise
  // a row would show the colours of the row drawn before it.
  mStar->SetRecolor(true, star, backColour);
  mStar->Draw(port, {left, top}, 1.0f);
}

bool TFilterDeviceListView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsPointInRowArea(x, y)) {
    return false;
  }
  int hovered = -1;
  if (IsInStarColumn(x, y)) {
    const int row = RowAtPoint(x, y);
    // In the star column a point without a row keeps the former hover; outside the column the
    // hover is cleared. A repaint is requested just when the value changes.
    hovered = row >= 0 ? row : mHoveredStarRow;
  }
  if (AssignIfChanged(mHoveredStarRow, hovered)) {
    Invalidate();
  }
  return TNodeListView::OnMouseMove(x, y, modifiers);
}

void TFilterDeviceListView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHoveredStarRow = -1;
  Invalidate();
  TNodeListView::OnMouseLeave(x, y, modifiers);
}

bool TFilterDeviceListView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Cleared first, so that a press elsewhere can't be completed as a star click. A press on a star
  // column row makes that row the selected one, is remembered for OnLeftButtonUp and does not
  // reach the base class.
  mStarPressRow = -1;
  if (!IsInStarColumn(x, y) || CurrentDragContent()) {
    return TNodeListView::OnLeftButtonDown(x, y, modifiers);
  }
  const int row = RowAtPoint(x, y);
  if (row < 0) {
    return false;
  }
  SetSelectedIndex(row);
  mStarPressRow = row;
  return true;
}

bool TFilterDeviceListView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsInStarColumn(x, y)) {
    mStarPressRow = -1;
    return TNodeListView::OnLeftButtonUp(x, y, modifiers);
  }
  // Taken and cleared before the tests, so no way out leaves a press pending. The click counts if
  // the button goes up over the row where it went down, that row is still selected and no drag is
  // running. Pressing on row 3 and releasing on row 4 changes nothing. ToggleFavorite takes no
  // row, hence the check of the selection.
  const int pressed = mStarPressRow;
  mStarPressRow = -1;
  const int row = RowAtPoint(x, y);
  if (CurrentDragContent() || row < 0 || row != pressed || SelectedIndex() != row) {
    return true;
  }
  if (const TDeviceInfoNode* info = InfoNodeOfRow(row); info && HasStar(info)) {
    ToggleFavorite();
  }
  return true;
}

bool TFilterDeviceListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!(modifiers & kMouseAutoRepeat)) {
    ShowContextMenu({x, y});
  }
  return true;
}

// ---- activation, dragging, keys

void TFilterDeviceListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDeviceInfoNode* info = InfoNodeOfRow(row);
  if (!info) {
    TNodeListView::OnRowActivated(row, modifiers);
    return;
  }
  if (!mActivationHandler) {
    return;
  }
  // The handler may rebuild the list: it gets copies.
  const TActivationHandler handler = mActivationHandler;
  // The handler may let go of the list or replace the tree that info points into. This reference
  // covers the first case; for the second, info is not read again after the call.
  const TPtr<TFilterDeviceListView> keep(this);
  handler({info->mFavoriteRow, info->mDescription, info->mPreset});
  // Run from a copy, because the pop-up's action closes the pop-up, and OnClosed then clears
  // mChosenAction while the call may still be running. Without an activation handler this point is
  // not reached, so the pop-up stays open.
  if (const TChosenAction chosen = mChosenAction) {
    DetachFromInput();
    chosen();
  }
}

bool TFilterDeviceListView::CanDragRows(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return rows.size() == 1 && InfoNodeOfRow(rows.front()) != nullptr;
}

TPtr<TDragContent> TFilterDeviceListView::CreateDragContent(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDeviceInfoNode* info = rows.size() == 1 ? InfoNodeOfRow(rows.front()) : nullptr;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!info || !factory) {
    return nullptr;
  }
  // The drag carries a device made when it starts, together with the row's preset, which is not
  // applied here. If the factory returns no device, there is no drag content.
  const TPtr<TFilterDevice> device =
      factory->CreateDevice(info->mDescription.mDevicePath, info->mDescription.mDeviceName, false);
  if (!device) {
    return nullptr;
  }
  std::vector<TDragContent::TDragImage> images{{new TDefaultDragImage(info->DisplayText()), {-12, -12}}};
  return new TNewFilterDeviceDragContent(this, device.Get(), info->mPreset, std::move(images));
}

bool TFilterDeviceListView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return content && content->Source() == this;
}

bool TFilterDeviceListView::HandleRawKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  TFocusRootView* chain = mLinkedChainView.Get();
  // Plain Tab moves the focus to the linked chain view on the press. The release is consumed too,
  // so the base class doesn't get half of the key stroke. Without a linked chain, or while
  // mLockFocusToMiddleFrame is set, Tab is handled by the base class; missing preferences count as
  // not locked.
  if (key.KeyCode() == device_list::kTabKey && key.Modifiers() == 0 && chain && !(prefs && prefs->mLockFocusToMiddleFrame.Value())) {
    if (released == 0) {
      chain->TakeFocus();
    }
    return true;
  }
  return TNodeListView::HandleRawKey(key, released, repeat);
}
