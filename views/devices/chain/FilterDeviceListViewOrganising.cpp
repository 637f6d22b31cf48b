// Organising the device list: favorites, hidden devices, groups and renames of the selected rows
// (each a change of the device files, reported in the status bar when a file cannot be written),
// and the context menu that offers them.

#include "views/devices/chain/FilterDeviceListView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "views/devices/chain/FilterDeviceListNames.h"

#include <algorithm>
#include <map>

namespace {
namespace device_list {

using namespace device_list_names;

// Each action stops at its first failing change, so one of these texts is shown at most once per
// action, however many rows were selected.
constexpr char16_t kFavoriteFailure[] =
    u"Failed to change a device favorite flag (probably because of a file I/O error)!";
constexpr char16_t kVisibilityFailure[] =
    u"Failed to change a device visibility flag (probably because of a file I/O error)!";
constexpr char16_t kGroupFailure[] = u"Failed to group a device (probably because of a file I/O error)!";
constexpr char16_t kUngroupFailure[] = u"Failed to ungroup a device (probably because of a file I/O error)!";
constexpr char16_t kRenameFailure[] = u"Failed to rename a device (probably because of a file I/O error)!";

// Which name a rename edits (TFilterDeviceFactory::ChangeName).
constexpr int kDisplayNameKind = 0;
// Only renames use this kind. Grouping and ungrouping write the display or favourite name, which
// is why the menu does not offer them while short names are shown.
constexpr int kShortNameKind = 1;
constexpr int kFavoriteNameKind = 2;

// Severity 2, the error level that the multi-row actions promise. The text goes through
// placeholder expansion first.
void ShowOrganiseFailure(const char16_t* text) { ShowStatusMessage(ExpandProductPlaceholders(text), 2); }

// What an action needs of a device or preset row, copied: every change rebuilds the tree.
struct TOrganiseTarget {
  // Holds the names and the visibility as they were when the row was read. A loop over targets
  // works from these values even after an earlier change has altered the device.
  TDeviceDescription mDescription;
  // Empty for a device row. Otherwise the favourite actions apply to this preset and not to the
  // device.
  TDevicePresetRef mPreset;
  // True when the row was found in "Favorites". It decides which of the device's names grouping,
  // ungrouping and renaming edit, not whether the device is a favourite.
  bool mFavoriteRow = false;
  TString mDisplayText;
  int mAncestors = 0;
};

// Everything is copied by value, so the result stays usable after the row's node has been released
// by a rebuild.
TOrganiseTarget TargetOf(const TFilterDeviceListView::TDeviceInfoNode& row) {
  return {row.mDescription, row.mPreset, row.mFavoriteRow, row.mDisplayText, row.Depth()};
}

// The favourite flag is left out on purpose of the comparison: a device selected both in
// "Favorites" and in its own group counts as one target. Two presets of one device differ, as does
// a preset from the device itself.
bool SameTarget(const TOrganiseTarget& a, const TOrganiseTarget& b) {
  return a.mDescription.mDevicePath == b.mDescription.mDevicePath &&
         a.mDescription.mDeviceName == b.mDescription.mDeviceName &&
         a.mPreset.mPresetName == b.mPreset.mPresetName && a.mPreset.mLibraryName == b.mPreset.mLibraryName;
}

// Asks about the device or preset itself, so a row outside "Favorites" also answers true when it
// has been marked.
bool IsTargetFavorite(const TOrganiseTarget& target) {
  return IsFavorite(target.mDescription, KeyOf(target.mPreset));
}

// The row's display text without the bridged marker: the name a new favourite gets.
TString FavoriteNameOf(const TOrganiseTarget& target) {
  TString name = target.mDisplayText;
  name.RemoveLastNoCase(TString(kBridgedSuffix));
  return name;
}

// Marks or unmarks the device or preset as a favourite under its row's name; false when the
// factory could not.
bool ChangeTargetFavorite(TFilterDeviceFactory& factory, const TOrganiseTarget& target, bool favorite) {
  // An empty key stands for the device itself, a preset's key for that preset alone. The name is
  // passed when unmarking too.
  return factory.ChangeFavorite(target.mDescription, favorite, FavoriteNameOf(target),
                                target.mPreset.IsEmpty() ? TDeviceKey() : KeyOf(target.mPreset));
}

// The third component of a device or group path names native devices.
bool IsNativePath(const TString& path) {
  // The size test comes first because a path such as "Audio/Effects" has only two parts and no
  // index 2.
  const TStringDeque parts = path.SplitAtChar(u'/');
  return parts.size() >= 3 && parts[2] == kNative;
}

// Top-level groups are the direct children of the root. Their names are not part of any device
// name, so they cannot be renamed or ungrouped, and name prefixes stop below them.
bool IsTopLevelGroup(const TFilterDeviceListView::TGroupNode& group) {
  return dynamic_cast<const TFilterDeviceListView::TRootNode*>(group.Parent()) != nullptr;
}

// The name a group or ungroup edits: the favourite name in "Favorites", else the display name.
TString GroupedNameOf(const TOrganiseTarget& target) {
  // Must choose by the same flag as GroupedNameKind: the text read here is edited and written back
  // under that kind, and a mismatch would overwrite one name with another.
  return target.mFavoriteRow ? target.mDescription.mFavoriteDisplayName : target.mDescription.mDisplayName;
}

int GroupedNameKind(const TOrganiseTarget& target) {
  return target.mFavoriteRow ? kFavoriteNameKind : kDisplayNameKind;
}

// Every device or preset row below the node, depth first; folded nodes that never listed
// their children list them now (the shown rows do not change).
void CollectOrganiseTargets(TNodeListViewNode& node, std::vector<TOrganiseTarget>& targets) {
  // Children that are already listed are used as they stand. A group without children to list is
  // left alone and contributes nothing.
  if (node.HasChildren() && node.Children().empty()) {
    const bool folded = node.IsFolded();
    node.SetFolded(false);
    node.Populate();
    node.SetFolded(folded);
  }
  // A copy: populating a child may not touch this list, but the pointers must stay alive.
  const std::vector<TPtr<TNodeListViewNode>> children = node.Children();
  // Everything that is not a device or preset row is walked as a group, which includes the preset
  // libraries and their folders. The targets therefore come out in tree order, and one device can
  // appear several times through its presets.
  for (const TPtr<TNodeListViewNode>& child : children) {
    if (const auto* row = dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(child.Get())) {
      targets.push_back(TargetOf(*row));
    } else {
      CollectOrganiseTargets(*child, targets);
    }
  }
}

// The first copy wins, and with it its favourite flag. If the "Favorites" row of a device comes
// first, grouping edits the favourite name and leaves the display name as it is.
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
  // A selected preset library or folder is neither of the two types tested here and adds nothing.
  // A group the test refuses is skipped in the same way, without an error.
  for (const int row : list.SelectedRows()) {
    TNodeListViewNode* node = list.NodeOfRow(row);
    if (const auto* info = dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(node)) {
      add(TargetOf(*info));
    } else if (auto* group = dynamic_cast<TFilterDeviceListView::TGroupNode*>(node);
               group && admitsGroup(*group)) {
      // Selecting a group together with a device inside it yields that device twice. Passing each
      // row through add lets the once flag remove the second one.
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
  // Path and flag come from the description for a device row and from the group itself for a group
  // row, so that one rule at the end covers both.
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
    // Preset rows, preset folders, top-level groups and a null node all end here, so callers may
    // pass the result of NodeOfRow unchecked.
    return false;
  }
  return inFavorites || (factory.HasNameHandler(path) && !IsNativePath(path));
}

// An index outside the parts leaves everything in. Parts keep the blanks around them: "A: B: Dev"
// without part 1 joins to "A:  Dev" with two blanks, so callers normalise the result.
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

// Names are compared and cut by text and part index, so they have to pass through here before they
// are stored or matched. A name made only of colons and blanks becomes empty, which GroupSelection
// and RenameSelection take as nothing to do.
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

// Every selected row must qualify; one that does not removes the entry from the menu. Preset rows
// are judged by the path of their device.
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
      // A group inside "Favorites" passes without asking for a handler, since its own path need
      // not name a kind that has one. Top-level groups are refused, "Favorites" itself included if
      // it is one.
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
  // The empty selection has to be refused here because all_of answers true for an empty range.
  // Short names rule grouping out, as it edits the display name and the result would not be what
  // the list shows.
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
  // Exactly one row, because the part to leave out is derived from the depth of that row.
  if (!factory || SelectedRows().size() != 1 || (mShortNames && mShortNames->Value())) {
    return false;
  }
  const TNodeListViewNode* node = NodeOfRow(SelectedRows().front());
  if (const auto* info = dynamic_cast<const TDeviceInfoNode*>(node)) {
    const TString& path = info->mDescription.mDevicePath;
    // Preset rows too: they ungroup their device.
    const bool changeable =
        info->mFavoriteRow || (factory->HasNameHandler(path) && !device_list::IsNativePath(path));
    // Only a name with a colon has a group to lose: "Synth: Lead" finds it at index 5 and
    // qualifies, "Lead" gives a negative index and does not.
    return changeable && device_list::GroupedNameOf(device_list::TargetOf(*info)).FindChar(u':') >= 0;
  }
  return dynamic_cast<const TGroupNode*>(node) && device_list::IsRenamableRow(node, *factory);
}

// Unlike grouping, this stays available while short names are shown; RenameSelection then edits
// the short name.
bool TFilterDeviceListView::CanRenameSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  return factory && SelectedRows().size() == 1 &&
         device_list::IsRenamableRow(NodeOfRow(SelectedRows().front()), *factory);
}

