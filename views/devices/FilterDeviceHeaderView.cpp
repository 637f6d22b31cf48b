/*
 * Runs a device panel's header: title, preset controls, preset menu and in-place renaming. Changes
 * of the device arrive through the notifiers of WatchDevice and lead to the refresh methods, which
 * set texts or pictures and, where widths depend on them, call Layout. A click on the name view
 * goes through OnRelease to ShowPresetMenu, which collects the entries from PresetMenuEntries and
 * lets the owner open them; a choice returns to ChoosePreset by index. The owner may be gone at
 * any time, so after construction it is fetched through Owner, and the title falls back to its
 * last text.
 */
#include "views/devices/FilterDeviceHeaderView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/Cursor.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDevicePreset.h"
#include "views/common/InPlaceRenameField.h"

#include <algorithm>
#include <climits>
#include <map>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace device_header {

constexpr int kTitleFontRole = 2;
constexpr int kPresetNameFontRole = 0;
constexpr int kCanDragCursor = 2;
constexpr int kDefaultCursor = 0;
constexpr int kRenameFieldStyle = 1;
constexpr char16_t kPresetNameTip[] = u"Click to select/add/remove or rename presets.";
constexpr char16_t kInitPresetName[] = u"Init";

TBitmap* HeaderBitmap(const TString& file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TFilterDeviceHeaderView, 0>(file) : nullptr;
}

// Without a port or font the width is 0, so callers then see only their own padding.
int TextWidthIn(int fontRole, const TString& text) {
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(fontRole) : nullptr;
  return font ? font->TextWidth(text) : 0;
}

// The folder names of a relative preset name: every part before its last "/", empty parts
// left out.
TStringDeque FolderNames(const TString& relativeName) {
  // "Lead/Bright/Saw" gives Lead and Bright; a plain "Saw" gives nothing, which marks a preset
  // outside folders.
  TStringDeque parts = relativeName.SplitAtChar(u'/');
  if (!parts.empty()) {
    parts.pop_back();
  }
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const TString& part) { return part.IsEmpty(); }),
              parts.end());
  return parts;
}

TString RelativeName(const TString& name, const TString& prefix) {
  TString relative = name;
  if (!prefix.IsEmpty()) {
    relative.RemoveFirst(prefix);
  }
  return relative;
}

// UTF-16 code unit order.
struct TCodeUnitLess {
  bool operator()(const TString& a, const TString& b) const { return CompareStrings(a, b) < 0; }
};

}  // namespace device_header
}  // namespace

// ---- the preset name view

TFilterDevicePresetNameView::TFilterDevicePresetNameView(TFilterDeviceHeaderView* header) : mHeader(header) {
  mBackground = new TBackgroundView(kNormalStyle);
  InsertChild(mBackground.Get(), ChildCount());
}

// mText keeps the full text, so that each resize can fit it anew rather than shorten an already
// shortened one.
void TFilterDevicePresetNameView::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mText = text;
  Fit();
}

TString TFilterDevicePresetNameView::ShownText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mBackground->Text();
}

void TFilterDevicePresetNameView::Fit() {
  // Without a size there is no width to fit to; OnResized fits the text later.
  if (Width() < 1 || Height() < 1) {
    mBackground->SetText(mText);
    return;
  }
  TString shown;
  // The modified mark is cut off before shortening and put back after it, or a long name could
  // lose it. In a view 80 wide with a star of 6, the name itself gets 74.
  if (mText.EndsWithChar(u'*')) {
    const TString star(u"*");
    shown = AbbreviateTextToWidth(mText.SubString(0, mText.Length() - 1),
                                  Width() - device_header::TextWidthIn(mBackground->mFontRole, star), mBackground->mFontRole) +
            star;
  } else {
    shown = AbbreviateTextToWidth(mText, Width(), mBackground->mFontRole);
  }
  mBackground->SetText(shown);
  // A name shown whole leaves the tooltip free for the hint on clicking; a shortened one appears
  // there in full.
  SetTooltip(shown == mText ? ExpandProductPlaceholders(device_header::kPresetNameTip) : mText);
}

