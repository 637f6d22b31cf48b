#include "views/devices/chain/FilterDeviceListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/StatusMessages.h"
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

#include <algorithm>
#include <map>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace device_list {

constexpr char16_t kFavorites[] = u"Favorites";
constexpr char16_t kNative[] = u"Native";
constexpr char16_t kRodudis[] = u"Rodudis";
constexpr char16_t kSplitters[] = u"Splitters";
constexpr char16_t kBridgedSuffix[] = u" (\u279C)";
constexpr int kTabKey = 92;
constexpr int kRowHeight = 14;

struct TCodeUnitLess {
  bool operator()(const TString& a, const TString& b) const { return CompareStrings(a, b) < 0; }
};

TString Trimmed(TString text) {
  text.ExpandTabs(2);
  text.Trim();
  return text;
}

// The text after the last ':', trimmed; the whole text when there is none or it ends there.
TString AfterLastColon(const TString& name) {
  const int colon = name.FindChar(u':', name.Length() - 1, true);
  if (colon < 0 || colon == name.Length() - 1) {
    return name;
  }
  return Trimmed(name.SubString(colon + 1));
}

// Outside text from plug-ins: split at '/', empty parts dropped.
TStringDeque PathParts(const TString& path) {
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

TDeviceKey KeyOf(const TDevicePresetRef& preset) { return {preset.mPresetName, preset.mLibraryName}; }

}  // namespace device_list
}  // namespace

bool TFilterDeviceListView::TDescriptionLess::operator()(const TDeviceDescription& a,
                                                        const TDeviceDescription& b) const {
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
  return mFavoriteRow || mDescription.mVisibility == TDeviceDescription::kVisible ? 1.0f : kHiddenTextWeight;
}

// ---- preset groups

TFilterDeviceListView::TPresetGroupNode::TPresetGroupNode(const TString& name, const TDeviceDescription& description,
                                                          const TString& folder, bool flat,
                                                          std::vector<TDevicePresetRef> presets)
    : TNodeListViewNode(name), mDescription(description), mFolder(folder), mFlat(flat), mPresets(std::move(presets)) {}

void TFilterDeviceListView::TPresetGroupNode::Populate() {
  using namespace device_list;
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
    if (slash > 0) {
      folders[rest.SubString(0, slash)].push_back(preset);
    } else {
      direct.push_back(preset);
    }
  }
  size_t index = 0;
  for (const auto& [folder, presets] : folders) {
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
  const TDeviceDescription& description = *mDescriptions.begin();
  std::map<TString, std::vector<TDevicePresetRef>, TCodeUnitLess> libraries;
  for (const TDeviceKey& key : description.mOwnerKeys) {
    const TDevicePresetRef preset{key.mFirst, key.mSecond};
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
  if (IsFolded()) {
    return;
  }
  std::vector<TPtr<TNodeListViewNode>> remembered = Children();
  DetachChildren();
  if (mPresetGroup) {
    PopulatePresets(remembered);
    return;
  }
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
    if (description.mBridged) {
      name += TString(kBridgedSuffix);
    }
    TString subGroup;
    for (int level = 0; level < depth; ++level) {
      const int colon = name.FindChar(u':', 0, false);
      if (colon < 0) {
        subGroup = TString();
        break;
      }
      subGroup = Trimmed(name.SubString(0, colon));
      name = Trimmed(name.SubString(colon + 1));
    }
    if (!mInFavorites && subGroup.IsEmpty() && !description.mOwnerKeys.empty()) {
      subGroup = name;
      presetNames.insert(name);
    }
    if (!subGroup.IsEmpty()) {
      subGroups[subGroup].insert(description);
    } else if (!mInFavorites) {
      direct.emplace_back(description, name);
    } else {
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
      const TString key = parts.size() > depth ? parts[depth] : (rootParts.empty() ? TString() : rootParts.front());
      if (!key.IsEmpty()) {
        groups[key].insert(description);
      }
    }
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
  if (TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    factory->AddObserver({&TFilterDeviceListView::OnDescriptionsChanged, this},
                         {&TFilterDeviceListView::OnDescriptionChanged, this}, mPath);
  }
  if (mShortNames) {
    mShortNames->AddNotifier(this, &TFilterDeviceListView::OnSwitchChanged);
  }
  if (mShowHidden) {
    mShowHidden->AddNotifier(this, &TFilterDeviceListView::OnSwitchChanged);
  }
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
    mShortNames->RemoveNotifier(this, &TFilterDeviceListView::OnSwitchChanged);
  }
  if (mShowHidden) {
    mShowHidden->RemoveNotifier(this, &TFilterDeviceListView::OnSwitchChanged);
  }
}