void TFilterDeviceListView::ScrollFirstRowBy(int firstRow, int delta) { SetFirstRow(firstRow + delta); }

// Works on exactly one device or preset row. The factory rebuilds the tree while it makes the
// change, so the scroll position and selection are read before it and corrected by the change in
// row count afterwards.
void TFilterDeviceListView::ToggleFavorite() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TDeviceInfoNode* row = SelectedRows().size() == 1 ? InfoNodeOfRow(SelectedRows().front()) : nullptr;
  if (!factory || !row) {
    return;
  }
  // Copied before the change, because the row's node may be gone once ChangeFavorite returns.
  const TOrganiseTarget target = TargetOf(*row);
  const bool favorite = IsTargetFavorite(target);
  const int rowCount = ItemCount();
  const int firstRow = FirstRow();
  const int selected = SelectedIndex();
  if (!ChangeTargetFavorite(*factory, target, !favorite)) {
    ShowOrganiseFailure(kFavoriteFailure);
    return;
  }
  // Example: 40 rows become 41, so the change is 1; a first row of 10 becomes 11 and a selected
  // row of 15 becomes 16, and the view appears to stand still. If the count stays the same,
  // nothing moves.
  const int delta = ItemCount() - rowCount;
  // The index was taken from the old rows and could now highlight the star of another device.
  mHoveredStarRow = -1;
  ScrollFirstRowBy(firstRow, delta);
  // After a removal the selected row may have been the vanished favourite itself, so no index is
  // carried over.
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
  // Duplicates are removed because the favourite state is read from the copies. Groups directly
  // below the root are not admitted, so selecting a whole top-level group changes nothing in it.
  const std::vector<TOrganiseTarget> targets = SelectedOrganiseTargets(
      *this, true,
      [](const TGroupNode& group) { return dynamic_cast<const TGroupNode*>(group.Parent()) != nullptr; });
  const int rowCount = ItemCount();
  const int firstRow = FirstRow();
  for (const TOrganiseTarget& target : targets) {
    // Rows already in the wanted state are passed over, which lets a mixed selection be added as a
    // whole. Kinds without a favourite handler are passed over too and do not count as failures.
    if (IsTargetFavorite(target) == add || !factory->HasFavoriteHandler(target.mDescription.mDevicePath)) {
      continue;
    }
    if (!ChangeTargetFavorite(*factory, target, add)) {
      ShowOrganiseFailure(kFavoriteFailure);
      return;
    }
  }
  // Reached only when every change succeeded. After a failure the selection and scroll position
  // are left as the rebuild made them.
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
  // A copy, since the row may be replaced while the factory carries out the change.
  const TDeviceDescription description = row->mDescription;
  // Any state other than visible is turned into visible, so the toggle hides only what is shown as
  // visible.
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
  // Every group is admitted here, top-level ones too. Repeated devices do no harm: each repeat
  // asks for the same visibility again.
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
  // While hidden devices are shown, the rows stay in the list and the selection remains
  // meaningful.
  if (!unhide && !(mShowHidden && mShowHidden->Value())) {
    ClearSelection();
  }
}