void TFilterDevicePresetNameView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetPosition(0, 0);
  mBackground->SetSize(Width(), Height());
  Fit();
}

bool TFilterDevicePresetNameView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ContainsPoint(x, y);
}

bool TFilterDevicePresetNameView::OnRelease(int modifiers) {
  // Events flagged as auto-repeat do not count as a release, nor does a release while this view
  // lacks the mouse capture.
  if ((modifiers & kMouseAutoRepeat) || !HasMouseCapture()) {
    return false;
  }
  if (TFilterDeviceHeaderView* header = mHeader.Get()) {
    // Keeps the header alive until ShowPresetMenu returns, even if its panel is removed meanwhile.
    const TPtr<TFilterDeviceHeaderView> keep(header);
    header->ShowPresetMenu();
  }
  return true;
}

bool TFilterDevicePresetNameView::OnLeftButtonUp(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return OnRelease(modifiers);
}

bool TFilterDevicePresetNameView::OnRightButtonUp(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return OnRelease(modifiers);
}

void TFilterDevicePresetNameView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!MouseCaptureView()) {
    mBackground->SetStyle(kHoverStyle);
  }
}

bool TFilterDevicePresetNameView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Tried again on each move, since a capture that held back the hover look may have ended while
  // the pointer was already inside.
  OnMouseEnter(x, y, modifiers);
  return false;
}

void TFilterDevicePresetNameView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetStyle(kNormalStyle);
}

// ---- the preset menu tree

TPresetMenuEntry::TPresetMenuEntry(const TString& prefix, const TItem& item) : mPrefix(prefix), mItem(item) {}

// Builds one level of the tree and recurses for the next. Items without a folder after the prefix
// become leaves; the rest are grouped by their first folder. From "Saw", "Lead/Soft" and
// "Lead/Hard/Bite" come a leaf and a folder "Lead/", which in turn holds Soft and a folder
// "Lead/Hard/". Each level uses up one folder name, so the recursion ends.
TPresetMenuEntry::TPresetMenuEntry(const TString& prefix, const std::vector<TItem>& items) : mPrefix(prefix) {
  std::map<TString, std::vector<TItem>, device_header::TCodeUnitLess> groups;
  for (const TItem& item : items) {
    const TStringDeque folders = device_header::FolderNames(device_header::RelativeName(item.mInfo.name, prefix));
    if (folders.empty()) {
      mChildren.push_back(new TPresetMenuEntry(prefix, item));
    } else {
      groups[folders.front()].push_back(item);
    }
  }
  for (const auto& [folder, members] : groups) {
    mChildren.push_back(new TPresetMenuEntry(prefix + folder + TString(u"/"), members));
  }
  // The map left the folders in name order. Sorting by smallest index puts each folder where its
  // earliest preset stands in the device's list: with Saw at 5 and Lead's presets at 3 and 8, Lead
  // comes first.
  std::stable_sort(mChildren.begin(), mChildren.end(),
                   [](const TPtr<TPresetMenuEntry>& a, const TPtr<TPresetMenuEntry>& b) {
                     return a->SmallestIndex() < b->SmallestIndex();
                   });
}

int TPresetMenuEntry::SmallestIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mItem) {
    return mItem->mIndex;
  }
  // An entry without children keeps this value and sorts last.
  int smallest = INT32_MAX;
  for (const TPtr<TPresetMenuEntry>& child : mChildren) {
    smallest = std::min(smallest, child->SmallestIndex());
  }
  return smallest;
}

bool TPresetMenuEntry::ContainsIndex(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mItem) {
    return mItem->mIndex == index;
  }
  return std::any_of(mChildren.begin(), mChildren.end(),
                     [index](const TPtr<TPresetMenuEntry>& child) { return child->ContainsIndex(index); });
}