void TFilterDeviceListView::OnDescriptionsChanged(void* context, const std::vector<TDeviceDescription>& descriptions) {
  static_cast<TFilterDeviceListView*>(context)->ReplaceDescriptions(descriptions);
}

void TFilterDeviceListView::OnDescriptionChanged(void* context, const TDeviceDescription& description) {
  static_cast<TFilterDeviceListView*>(context)->ReplaceDescription(description);
}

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
  mRoot->mDescriptions.erase(description);
  mRoot->mDescriptions.insert(description);
  Repopulate();
}

void TFilterDeviceListView::Repopulate() {
  if (!mRoot) {
    return;
  }
  mRoot->mShortNames = mShortNames && mShortNames->Value();
  mRoot->mShowHidden = mShowHidden && mShowHidden->Value();
  mRoot->Populate();
  RebuildRows();
}

void TFilterDeviceListView::OnSwitchChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    Repopulate();
  }
}

void TFilterDeviceListView::SetDescriptionFilter(TFilter filter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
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
  return info && factory && factory->HasFavoriteHandler(info->mDescription.mDevicePath);
}

int TFilterDeviceListView::StarWidth() const { return mStar ? mStar->Size().mX : 9; }

bool TFilterDeviceListView::IsInStarColumn(int x, int y) const {
  if (!IsPointInRowArea(x, y)) {
    return false;
  }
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
  if (favorite && hovered) {
    star = TColor(std::min(255, colour.mRed * 2), std::min(255, colour.mGreen * 2), std::min(255, colour.mBlue * 2));
  } else if (!favorite) {
    star.Blend(backColour, hovered ? 0.5f : 0.25f);
  }
  const int left = position.mX + width - starWidth - kStarMargin;
  const int top = position.mY + (RowHeight() - mStar->Size().mY) / 2;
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
    hovered = row >= 0 ? row : mHoveredStarRow;
  }
  if (hovered != mHoveredStarRow) {
    mHoveredStarRow = hovered;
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
  const TPtr<TFilterDeviceListView> keep(this);
  handler({info->mFavoriteRow, info->mDescription, info->mPreset});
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
  if (key.KeyCode() == device_list::kTabKey && key.Modifiers() == 0 && chain && !(prefs && prefs->mLockFocusToMiddleFrame.Value())) {
    if (released == 0) {
      chain->TakeFocus();
    }
    return true;
  }
  return TNodeListView::HandleRawKey(key, released, repeat);
}

// ---- organising