// Asks for a name and inserts it as a new part into the name of every selected device. Groups
// exist only as the colon-separated parts of device names, so no group object is created; the
// rebuilt tree shows it.
void TFilterDeviceListView::GroupSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  using namespace device_list;
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory || SelectedRows().empty()) {
    return;
  }
  // Asked before any row is read, so no node or depth is held while the dialog is open.
  const TString answer = AskForText(ExpandProductPlaceholders(u"New group"), TString(u"New Group"));
  const TString groupName = NormalizedGroupName(answer);
  if (groupName.IsEmpty()) {
    return;
  }
  // Both are taken before the first change: the depth says where the group goes into the names,
  // the last row where to look for it afterwards. The value -1 means that no row had a node.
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
  // Cleared before the names change, since the rebuilt rows would give the old indices to other
  // devices.
  ClearSelection();
  bool failed = false;
  for (const TOrganiseTarget& target : targets) {
    const TStringDeque parts = GroupedNameOf(target).SplitAtChar(u':');
    // The group goes in at the level of the shallowest selected row, never behind the device name.
    const int at = std::clamp(shallowest - 2, 0, std::max(0, static_cast<int>(parts.size()) - 1));
    // Example with "Synth: Lead" and the new group "Soft": a shallowest depth of 3 gives position
    // 1 and "Synth: Soft: Lead"; a depth of 2 gives position 0 and "Soft: Synth: Lead". A depth of
    // 9 is clamped to 1, so the device name stays last.
    TStringDeque grouped;
    for (int index = 0; index < static_cast<int>(parts.size()); ++index) {
      if (index == at) {
        grouped.push_back(groupName);
      }
      grouped.push_back(parts[static_cast<size_t>(index)]);
    }
    if (!factory->ChangeName(target.mDescription, GroupedNameKind(target),
                             NormalizedGroupName(TString::Join(grouped, TString(u":"))))) {
      // Leaves the loop without returning, so that a group formed by the earlier changes is still
      // found and selected before the error is shown.
      failed = true;
      break;
    }
  }
  // The new group's row: its outermost part at the level of the shallowest selected row.
  const TString shownGroup =
      groupName.SubString(0, groupName.FindChar(u':') < 0 ? -1 : groupName.FindChar(u':'));
  // The search runs upwards from as many rows below the old selection as there were targets. With
  // the last selection at 12, 3 targets and 14 rows it starts at min(15, 13) = 13. An empty list
  // gives 0, which the loop condition rejects.
  const int from = std::max(0, std::min(lastSelected + static_cast<int>(targets.size()), ItemCount() - 1));
  for (int row = from; row >= 0 && row < ItemCount(); --row) {
    const auto* group = dynamic_cast<const TGroupNode*>(NodeOfRow(row));
    // For a group entered as "Bass: Sub" the row looked for is "Bass". The depth must match as
    // well, so a group of the same name at another level is not selected.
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

// Takes one level of grouping out of the names of the selected device or of every device below the
// selected group. The level follows from the depth of the row in the tree.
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
    // A device at depth 3 lies in one group: "Synth: Lead" loses part 0 and becomes "Lead". At
    // depth 2 the result is -1, which leaves out nothing.
    leftOut = info->Depth() - 3;
  } else if (auto* group = dynamic_cast<TGroupNode*>(node); group && group->HasChildren()) {
    CollectOrganiseTargets(*group, targets);
    // A group row lies one level above its devices, hence 2 and not 3. The group "B" at depth 3
    // gives part 1, and "A: B: Dev" becomes "A: Dev".
    leftOut = group->Depth() - 2;
  }
  // From here on only the copies are used; the first successful change may already have replaced
  // the group and its rows.
  for (const TOrganiseTarget& target : targets) {
    const TString name =
        NormalizedGroupName(JoinedNameParts(GroupedNameOf(target).SplitAtChar(u':'), leftOut));
    if (!factory->ChangeName(target.mDescription, GroupedNameKind(target), name)) {
      ShowOrganiseFailure(kUngroupFailure);
      return;
    }
  }
}