TPtr<TMenuEntry> TPresetMenuEntry::BuildMenuEntry(int selectedIndex, const std::function<void(int)>& choose) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mItem) {
    const int index = mItem->mIndex;
    // Copies the index and the callback, because PresetMenuEntries lets the tree go once the
    // entries are built.
    TPtr<TMenuEntry> entry(new TMenuEntry([choose, index] { choose(index); }));
    entry->mName = device_header::RelativeName(mItem->mInfo.name, mPrefix);
    entry->mIsChecked = index == selectedIndex;
    return entry;
  }
  TMenuEntry::TEntries children;
  for (const TPtr<TPresetMenuEntry>& child : mChildren) {
    children.push_back(child->BuildMenuEntry(selectedIndex, choose));
  }
  TPtr<TMenuEntry> folder(new TMenuEntry(children));
  // The added letter stands in for a preset name, the part FolderNames drops: "Lead/Hard/x" gives
  // Hard. An empty prefix leaves no folder and takes the general name.
  const TStringDeque names = device_header::FolderNames(mPrefix + TString(u"x"));
  folder->mName = names.empty() ? TString(u"Presets") : names.back();
  // Ticks every folder on the way to the selected preset, so it can be found from the top level.
  folder->mIsChecked = ContainsIndex(selectedIndex);
  return folder;
}

// ---- the header

TFilterDeviceHeaderView::TFilterDeviceHeaderView(TFilterDevice* device, TFilterDeviceHeaderOwner* owner)
    : mOwner(owner), mOwnerObject(owner ? owner->HeaderOwnerObject() : nullptr), mDevice(device) {
  mTitle = AddTextView({0, 0}, {0, 18}, owner ? owner->HeaderTitle() : TString(), 1, 2, device_header::kTitleFontRole);
  mTitle->SetAutoSize(false);
  // Asked once and then fixed. WatchDevice and the update methods rely on it, so it has to be set,
  // and the controls built, before they run.
  mHasPresetControls = owner && owner->HasPresetControls();
  if (mHasPresetControls) {
    BuildPresetControls();
  }
  WatchDevice(true);
  UpdateCompareButtons();
  UpdatePresetArrows();
}

TFilterDeviceHeaderView::~TFilterDeviceHeaderView() { WatchDevice(false); }

// One list serves for attaching and detaching, so the two cannot drift apart. That needs
// mHasPresetControls to be the same at both calls, and a device that is not null.
void TFilterDeviceHeaderView::WatchDevice(bool attach) {
  using TSelf = TFilterDeviceHeaderView;
  const auto watch = [attach](TObservable& observable, const TObservable::TBoundNotifier& notifier) {
    attach ? observable.AddNotifier(notifier) : observable.RemoveNotifier(notifier);
  };
  watch(mDevice->NameChangedObservable(), TObservable::BindDidChange<&TSelf::RefreshTitle>(this));
  if (mHasPresetControls) {
    watch(mDevice->RunTimePresetA().ChangedObservable(),
          TObservable::BindDidChange<&TSelf::UpdateCompareButtons>(this));
    watch(mDevice->RunTimePresetB().ChangedObservable(),
          TObservable::BindDidChange<&TSelf::UpdateCompareButtons>(this));
    watch(mDevice->PresetChangedObservable(), TObservable::BindDidChange<&TSelf::RefreshPresetName>(this));
    watch(mDevice->SelectedPresetIsModifiedMember(),
          TObservable::BindDidChange<&TSelf::RefreshPresetName>(this));
    watch(mDevice->PresetListChangedObservable(),
          TObservable::BindDidChange<&TSelf::UpdatePresetArrows>(this));
  }
}