namespace {
namespace device_list {

constexpr char16_t kFavoriteFailure[] =
    u"Failed to change a device favorite flag (probably because of a file I/O error)!";
constexpr char16_t kVisibilityFailure[] =
    u"Failed to change a device visibility flag (probably because of a file I/O error)!";
constexpr char16_t kGroupFailure[] = u"Failed to group a device (probably because of a file I/O error)!";
constexpr char16_t kUngroupFailure[] = u"Failed to ungroup a device (probably because of a file I/O error)!";
constexpr char16_t kRenameFailure[] = u"Failed to rename a device (probably because of a file I/O error)!";

// Which name a rename edits (TFilterDeviceFactory::ChangeName).
constexpr int kDisplayNameKind = 0;
constexpr int kShortNameKind = 1;
constexpr int kFavoriteNameKind = 2;

void ShowOrganiseFailure(const char16_t* text) { ShowStatusMessage(ExpandProductPlaceholders(text), 2); }

// What an action needs of a device or preset row, copied: every change rebuilds the tree.
struct TOrganiseTarget {
  TDeviceDescription mDescription;
  TDevicePresetRef mPreset;
  bool mFavoriteRow = false;
  TString mDisplayText;
  int mAncestors = 0;
};

TOrganiseTarget TargetOf(const TFilterDeviceListView::TDeviceInfoNode& row) {
  return {row.mDescription, row.mPreset, row.mFavoriteRow, row.mDisplayText, row.Depth()};
}

bool SameTarget(const TOrganiseTarget& a, const TOrganiseTarget& b) {
  return a.mDescription.mDevicePath == b.mDescription.mDevicePath &&
         a.mDescription.mDeviceName == b.mDescription.mDeviceName &&
         a.mPreset.mPresetName == b.mPreset.mPresetName && a.mPreset.mLibraryName == b.mPreset.mLibraryName;
}

bool IsTargetFavorite(const TOrganiseTarget& target) {
  return IsFavorite(target.mDescription, KeyOf(target.mPreset));
}

// The row's display text without the bridged marker: the name a new favourite gets.
TString FavoriteNameOf(const TOrganiseTarget& target) {
  TString name = target.mDisplayText;
  name.RemoveLastNoCase(TString(kBridgedSuffix));
  return name;
}

// The third component of a device or group path names native devices.
bool IsNativePath(const TString& path) {
  const TStringDeque parts = path.SplitAtChar(u'/');
  return parts.size() >= 3 && parts[2] == kNative;
}

bool IsTopLevelGroup(const TFilterDeviceListView::TGroupNode& group) {
  return dynamic_cast<const TFilterDeviceListView::TRootNode*>(group.Parent()) != nullptr;
}

// The name a group or ungroup edits: the favourite name in "Favorites", else the display name.
TString GroupedNameOf(const TOrganiseTarget& target) {
  return target.mFavoriteRow ? target.mDescription.mFavoriteDisplayName : target.mDescription.mDisplayName;
}

int GroupedNameKind(const TOrganiseTarget& target) {
  return target.mFavoriteRow ? kFavoriteNameKind : kDisplayNameKind;
}

// Every device or preset row below the node, depth first; folded nodes that never listed
// their children list them now (the shown rows do not change).
void CollectOrganiseTargets(TNodeListViewNode& node, std::vector<TOrganiseTarget>& targets) {
  if (node.HasChildren() && node.Children().empty()) {
    const bool folded = node.IsFolded();
    node.SetFolded(false);
    node.Populate();
    node.SetFolded(folded);
  }
  // A copy: populating a child may not touch this list, but the pointers must stay alive.
  const std::vector<TPtr<TNodeListViewNode>> children = node.Children();
  for (const TPtr<TNodeListViewNode>& child : children) {
    if (const auto* row = dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(child.Get())) {
      targets.push_back(TargetOf(*row));
    } else {
      CollectOrganiseTargets(*child, targets);
    }
  }
}

void AddTargetOnce(std::vector<TOrganiseTarget>& targets, const TOrganiseTarget& target) {
  for (const TOrganiseTarget& known : targets) {
    if (SameTarget(known, target)) {
      return;
    }
  }
  targets.push_back(target);
}

// The selected device or preset rows and every one below each selected group the test
// admits; with once, each row at most once.
std::vector<TOrganiseTarget> SelectedOrganiseTargets(
    const TFilterDeviceListView& list, bool once,
    bool (*admitsGroup)(const TFilterDeviceListView::TGroupNode&)) {
  std::vector<TOrganiseTarget> targets;
  const auto add = [&targets, once](const TOrganiseTarget& target) {
    if (once) {
      AddTargetOnce(targets, target);
    } else {
      targets.push_back(target);
    }
  };
  for (const int row : list.SelectedRows()) {
    TNodeListViewNode* node = list.NodeOfRow(row);
    if (const auto* info = dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(node)) {
      add(TargetOf(*info));
    } else if (auto* group = dynamic_cast<TFilterDeviceListView::TGroupNode*>(node);
               group && admitsGroup(*group)) {
      std::vector<TOrganiseTarget> below;
      CollectOrganiseTargets(*group, below);
      for (const TOrganiseTarget& target : below) {
        add(target);
      }
    }
  }
  return targets;
}

// A device row (not a preset row) or a group row below a top-level group whose name may
// change: its kind has a name handler, or it lies in "Favorites"; native ones only there.
bool IsRenamableRow(const TNodeListViewNode* node, const TFilterDeviceFactory& factory) {
  TString path;
  bool inFavorites = false;
  if (const auto* info = dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(node);
      info && !info->IsPresetRow()) {
    path = info->mDescription.mDevicePath;
    inFavorites = info->mFavoriteRow;
  } else if (const auto* group = dynamic_cast<const TFilterDeviceListView::TGroupNode*>(node);
             group && !IsTopLevelGroup(*group)) {
    path = group->mGroupPath;
    inFavorites = group->mInFavorites;
  } else {
    return false;
  }
  return inFavorites || (factory.HasNameHandler(path) && !IsNativePath(path));
}

TString JoinedNameParts(const TStringDeque& parts, int leftOut) {
  TStringDeque kept;
  for (size_t index = 0; index < parts.size(); ++index) {
    if (static_cast<int>(index) != leftOut) {
      kept.push_back(parts[index]);
    }
  }
  return TString::Join(kept, TString(u": "));
}

}  // namespace device_list
}  // namespace