// Renaming a group rewrites that part in the names of all devices below it, while renaming a
// device replaces only what follows its last colon. In "Favorites" the favourite name is edited,
// elsewhere the short or display name, whichever the list shows.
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
    // The group is read again after the dialog, so this reference keeps it alive if the tree is
    // rebuilt while the dialog is open.
    const TPtr<TGroupNode> keep(group);
    const TString answer = AskForText(ExpandProductPlaceholders(u"Rename Selection"), group->Name());
    if (answer.IsEmpty()) {
      return;
    }
    TString oldName = group->Name();
    TString newName = answer;
    // Builds the full prefix from the inside out: "C" inside "B" inside "A" gives "A: B: C", and
    // with the answer "X" the new prefix is "A: B: X". The top-level group is left out because
    // device names do not contain it.
    for (auto* parent = dynamic_cast<TGroupNode*>(group->Parent()); parent && !IsTopLevelGroup(*parent);
         parent = dynamic_cast<TGroupNode*>(parent->Parent())) {
      oldName = parent->Name() + TString(u": ") + oldName;
      newName = parent->Name() + TString(u": ") + newName;
    }
    oldName = NormalizedGroupName(oldName);
    newName = NormalizedGroupName(newName);
    // Compared after normalising, so an answer that differs only in surrounding blanks changes
    // nothing.
    if (oldName == newName || newName.IsEmpty()) {
      return;
    }
    const bool inFavorites = group->mInFavorites;
    // Has to follow the same choice as the name read in the loop below, or the edited text would
    // be stored as a different name.
    const int kind = inFavorites ? kFavoriteNameKind : shortNames ? kShortNameKind : kDisplayNameKind;
    std::vector<TOrganiseTarget> targets;
    CollectOrganiseTargets(*group, targets);
    for (const TOrganiseTarget& target : targets) {
      const TDeviceDescription& description = target.mDescription;
      const TString name = NormalizedGroupName(inFavorites  ? description.mFavoriteDisplayName
                                               : shortNames ? description.mShortDisplayName
                                                            : description.mDisplayName);
      // Example: in "Synth: Bass: Lead" the old prefix "Synth: Bass" is found at 0 with length 11,
      // and the new prefix "Synth: Low" gives "Synth: Low: Lead". Names that do not contain the
      // old prefix are skipped.
      const int at = name.FindNoCase(oldName);
      if (at < 0) {
        continue;
      }
      const TString renamed = name.SubString(0, at) + newName + name.SubString(at + oldName.Length());
      // The handler is not called for a name that stays the same. A device met twice gets the same
      // new name both times, since it is worked out from the copied description.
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
  // Only the device's own part is offered for editing: "Lead" for "Synth: Lead". The groups before
  // it are kept in the prefix and put back afterwards.
  const TString editable = AfterLastColon(fullName);
  TString prefix = GroupedNameOf(target);
  prefix.RemoveLastNoCase(editable);
  const TString answer = AskForText(ExpandProductPlaceholders(u"New Device Name"), editable);
  if (answer.IsEmpty() || answer == editable) {
    return;
  }
  const bool keepsGroups = inFavorites || !shortNames;
  // With the prefix from "Synth: Lead", the answer "Pad" gives "Synth: Pad". A colon in the answer
  // adds a level: "Pad: Soft" gives "Synth: Pad: Soft".
  const TString name = NormalizedGroupName(keepsGroups ? prefix + answer : answer);
  const int kind = inFavorites ? kFavoriteNameKind : shortNames ? kShortNameKind : kDisplayNameKind;
  // An answer that normalises to nothing, such as ":" for a device without groups, never reaches
  // the factory and ends without a message; only a failed change is reported.
  if (name.IsEmpty() || !factory->ChangeName(description, kind, name)) {
    if (!name.IsEmpty()) {
      ShowOrganiseFailure(kRenameFailure);
    }
  }
}