// Builds the group from two parts: the button row (A, B, spacer, previous, next) and the name
// view. Layout later moves the group as a whole and sizes only the name view.
void TFilterDeviceHeaderView::BuildPresetControls() {
  mPresetGroup = new TRowRack();
  mPresetGroup->SetMargins(0, 0, 0, 0);
  mPresetGroup->SetSpacing(0, 0);
  mButtonRow = new TRowRack();
  mButtonRow->SetMargins(0, 0, 2, 0);
  mButtonRow->SetSpacing(-2, 0);
  // The first action belongs to the left mouse button, the second to the right; the arrows pass
  // none for the right.
  const auto addButton = [this](int width, std::function<void()> left, std::function<void()> right) {
    TButton* button = mButtonRow->AddBitmapButton({0, 0}, {width, kCompareButtonSize}, nullptr, nullptr,
                                                  std::move(left), std::move(right));
    return TPtr<TButton>(button);
  };
  mCompareA = addButton(kCompareButtonSize, [this] { RecallComparePreset(0); }, [this] { StoreComparePreset(0); });
  mCompareA->SetTooltip(ExpandProductPlaceholders(u"Click left to restore, right to store the compare preset 'A'."));
  mCompareB = addButton(kCompareButtonSize, [this] { RecallComparePreset(1); }, [this] { StoreComparePreset(1); });
  mCompareB->SetTooltip(ExpandProductPlaceholders(u"Click left to restore, right to store the compare preset 'B'."));
  TPtr<TView> spacer = new TView();
  spacer->SetSize(4, 4);
  mButtonRow->InsertChild(spacer.Get(), mButtonRow->ChildCount());
  if (const TFilterDeviceHeaderOwner* owner = Owner(); owner && !owner->HasComparePresets()) {
    // Hidden rather than left out, because UpdateCompareButtons uses both buttons whenever the
    // preset controls exist.
    for (TView* compare : {static_cast<TView*>(mCompareA.Get()), static_cast<TView*>(mCompareB.Get()), spacer.Get()}) {
      compare->SetVisible(false);
    }
  }
  mPrevious = addButton(kArrowWidth, [this] { mDevice->SelectPreviousPreset(); }, nullptr);
  mNext = addButton(kArrowWidth, [this] { mDevice->SelectNextPreset(); }, nullptr);
  TBitmap* left = device_header::HeaderBitmap(TString(u"Icons/ArrowLeft.bmp"));
  mPrevious->SetBitmaps(left, left, true);
  TBitmap* right = device_header::HeaderBitmap(TString(u"Icons/ArrowRight.bmp"));
  mNext->SetBitmaps(right, right, true);
  mPresetGroup->InsertChild(mButtonRow.Get(), mPresetGroup->ChildCount());
  mPresetNameView = new TFilterDevicePresetNameView(this);
  mPresetNameView->SetSize(kPresetNameWidth, 18);
  mPresetNameView->SetText(PresetDisplayText());
  mPresetGroup->InsertChild(mPresetNameView.Get(), mPresetGroup->ChildCount());
  InsertChild(mPresetGroup.Get(), ChildCount());
}

void TFilterDeviceHeaderView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Layout();
}

void TFilterDeviceHeaderView::RefreshTitle() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TFilterDeviceHeaderOwner* owner = Owner()) {
    mTitle->SetText(owner->HeaderTitle());
  }
  Layout();
}

void TFilterDeviceHeaderView::RefreshPresetName() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mPresetNameView) {
    mPresetNameView->SetText(PresetDisplayText());
    Layout();
  }
}

void TFilterDeviceHeaderView::UpdateCompareButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The constructor calls this for headers without preset controls as well, and those have no
  // buttons.
  if (!mHasPresetControls) {
    return;
  }
  const auto show = [](TButton& button, bool filled, const char16_t* active, const char16_t* inactive) {
    TBitmap* bitmap = device_header::HeaderBitmap(TString(filled ? active : inactive));
    button.SetBitmaps(bitmap, bitmap, true);
  };
  show(*mCompareA, mDevice->HasRunTimePresetA(), u"Icons/PresetA.bmp", u"Icons/InactivePresetA.bmp");
  show(*mCompareB, mDevice->HasRunTimePresetB(), u"Icons/PresetB.bmp", u"Icons/InactivePresetB.bmp");
}

void TFilterDeviceHeaderView::UpdatePresetArrows() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mHasPresetControls) {
    return;
  }
  const bool several = mDevice->PresetCount() > 1;
  mPrevious->SetEnabled(several);
  mNext->SetEnabled(several);
}

// A blank name reads "empty", and a modified preset gets a star at the end, which Fit and Layout
// look for: an edited Pad reads "Pad*".
TString TFilterDeviceHeaderView::PresetDisplayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString name = mDevice->GetSelectedPresetName();
  name.Trim();
  if (name.IsEmpty()) {
    name = TString(u"empty");
  }
  if (mDevice->IsPresetModified()) {
    name += TString(u"*");
  }
  return name;
}