TString TFilterDeviceListView::NormalizedGroupName(const TString& name) {
  TStringDeque parts;
  for (const TString& part : name.SplitAtChar(u':')) {
    TString trimmed = device_list::Trimmed(part);
    if (!trimmed.IsEmpty()) {
      parts.push_back(std::move(trimmed));
    }
  }
  return TString::Join(parts, TString(u": "));
}

bool TFilterDeviceListView::CanFavoriteSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().empty()) {
    return false;
  }
  for (const int row : SelectedRows()) {
    const TNodeListViewNode* node = NodeOfRow(row);
    if (const auto* info = dynamic_cast<const TDeviceInfoNode*>(node)) {
      if (!factory->HasFavoriteHandler(info->mDescription.mDevicePath)) {
        return false;
      }
    } else if (const auto* group = dynamic_cast<const TGroupNode*>(node)) {
      if (device_list::IsTopLevelGroup(*group) ||
          !(group->mInFavorites || factory->HasFavoriteHandler(group->mGroupPath))) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

bool TFilterDeviceListView::CanGroupSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().empty() || (mShortNames && mShortNames->Value())) {
    return false;
  }
  return std::all_of(SelectedRows().begin(), SelectedRows().end(), [this, factory](int row) {
    return device_list::IsRenamableRow(NodeOfRow(row), *factory);
  });
}

bool TFilterDeviceListView::CanUngroupSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().size() != 1 || (mShortNames && mShortNames->Value())) {
    return false;
  }
  const TNodeListViewNode* node = NodeOfRow(SelectedRows().front());
  if (const auto* info = dynamic_cast<const TDeviceInfoNode*>(node)) {
    const TString& path = info->mDescription.mDevicePath;
    // Preset rows too: they ungroup their device.
    const bool changeable =
        info->mFavoriteRow || (factory->HasNameHandler(path) && !device_list::IsNativePath(path));
    return changeable && device_list::GroupedNameOf(device_list::TargetOf(*info)).FindChar(u':') >= 0;
  }
  return dynamic_cast<const TGroupNode*>(node) && device_list::IsRenamableRow(node, *factory);
}

bool TFilterDeviceListView::CanRenameSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  return factory && SelectedRows().size() == 1 &&
         device_list::IsRenamableRow(NodeOfRow(SelectedRows().front()), *factory);
}

void TFilterDeviceListView::ScrollFirstRowBy(int firstRow, int delta) { SetFirstRow(firstRow + delta); }