// First gathers the state of all selected rows, including those below selected groups, then builds
// the entries from it. The Can... methods decide whether an organising entry appears, the gathered
// flags its wording and whether it is enabled.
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
      // A top-level group enables nothing by itself, but the rows below it still count for the
      // wording of the entries.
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
      // A row of another type, such as a preset folder, switches both off for the whole selection.
      // The scan must stop here, or a later row could switch them on again.
      visibilityEnabled = false;
      favoriteEnabled = false;
      break;
    }
  }
  // An empty selection counts as a single row. With no row gathered, the entry then reads "Unhide"
  // and is disabled.
  const bool singleRow = SelectedRows().size() <= 1 && !groupSelected;
  // The entries can outlive the list, so every action goes through this weak pointer and does
  // nothing once the list is gone.
  const TWeakPtr<TFilterDeviceListView> weakThis(this);
  const auto action = [weakThis](void (TFilterDeviceListView::*method)()) {
    return [weakThis, method] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        (list->*method)();
      }
    };
  };
  // The value is fixed when the menu is built, so the action does what its label said even if the
  // state has changed since.
  const auto actionWith = [weakThis](void (TFilterDeviceListView::*method)(bool), bool value) {
    return [weakThis, method, value] {
      if (TFilterDeviceListView* list = weakThis.Get()) {
        (list->*method)(value);
      }
    };
  };
  TContextMenuEntries entries;
  // A pending separator, handed to the next entry that is actually added. This way a section that
  // is left out does not leave two separators or a missing one behind.
  bool separate = false;
  if (CanFavoriteSelection()) {
    // "Remove" is offered only when every gathered row is a favourite. A mixed selection offers
    // "Add", and SetSelectionFavorite then passes over the rows already marked.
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
  // Takes a pointer to the member and not the value itself, so the value is reached through the
  // living list at the moment of the click and flipped from its state then.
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
    // Carries the separator of this section only when "Show Hidden Devices" is not there to carry
    // it.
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