// Gives the title its text width plus 16, but keeps the button row and 40 for the preset name
// free. In a header 300 wide with a button row of 90, a text of 200 asks for 216 and gets 300 -
// 130 = 170. If row and reserve do not fit into the header, the title may take the full width. The
// result is 0 when the owner shows no title.
int TFilterDeviceHeaderView::TitleWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceHeaderOwner* owner = Owner();
  if (owner && !owner->ShowsHeaderTitle()) {
    return 0;
  }
  const int header = Width();
  const int title = device_header::TextWidthIn(device_header::kTitleFontRole, owner ? owner->HeaderTitle() : mTitle->Text()) + 16;
  if (mHasPresetControls && mButtonRow->Width() + 40 < header) {
    return std::min(header - (mButtonRow->Width() + 40), title);
  }
  return std::min(title, header);
}

// The title comes first, then the name in what is left. With a header of 300, a row of 90 and a
// title of 170, the name gets at most 40; if nothing is left, the whole preset group is hidden,
// buttons included.
void TFilterDeviceHeaderView::Layout() {
  const int titleWidth = TitleWidth();
  int presetWidth = 0;
  if (mHasPresetControls) {
    const int room = Width() - mButtonRow->Width() - titleWidth;
    if (room > 0) {
      // Measured with a star even when there is none, so the view keeps its width when the preset
      // becomes modified.
      TString measured = PresetDisplayText();
      if (!measured.EndsWithChar(u'*')) {
        measured += TString(u"*");
      }
      presetWidth = std::min(room, device_header::TextWidthIn(device_header::kPresetNameFontRole, measured) + 2);
    }
  }
  mTitle->SetVisible(titleWidth >= 1);
  if (titleWidth >= 1) {
    mTitle->SetPosition(0, 0);
    mTitle->SetSize(titleWidth, Height());
  }
  if (mHasPresetControls) {
    mPresetGroup->SetVisible(presetWidth >= 1);
    if (presetWidth >= 1) {
      mPresetNameView->SetSize(presetWidth, Height());
      mPresetGroup->SetPosition(titleWidth >= 1 ? titleWidth : 0, 0);
    }
  }
}

// The title counts as free area; buttons, preset name and rename field do not. Those views may be
// null, for example without preset controls or while nothing is being renamed.
bool TFilterDeviceHeaderView::IsFreeAreaHit(const TPointT<int>& point) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree() || !AbsoluteRect().ContainsPoint(point)) {
    return false;
  }
  const auto hits = [&point](const TView* view) {
    return view && view->IsVisibleInTree() && view->AbsoluteRect().ContainsPoint(point);
  };
  return !hits(mButtonRow.Get()) && !hits(mPresetNameView.Get()) && !hits(mRenameField.Get());
}

TString TFilterDeviceHeaderView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceHeaderOwner* owner = Owner();
  const TString full = owner ? owner->HeaderTitle() : mTitle->Text();
  // Uses the same padding of 16 as TitleWidth, and is empty when the title is shown whole. A title
  // the owner hides has width 0, so its text is then always returned.
  return device_header::TextWidthIn(device_header::kTitleFontRole, full) + 16 <= TitleWidth() ? TString() : full;
}

// ---- compare presets

void TFilterDeviceHeaderView::StoreComparePreset(int slot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The scope is open before the name is set and the slot written, so both fall into one maneuver.
  const TManeuverScope step(mDevice->GetDocumentRoot());
  mDevice->SetManeuverName(slot == 0 ? ExpandProductPlaceholders(u"Store Compare Preset 'A'")
                                     : ExpandProductPlaceholders(u"Store Compare Preset 'B'"),
                           0.0f);
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  // If storing fails, the slot keeps what it had. A new node in it reaches UpdateCompareButtons
  // through the notifiers.
  if (mDevice->StoreToPreset(preset.Get(), TFilterDevice::kStripForCompare)) {
    (slot == 0 ? mDevice->RunTimePresetA() : mDevice->RunTimePresetB()).SetNode(preset.Get());
  }
}