void TFilterDeviceListView::ToggleFavorite() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TDeviceInfoNode* row = SelectedRows().size() == 1 ? InfoNodeOfRow(SelectedRows().front()) : nullptr;
  if (!factory || !row) {
    return;
  }
  const TOrganiseTarget target = TargetOf(*row);
  const bool favorite = IsTargetFavorite(target);
  const int rowCount = ItemCount();
  const int firstRow = FirstRow();
  const int selected = SelectedIndex();
  if (!factory->ChangeFavorite(target.mDescription, !favorite, FavoriteNameOf(target),
                               target.mPreset.IsEmpty() ? TDeviceKey() : KeyOf(target.mPreset))) {
    ShowOrganiseFailure(kFavoriteFailure);
    return;
  }
  const int delta = ItemCount() - rowCount;
  mHoveredStarRow = -1;
  ScrollFirstRowBy(firstRow, delta);
  if (favorite) {
    ClearSelection();
  } else if (selected + delta >= 0 && selected + delta < ItemCount()) {
    // "Favorites" lies above the row: the same item, moved down by its new favourite row.
    SetSelectedIndex(selected + delta);
  }
  Invalidate();
}

void TFilterDeviceListView::SetSelectionFavorite(bool add) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  const std::vector<TOrganiseTarget> targets = SelectedOrganiseTargets(
      *this, true,
      [](const TGroupNode& group) { return dynamic_cast<const TGroupNode*>(group.Parent()) != nullptr; });
  const int rowCount = ItemCount();
  const int firstRow = FirstRow();
  for (const TOrganiseTarget& target : targets) {
    if (IsTargetFavorite(target) == add || !factory->HasFavoriteHandler(target.mDescription.mDevicePath)) {
      continue;
    }
    if (!factory->ChangeFavorite(target.mDescription, add, FavoriteNameOf(target),
                                 target.mPreset.IsEmpty() ? TDeviceKey() : KeyOf(target.mPreset))) {
      ShowOrganiseFailure(kFavoriteFailure);
      return;
    }
  }
  ClearSelection();
  ScrollFirstRowBy(firstRow, ItemCount() - rowCount);
}

void TFilterDeviceListView::ToggleVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TDeviceInfoNode* row = SelectedRows().size() == 1 ? InfoNodeOfRow(SelectedRows().front()) : nullptr;
  if (!factory || !row) {
    return;
  }
  const TDeviceDescription description = row->mDescription;
  const bool hide = description.mVisibility == TDeviceDescription::kVisible;
  if (!factory->ChangeVisibility(description,
                                 hide ? TDeviceDescription::kHidden : TDeviceDescription::kVisible)) {
    ShowOrganiseFailure(kVisibilityFailure);
    return;
  }
  // The row is gone: a selection left on its index would name another device.
  if (hide && !(mShowHidden && mShowHidden->Value())) {
    ClearSelection();
  }
}

void TFilterDeviceListView::SetSelectionVisibility(bool unhide) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  const std::vector<TOrganiseTarget> targets =
      SelectedOrganiseTargets(*this, false, [](const TGroupNode&) { return true; });
  for (const TOrganiseTarget& target : targets) {
    if (!factory->HasVisibilityHandler(target.mDescription.mDevicePath)) {
      continue;
    }
    if (!factory->ChangeVisibility(target.mDescription,
                                   unhide ? TDeviceDescription::kVisible : TDeviceDescription::kHidden)) {
      ShowOrganiseFailure(kVisibilityFailure);
      return;
    }
  }
  if (!unhide && !(mShowHidden && mShowHidden->Value())) {
    ClearSelection();
  }
}

void TFilterDeviceListView::GroupSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().empty()) {
    return;
  }
  const TString answer = AskForText(ExpandProductPlaceholders(u"New group"), TString(u"New Group"));
  const TString groupName = NormalizedGroupName(answer);
  if (groupName.IsEmpty()) {
    return;
  }
  int shallowest = -1;
  int lastSelected = -1;
  for (const int row : SelectedRows()) {
    if (const TNodeListViewNode* node = NodeOfRow(row)) {
      shallowest = shallowest < 0 ? node->Depth() : std::min(shallowest, node->Depth());
      lastSelected = std::max(lastSelected, row);
    }
  }
  const std::vector<TOrganiseTarget> targets =
      SelectedOrganiseTargets(*this, true, [](const TGroupNode& group) { return group.HasChildren(); });
  ClearSelection();
  bool failed = false;
  for (const TOrganiseTarget& target : targets) {
    const TStringDeque parts = GroupedNameOf(target).SplitAtChar(u':');
    // The group goes in at the level of the shallowest selected row, never behind the device name.
    const int at = std::clamp(shallowest - 2, 0, std::max(0, static_cast<int>(parts.size()) - 1));
    TStringDeque grouped;
    for (int index = 0; index < static_cast<int>(parts.size()); ++index) {
      if (index == at) {
        grouped.push_back(groupName);
      }
      grouped.push_back(parts[static_cast<size_t>(index)]);
    }
    if (!factory->ChangeName(target.mDescription, GroupedNameKind(target),
                             NormalizedGroupName(TString::Join(grouped, TString(u":"))))) {
      failed = true;
      break;
    }
  }
  // The new group's row: its outermost part at the level of the shallowest selected row.
  const TString shownGroup =
      groupName.SubString(0, groupName.FindChar(u':') < 0 ? -1 : groupName.FindChar(u':'));
  const int from = std::max(0, std::min(lastSelected + static_cast<int>(targets.size()), ItemCount() - 1));
  for (int row = from; row >= 0 && row < ItemCount(); --row) {
    const auto* group = dynamic_cast<const TGroupNode*>(NodeOfRow(row));
    if (group && group->DisplayText() == Trimmed(shownGroup) && group->Depth() == shallowest) {
      SetSelectedIndex(row);
      ScrollToSelection();
      break;
    }
  }
  if (failed) {
    ShowOrganiseFailure(kGroupFailure);
  }
}

void TFilterDeviceListView::UngroupSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().size() != 1) {
    return;
  }
  TNodeListViewNode* node = NodeOfRow(SelectedRows().front());
  std::vector<TOrganiseTarget> targets;
  int leftOut = -1;
  if (const auto* info = dynamic_cast<const TDeviceInfoNode*>(node)) {
    targets.push_back(TargetOf(*info));
    leftOut = info->Depth() - 3;
  } else if (auto* group = dynamic_cast<TGroupNode*>(node); group && group->HasChildren()) {
    CollectOrganiseTargets(*group, targets);
    leftOut = group->Depth() - 2;
  }
  for (const TOrganiseTarget& target : targets) {
    const TString name =
        NormalizedGroupName(JoinedNameParts(GroupedNameOf(target).SplitAtChar(u':'), leftOut));
    if (!factory->ChangeName(target.mDescription, GroupedNameKind(target), name)) {
      ShowOrganiseFailure(kUngroupFailure);
      return;
    }
  }
}