void TFilterDeviceHeaderView::RecallComparePreset(int slot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevicePreset* preset = (slot == 0 ? mDevice->RunTimePresetA() : mDevice->RunTimePresetB()).Node();
  // An empty slot leaves before a maneuver is opened, so a click on it starts none.
  if (!preset) {
    return;
  }
  const TPtr<TFilterDevicePreset> held(preset);
  const TManeuverScope step(mDevice->GetDocumentRoot());
  mDevice->SetManeuverName(slot == 0 ? ExpandProductPlaceholders(u"Recall Compare Preset 'A'")
                                     : ExpandProductPlaceholders(u"Recall Compare Preset 'B'"),
                           0.0f);
  mDevice->RecallFromPreset(preset);
}

// ---- the preset menu

void TFilterDeviceHeaderView::ChoosePreset(int index) {
  // The header is held because it is still used after the preset has been applied, whatever that
  // led to.
  const TPtr<TFilterDeviceHeaderView> keep(this);
  const TManeuverScope step(mDevice->GetDocumentRoot());
  mDevice->ApplyPreset(index);
  RefreshPresetName();
}

// Lists Init, the factory presets by library, the user presets and then the commands. The numbers
// are those the device takes: 0 is Init, factory presets keep their place in the factory list, and
// user presets continue after it. With 10 factory presets the first user preset is number 10.
TContextMenuEntries TFilterDeviceHeaderView::PresetMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  const int selected = mDevice->SelectedPresetIndex();
  // A menu entry may outlive the header; a choice then does nothing.
  const TWeakPtr<TFilterDeviceHeaderView> weakThis(this);
  const std::function<void(int)> choose = [weakThis](int index) {
    if (TFilterDeviceHeaderView* header = weakThis.Get()) {
      header->ChoosePreset(index);
    }
  };
  // Hosted plug-ins that show their own programs would answer no here; native devices list.
  const bool listsPresets = true;
  if (listsPresets) {
    TPtr<TMenuEntry> init(new TMenuEntry([choose] { choose(0); }));
    init->mName = TString(device_header::kInitPresetName);
    init->mIsChecked = selected == 0;
    entries.push_back(init);
  }
  const std::vector<TPresetInfo> factory = mDevice->FactoryPresets();
  std::map<TString, std::vector<TPresetMenuEntry::TItem>, device_header::TCodeUnitLess> libraries;
  // Place 0 is already listed as Init. The place i goes along with each item, since grouping by
  // library changes the order.
  for (size_t i = listsPresets ? 1 : 0; i < factory.size(); ++i) {
    libraries[factory[i].library].push_back({factory[i], static_cast<int>(i)});
  }
  const auto appendTree = [&](const std::vector<TPresetMenuEntry::TItem>& items, const TString& library) {
    // The root itself does not appear: its children go straight into the menu, and the first of
    // them opens a group with the library's title.
    const TPtr<TPresetMenuEntry> tree(new TPresetMenuEntry(TString(), items));
    bool first = true;
    for (const TPtr<TPresetMenuEntry>& child : tree->Children()) {
      TPtr<TMenuEntry> entry = child->BuildMenuEntry(selected, choose);
      if (first && listsPresets) {
        entry->mBeginsGroup = true;
        entry->mGroupTitle = library;
      }
      first = false;
      entries.push_back(entry);
    }
  };
  for (const auto& [library, items] : libraries) {
    appendTree(items, library);
  }
  const std::vector<TPresetInfo> user = mDevice->UserPresets();
  std::vector<TPresetMenuEntry::TItem> userItems;
  for (size_t i = 0; i < user.size(); ++i) {
    userItems.push_back({user[i], static_cast<int>(factory.size() + i)});
  }
  if (!userItems.empty()) {
    appendTree(userItems, user.front().library);
  }
  if (!listsPresets) {
    return entries;
  }
  // The commands hold the device itself, so they still work when the header is gone. The selected
  // index is fixed when the menu is built.
  const TPtr<TFilterDevice> device = mDevice;
  const bool userSelected = mDevice->IsUserPresetSelected();
  // Wraps a command so that the name is refreshed after it has run, provided the header still
  // exists.
  const auto refreshed = [weakThis](const std::function<void()>& action) {
    return [weakThis, action] {
      action();
      if (TFilterDeviceHeaderView* header = weakThis.Get()) {
        header->RefreshPresetName();
      }
    };
  };
  entries.push_back(TMenuEntry::Named(
      u"Save", [device] { device->SaveUserPresetAs(device->GetSelectedPresetName(), false); }, true, userSelected));
  entries.push_back(TMenuEntry::Named(u"Save As...", [device] {
    TString answer;
    if (AskForText(ExpandProductPlaceholders(u"Save Preset"), device->GetSelectedPresetName(), answer) &&
        !answer.IsEmpty()) {
      device->SaveUserPresetAs(answer, true);
    }
  }));
  entries.push_back(TMenuEntry::Named(
      u"Delete", [device, selected] { device->DeletePreset(selected, true); }, false, userSelected));
  entries.push_back(TMenuEntry::Named(
      u"Rename...", refreshed([device, selected] {
        // The current name is kept for comparison, so that confirming it unchanged renames
        // nothing.
        const TString current = device->GetSelectedPresetName();
        TString answer;
        if (AskForText(ExpandProductPlaceholders(u"Rename Preset"), current, answer) && !answer.IsEmpty() &&
            !(answer == current)) {
          device->RenamePreset(selected, answer);
        }
      }),
      false, userSelected));
  // The dialogs return at once: the name is refreshed once the user chose.
  const auto refreshWhenDone = [weakThis](bool) {
    if (TFilterDeviceHeaderView* header = weakThis.Get()) {
      header->RefreshPresetName();
    }
  };
  entries.push_back(TMenuEntry::Named(
      u"Import Preset...", [device, refreshWhenDone] { device->ShowImportPresetDialog(refreshWhenDone); }, true));
  entries.push_back(TMenuEntry::Named(u"Export Preset...",
                                      [device, refreshWhenDone] { device->ShowSavePresetDialog(refreshWhenDone); }));
  return entries;
}