void TFilterDeviceListView::RenameSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().size() != 1) {
    return;
  }
  const bool shortNames = mShortNames && mShortNames->Value();
  TNodeListViewNode* node = NodeOfRow(SelectedRows().front());
  if (auto* group = dynamic_cast<TGroupNode*>(node)) {
    const TPtr<TGroupNode> keep(group);
    const TString answer = AskForText(ExpandProductPlaceholders(u"Rename Selection"), group->Name());
    if (answer.IsEmpty()) {
      return;
    }
    TString oldName = group->Name();
    TString newName = answer;
    for (auto* parent = dynamic_cast<TGroupNode*>(group->Parent()); parent && !IsTopLevelGroup(*parent);
         parent = dynamic_cast<TGroupNode*>(parent->Parent())) {
      oldName = parent->Name() + TString(u": ") + oldName;
      newName = parent->Name() + TString(u": ") + newName;
    }
    oldName = NormalizedGroupName(oldName);
    newName = NormalizedGroupName(newName);
    if (oldName == newName || newName.IsEmpty()) {
      return;
    }
    const bool inFavorites = group->mInFavorites;
    const int kind = inFavorites ? kFavoriteNameKind : shortNames ? kShortNameKind : kDisplayNameKind;
    std::vector<TOrganiseTarget> targets;
    CollectOrganiseTargets(*group, targets);
    for (const TOrganiseTarget& target : targets) {
      const TDeviceDescription& description = target.mDescription;
      const TString name = NormalizedGroupName(inFavorites  ? description.mFavoriteDisplayName
                                               : shortNames ? description.mShortDisplayName
                                                            : description.mDisplayName);
      const int at = name.FindNoCase(oldName);
      if (at < 0) {
        continue;
      }
      const TString renamed = name.SubString(0, at) + newName + name.SubString(at + oldName.Length());
      if (renamed != name && !factory->ChangeName(description, kind, renamed)) {
        ShowOrganiseFailure(kRenameFailure);
        return;
      }
    }
    return;
  }
  const TDeviceInfoNode* info = InfoNodeOfRow(SelectedRows().front());
  if (!info || info->IsPresetRow()) {
    return;
  }
  const TOrganiseTarget target = TargetOf(*info);
  const TDeviceDescription& description = target.mDescription;
  const bool inFavorites = target.mFavoriteRow;
  const TString fullName = inFavorites  ? description.mFavoriteDisplayName
                           : shortNames ? description.mShortDisplayName
                                        : description.mDisplayName;
  const TString editable = AfterLastColon(fullName);
  TString prefix = GroupedNameOf(target);
  prefix.RemoveLastNoCase(editable);
  const TString answer = AskForText(ExpandProductPlaceholders(u"New Device Name"), editable);
  if (answer.IsEmpty() || answer == editable) {
    return;
  }
  const bool keepsGroups = inFavorites || !shortNames;
  const TString name = NormalizedGroupName(keepsGroups ? prefix + answer : answer);
  const int kind = inFavorites ? kFavoriteNameKind : shortNames ? kShortNameKind : kDisplayNameKind;
  if (name.IsEmpty() || !factory->ChangeName(description, kind, name)) {
    if (!name.IsEmpty()) {
      ShowOrganiseFailure(kRenameFailure);
    }
  }
}

TContextMenuEntries TFilterDeviceListView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  bool visibilityEnabled = false;
  bool favoriteEnabled = false;
  bool anyFavorite = false;
  bool anyNonFavorite = false;
  bool anyVisible = false;
  const auto addRowState = [&](const TOrganiseTarget& target) {
    const bool favorite = IsTargetFavorite(target);
    anyFavorite |= favorite;
    anyNonFavorite |= !favorite;
    anyVisible |= target.mDescription.mVisibility == TDeviceDescription::kVisible;
  };
  bool groupSelected = false;
  for (const int row : SelectedRows()) {
    TNodeListViewNode* node = NodeOfRow(row);
    if (const auto* info = dynamic_cast<const TDeviceInfoNode*>(node)) {
      const TString& path = info->mDescription.mDevicePath;
      visibilityEnabled |= factory && factory->HasVisibilityHandler(path);
      favoriteEnabled |= factory && factory->HasFavoriteHandler(path);
      addRowState(TargetOf(*info));
    } else if (auto* group = dynamic_cast<TGroupNode*>(node)) {
      groupSelected = true;
      if (!IsTopLevelGroup(*group)) {
        visibilityEnabled |=
            group->mInFavorites || (factory && factory->HasVisibilityHandler(group->mGroupPath));
        favoriteEnabled |= group->mInFavorites || (factory && factory->HasFavoriteHandler(group->mGroupPath));
      }
      if (group->HasChildren()) {
        std::vector<TOrganiseTarget> below;
        CollectOrganiseTargets(*group, below);
        for (const TOrganiseTarget& target : below) {
          addRowState(target);
        }
      }
    } else {
      visibilityEnabled = false;
      favoriteEnabled = false;
      break;
    }
  }
  const bool singleRow = SelectedRows().size() <= 1 && !groupSelected;
  const TWeakPtr<TFilterDeviceListView> weakThis(this);
  const auto action = [weakThis](void (TFilterDeviceListView::*method)()) {
    return [weakThis, method] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        (list->*method)();
      }
    };
  };
  const auto actionWith = [weakThis](void (TFilterDeviceListView::*method)(bool), bool value) {
    return [weakThis, method, value] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        (list->*method)(value);
      }
    };
  };
  TContextMenuEntries entries;
  bool separate = false;
  if (CanFavoriteSelection()) {
    const bool remove = anyFavorite && !anyNonFavorite;
    entries.push_back(TMenuEntry::Named(
        remove ? u"Remove from Favorites" : u"Add to Favorites",
        singleRow ? TMenuEntry::TAction(action(&TFilterDeviceListView::ToggleFavorite))
                  : TMenuEntry::TAction(actionWith(&TFilterDeviceListView::SetSelectionFavorite, !remove)),
        false, favoriteEnabled));
    separate = true;
  }
  bool groupEntries = false;
  if (CanGroupSelection()) {
    entries.push_back(
        TMenuEntry::Named(u"Add to group", action(&TFilterDeviceListView::GroupSelection), separate));
    separate = false;
    groupEntries = true;
  }
  if (CanUngroupSelection()) {
    entries.push_back(
        TMenuEntry::Named(u"Ungroup", action(&TFilterDeviceListView::UngroupSelection), separate));
    groupEntries = true;
  }
  separate = separate || groupEntries;
  if (CanRenameSelection()) {
    entries.push_back(
        TMenuEntry::Named(u"Rename...", action(&TFilterDeviceListView::RenameSelection), separate));
    separate = false;
  }
  if (singleRow) {
    entries.push_back(TMenuEntry::Named(anyVisible ? u"Hide" : u"Unhide",
                                        action(&TFilterDeviceListView::ToggleVisibility), separate,
                                        visibilityEnabled));
  } else {
    entries.push_back(TMenuEntry::Named(u"Hide Selected",
                                        actionWith(&TFilterDeviceListView::SetSelectionVisibility, false),
                                        separate, visibilityEnabled));
    if (mShowHidden && mShowHidden->Value()) {
      entries.push_back(TMenuEntry::Named(u"Unhide Selected",
                                          actionWith(&TFilterDeviceListView::SetSelectionVisibility, true),
                                          false, visibilityEnabled));
    }
  }
  const auto expand = [weakThis](bool open) {
    return [weakThis, open] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        open ? list->ExpandWholeTree() : list->CollapseWholeTree();
      }
    };
  };
  entries.push_back(TMenuEntry::Named(u"Collapse Whole Tree", expand(false), true));
  entries.push_back(TMenuEntry::Named(u"Expand Whole Tree", expand(true)));
  const auto toggle = [weakThis](TObservableBaseType<bool>* TFilterDeviceListView::*value) {
    return [weakThis, value] {
      if (TFilterDeviceListView* list = weakThis.Get(); list && list->*value) {
        (list->*value)->SetValue(!(list->*value)->Value());
      }
    };
  };
  if (mShowHidden) {
    TPtr<TMenuEntry> entry =
        TMenuEntry::Named(u"Show Hidden Devices", toggle(&TFilterDeviceListView::mShowHidden), true);
    entry->mIsChecked = mShowHidden->Value();
    entries.push_back(entry);
  }
  if (mShortNames) {
    TPtr<TMenuEntry> entry =
        TMenuEntry::Named(u"Show Short Names", toggle(&TFilterDeviceListView::mShortNames), !mShowHidden);
    entry->mIsChecked = mShortNames->Value();
    entries.push_back(entry);
  }
  return entries;
}

void TFilterDeviceListView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OpenContextMenu(point, ContextMenuEntries());
}

void TFilterDeviceListView::OpenContextMenu(const TPointT<int>& point, const TContextMenuEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The menu window lives until it closes.
  new TContextMenu(this, mMenuName, entries, point, true);
}