void TFilterDeviceHeaderView::ShowPresetMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceHeaderOwner* owner = Owner();
  if (!owner || !mHasPresetControls) {
    return;
  }
  const TPtr<TFilterDeviceHeaderView> keep(this);
  const TRectT<int> row = mButtonRow->AbsoluteRect();
  owner->OpenPresetMenu(this, {row.mX + row.mWidth, row.mY + row.mHeight}, PresetMenuEntries());
}

// ---- renaming in place

void TFilterDeviceHeaderView::OpenRenameField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Closes a field that is still open, so there is at most one.
  CloseRenameField();
  // The field edits the custom device name directly. It starts 2 in and is 4 narrower than the
  // title, which leaves 2 on either side; a title of 170 gives 166. Without a title the width
  // stays at 0 instead of turning negative.
  OpenInPlaceRenameField(*this, mRenameField, &mDevice->mCustomDeviceName, device_header::kRenameFieldStyle,
                         {2, 0, std::max(0, TitleWidth() - 4), Height()}, &TFilterDeviceHeaderView::CloseRenameField);
}

void TFilterDeviceHeaderView::CloseRenameField() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  CloseInPlaceRenameField(*this, mRenameField);
}

bool TFilterDeviceHeaderView::OnLeftDoubleClick(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only the stretch over the title opens the field; x is compared with absolute positions, so the
  // title's place inside the header is added to the header's own.
  const int left = AbsolutePosition().mX + (mTitle->IsVisible() ? mTitle->Position().mX : 0);
  if (x < left || x > left + TitleWidth()) {
    return false;
  }
  OpenRenameField();
  return true;
}

bool TFilterDeviceHeaderView::OnMouseMove(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a name is being edited the cursor is left alone.
  if (!mRenameField) {
    const int left = AbsolutePosition().mX;
    TCursor::SetCursor(x >= left && x < left + TitleWidth() ? device_header::kCanDragCursor : device_header::kDefaultCursor,
                       TCursor::kSetUnlessPinned);
  }
  return false;
}

void TFilterDeviceHeaderView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TCursor::SetCursor(device_header::kDefaultCursor, TCursor::kSetUnlessPinned);
}
