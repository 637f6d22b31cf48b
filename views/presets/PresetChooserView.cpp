#include "views/presets/PresetChooserView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/text/TextFitting.h"
#include "base/core/AssignIfChanged.h"
#include "base/core/Delegate.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenuDummy.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/PresetDocumentNode.h"

#include <algorithm>
#include <memory>
#include <map>

namespace {

const char16_t kPresetChooserInitName[] = u"Init";
const char16_t kPresetChooserFactoryLibrary[] = u"Bundled Content";
const char16_t kPresetChooserUserLibrary[] = u"User Library";
// The field's text leaves room for the arrows on the left and the drop-down button.
constexpr int kPresetChooserTextInset = 28;
constexpr int kPresetChooserArrowWidth = 18;
constexpr int kPresetChooserFontRole = 0;
constexpr int kPresetChooserMenuLift = 3;

int PresetChooserTextWidth(const TString& text) {
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(kPresetChooserFontRole) : nullptr;
  return font ? font->TextWidth(text) : 0;
}

}  // namespace

std::vector<TPresetEntry> MakePresetEntries(const std::vector<TPresetInfo>& presets, int firstIndex) {
  std::vector<TPresetEntry> entries;
  entries.reserve(presets.size());
  for (size_t i = 0; i < presets.size(); ++i) {
    entries.push_back({presets[i].library, presets[i].path, presets[i].name, firstIndex + static_cast<int>(i)});
  }
  return entries;
}

TGroupedPresetEntries GroupPresetEntriesByFolder(const TString& folder, const std::vector<TPresetEntry>& entries) {
  TGroupedPresetEntries grouped;
  std::vector<TPresetFolderGroup> groups;
  for (const TPresetEntry& entry : entries) {
    const bool inFolder = !folder.IsEmpty() && !entry.mPath.IsEmpty() && entry.mPath.StartsWith(folder);
    const bool isInit = entry.mPath.IsEmpty() && entry.mLibrary == kPresetChooserFactoryLibrary;
    if (!inFolder && !isInit) {
      continue;
    }
    TString relative = entry.mPath;
    relative.ReplaceFirst(folder, TString());
    const int separator = relative.Find(TString(u"/"));
    if (entry.mPath.IsEmpty() || separator <= 0) {
      grouped.mDirect.push_back(entry);
      continue;
    }
    const TString component = relative.SubString(0, separator);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&component](const TPresetFolderGroup& g) { return g.mName == component; });
    if (group == groups.end()) {
      groups.push_back({component, {}});
      group = groups.end() - 1;
    }
    group->mEntries.push_back(entry);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const TPresetFolderGroup& a, const TPresetFolderGroup& b) {
    return CompareNatural(a.mName, b.mName) < 0;
  });
  grouped.mGroups = std::move(groups);
  return grouped;
}

std::vector<TPtr<TMenuEntry>> BuildPresetMenuEntries(const TString& folder, const std::vector<TPresetEntry>& entries,
                                                     const TStringDeque& patterns, int selectedIndex,
                                                     const std::function<void(int index)>& choose) {
  std::vector<TPtr<TMenuEntry>> items;
  const TGroupedPresetEntries grouped = GroupPresetEntriesByFolder(folder, entries);
  for (const TPresetFolderGroup& group : grouped.mGroups) {
    TPtr<TMenuEntry> sub(new TMenuEntry(
        BuildPresetMenuEntries(folder + group.mName + TString(u"/"), group.mEntries, patterns, selectedIndex, choose)));
    sub->mName = group.mName;
    sub->mIsChecked = std::any_of(group.mEntries.begin(), group.mEntries.end(),
                                  [selectedIndex](const TPresetEntry& e) { return e.mIndex == selectedIndex; });
    items.push_back(sub);
  }
  for (const TPresetEntry& entry : grouped.mDirect) {
    if (entry.mPath.IsEmpty()) {
      // The "Init" entry has its own item above the libraries.
      continue;
    }
    const int index = entry.mIndex;
    TPtr<TMenuEntry> item(new TMenuEntry([choose, index] { choose(index); }));
    item->mName = ExtractFileBaseNameForPatterns(entry.mPath, patterns);
    item->mIsChecked = index == selectedIndex;
    items.push_back(item);
  }
  return items;
}

TString PresetDisplayName(const TString& path, const TDirectory& folder, const TStringDeque& patterns) {
  if (path.IsEmpty() || folder.IsEmpty() || !path.StartsWith(folder.Path())) {
    return TString();
  }
  const TString relative = path.SubString(folder.Path().Length());
  return ExtractDirectory(relative).Path() + ExtractFileBaseNameForPatterns(relative, patterns);
}

// ---- the guard

TPresetChooserView::TPresetActionGuard::TPresetActionGuard(TPresetChooserView& chooser)
    : mChooser(&chooser), mNode(chooser.mNode) {}

TPresetChooserView::TPresetActionGuard::~TPresetActionGuard() {
  TPresetChooserView* chooser = mChooser.Get();
  if (!chooser || !mNode || !chooser->mNode || chooser->mNode == mNode) {
    return;
  }
  TPresetDocumentNode& now = *chooser->mNode;
  now.SetSelectedPreset(mNode->GetSelectedPresetName(), mNode->GetSelectedPresetLibrary());
  if (!mNode->IsPresetModified()) {
    now.ClearPresetModified();
  }
}

// ---- the chooser

TPresetChooserView::TPresetChooserView(TPresetDocumentNode* node, int style) : mNode(node), mStyle(style) {
  // Owned by this view from here on.
  mText = new TConstLinkedViewValue<TString>(this, TDelegate<TString()>(this, &TPresetChooserView::DisplayText));
  mPopUp = new TPopUpMenuDummy(mText, [this] { ShowPresetMenu(); }, style);
  mStepButtons = new TIncDecButtonPair();
  mStepButtons->SetRowBackgroundStyle(0);
  mPopUp->SetStepButtons(mStepButtons.Get());
  mPopUp->SetStepActions([this] { SelectNextPreset(); }, [this] { SelectPreviousPreset(); });
  mPopUp->SetSize(kWidth, kHeight);
  InsertChild(mPopUp.Get(), 0);
  SetSize(kWidth, kHeight);
  mText->Refresh();
  Attach();
  // The pop-up and its arrows start out stepping.
  mSteppingEnabled = mPopUp->mSteppingEnabled;
  UpdateStepButtons();
}

TPresetChooserView::~TPresetChooserView() { Detach(); }

void TPresetChooserView::Attach() {
  if (mNode) {
    mNode->PresetListChangedObservable().AddDidChangeNotifier<&TPresetChooserView::OnPresetListChanged>(this);
    mNode->PresetChangedObservable().AddDidChangeNotifier<&TPresetChooserView::OnPresetChanged>(this);
  }
}

void TPresetChooserView::Detach() {
  if (mNode) {
    mNode->PresetListChangedObservable().RemoveDidChangeNotifier<&TPresetChooserView::OnPresetListChanged>(
        this);
    mNode->PresetChangedObservable().RemoveDidChangeNotifier<&TPresetChooserView::OnPresetChanged>(this);
  }
}

void TPresetChooserView::SetPresetNode(TPresetDocumentNode* node) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (node == mNode.Get()) {
    return;
  }
  Detach();
  mNode = node;
  Attach();
  UpdateStepButtons();
  mText->Refresh();
  Invalidate();
}

void TPresetChooserView::OnPresetListChanged() {
  mPresetListEvent.Notify(TObservable::kDidChange);
}

void TPresetChooserView::OnPresetChanged() {
  UpdateStepButtons();
  if (mText) {
    mText->Refresh();
  }
  Invalidate();
}

void TPresetChooserView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView::OnResized();
  if (mPopUp) {
    mPopUp->SetSize(Width(), Height());
  }
}

int TPresetChooserView::AvailableTextWidth() const {
  return mPopUp->Width() - kPresetChooserTextInset -
         (mPopUp->ArrowButton()->IsVisible() ? kPresetChooserArrowWidth : 0);
}

TString TPresetChooserView::DisplayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The linked text reads once before the pop-up exists.
  if (!mNode || !mPopUp) {
    return TString();
  }
  const TString name = mNode->GetSelectedPresetName();
  const bool modified = mNode->IsPresetModified();
  if (name == kPresetChooserInitName && !modified && mStyle == 0) {
    return TString();
  }
  const int available = AvailableTextWidth();
  if (!modified) {
    return AbbreviateTextToWidth(name, available, kPresetChooserFontRole);
  }
  const TString star(u"*");
  return AbbreviateTextToWidth(name, available - PresetChooserTextWidth(star), kPresetChooserFontRole) + star;
}

TString TPresetChooserView::PlaceholderText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mNode || !DisplayText().IsEmpty()) {
    return TString();
  }
  return mNode->PresetTypeName() + TString(u" Presets");
}

TRectT<int> TPresetChooserView::PlaceholderRect() const {
  TRectT<int> box = mPopUp->AbsoluteRect();
  box.mX += kPresetChooserTextInset;
  box.mWidth -= kPresetChooserTextInset + (mPopUp->ArrowButton()->IsVisible() ? kPresetChooserArrowWidth : 0);
  return box;
}

void TPresetChooserView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString placeholder = PlaceholderText();
  const TSkinColors* colours = TSkinColors::Instance();
  if (placeholder.IsEmpty() || !colours) {
    return;
  }
  const TRectT<int> box = PlaceholderRect();
  TColor dimmed = colours->mValueBox_Font.Value();
  dimmed.Blend(colours->mValueBox_Back.Value(), 0.35f);
  DrawTextInRect(port, box, AbbreviateTextToWidth(placeholder, box.mWidth, kPresetChooserFontRole), 0, dimmed, 0);
}

void TPresetChooserView::UpdateStepButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool stepping = mNode && mNode->SelectedPresetIndex() != -1;
  if (!AssignIfChanged(mSteppingEnabled, stepping)) {
    return;
  }
  // The pop-up ignores the wheel while stepping is off.
  mPopUp->mSteppingEnabled = stepping;
  mStepButtons->SetEnabled(stepping && mPopUp->IsEnabled());
}

// ---- the actions

void TPresetChooserView::RunBeforeAction() {
  if (mBeforeAction) {
    const TPointT<int> at = MouseWindowPosition();
    mBeforeAction(at.mX, at.mY, 0);
  }
}

template <typename TSelect>
void TPresetChooserView::RunSelection(TSelect&& select) {
  const TPtr<TPresetChooserView> keep(this);
  RunBeforeAction();
  const TPresetActionGuard guard(*this);
  select();
}

void TPresetChooserView::ChooseMenuPreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelectionEnabled || !mNode) {
    return;
  }
  RunSelection([this, index] { mNode->ApplyPreset(index); });
}

void TPresetChooserView::SelectPreviousPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelectionEnabled || !mNode || !mSteppingEnabled) {
    return;
  }
  RunSelection([this] { mNode->SelectPreviousPreset(); });
}

void TPresetChooserView::SelectNextPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelectionEnabled || !mNode || !mSteppingEnabled) {
    return;
  }
  RunSelection([this] { mNode->SelectNextPreset(); });
}

TString TPresetChooserView::AskPresetName(const char16_t* caption, const TString& proposal) {
  TString answer;
  if (!AskForText(ExpandProductPlaceholders(caption), proposal, answer)) {
    return TString();
  }
  return answer;
}

void TPresetChooserView::SavePreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManagementEnabled || !mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  const TPresetActionGuard guard(*this);
  if (mNode->IsUserPresetSelected() && FileExists(mNode->GetSelectedPresetPath())) {
    mNode->SaveUserPresetAs(mNode->GetSelectedPresetName(), false);
    return;
  }
  // The file went away meanwhile: it is saved under a name asked for.
  SavePresetAs();
}

void TPresetChooserView::SavePresetAs() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManagementEnabled || !mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  const TPresetActionGuard guard(*this);
  TString proposal =
      PresetDisplayName(mNode->GetSelectedPresetPath(), mNode->PresetFolderName(), mNode->PresetFileExtensions());
  if (proposal.IsEmpty()) {
    proposal = mNode->GetSelectedPresetName();
    if (proposal == kPresetChooserInitName) {
      proposal = TString(u"Untitled");
    }
  }
  const TString answer = AskPresetName(u"Save Preset as", proposal);
  if (!answer.IsEmpty()) {
    mNode->SaveUserPresetAs(answer, true);
  }
}

void TPresetChooserView::DeleteSelectedPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManagementEnabled || !mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  const TPresetActionGuard guard(*this);
  mNode->DeletePreset(mNode->SelectedPresetIndex(), true);
}

void TPresetChooserView::RenameSelectedPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mManagementEnabled && mNode) {
    RenamePresetAt(mNode->SelectedPresetIndex(), mNode->GetSelectedPresetPath());
  }
}

void TPresetChooserView::RenamePresetAt(int index, const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  const TPresetActionGuard guard(*this);
  TString current = PresetDisplayName(path, mNode->PresetFolderName(), mNode->PresetFileExtensions());
  if (current.IsEmpty()) {
    current = mNode->GetSelectedPresetName();
  }
  const TString answer = AskPresetName(u"Rename Preset", current);
  if (!answer.IsEmpty() && !(answer == current)) {
    mNode->RenamePreset(index, answer);
  }
}

void TPresetChooserView::ImportPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelectionEnabled || !mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  RunBeforeAction();
  // The dialog returns at once: the guard lasts until the user chose and the file was read.
  auto guard = std::make_shared<TPresetActionGuard>(*this);
  mNode->ShowImportPresetDialog([guard](bool) mutable { guard.reset(); });
}

void TPresetChooserView::ExportPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManagementEnabled || !mNode) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  auto guard = std::make_shared<TPresetActionGuard>(*this);
  mNode->ShowSavePresetDialog([guard](bool) mutable { guard.reset(); });
}

// ---- the menu

TString TPresetChooserView::PresetMenuTitle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mNode ? mNode->PresetTypeName() + TString(u" Presets") : TString();
}

std::vector<TPtr<TMenuEntry>> TPresetChooserView::PresetMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TPtr<TMenuEntry>> entries;
  if (!mNode) {
    return entries;
  }
  const TWeakPtr<TPresetChooserView> weakThis(this);
  const auto run = [weakThis](void (TPresetChooserView::*action)()) {
    return [weakThis, action] {
      if (TPresetChooserView* chooser = weakThis.Get()) {
        (chooser->*action)();
      }
    };
  };
  const int selected = mNode->SelectedPresetIndex();
  if (mSelectionEnabled) {
    const std::function<void(int)> choose = [weakThis](int index) {
      if (TPresetChooserView* chooser = weakThis.Get()) {
        chooser->ChooseMenuPreset(index);
      }
    };
    TPtr<TMenuEntry> init(new TMenuEntry([choose] { choose(0); }));
    init->mName = TString(kPresetChooserInitName);
    init->mIsChecked = selected == 0;
    entries.push_back(init);
    const TStringDeque patterns = mNode->PresetFileExtensions();
    std::vector<TPresetEntry> factory = MakePresetEntries(mNode->FactoryPresets(), 0);
    if (!factory.empty()) {
      // The "Init" pseudo-preset has its item above.
      factory.erase(factory.begin());
    }
    const auto append = [&entries](std::vector<TPtr<TMenuEntry>> items, const TString& caption) {
      if (items.empty()) {
        return;
      }
      items.front()->mBeginsGroup = true;
      items.front()->mGroupTitle = caption;
      entries.insert(entries.end(), items.begin(), items.end());
    };
    for (const TPresetFolder& folder : mNode->PresetFolderNames()) {
      append(BuildPresetMenuEntries(folder.folder.Path(), factory, patterns, selected, choose), folder.library);
    }
    const int factoryCount = static_cast<int>(mNode->FactoryPresets().size());
    append(BuildPresetMenuEntries(mNode->PresetFolderName().Path(), MakePresetEntries(mNode->UserPresets(), factoryCount),
                                  patterns, selected, choose),
           TString(kPresetChooserUserLibrary));
  }
  if (mManagementEnabled) {
    const bool user = mNode->IsUserPresetSelected();
    entries.push_back(TMenuEntry::Named(u"Save Preset", run(&TPresetChooserView::SavePreset), mSelectionEnabled, user));
    entries.push_back(TMenuEntry::Named(u"Save Preset As...", run(&TPresetChooserView::SavePresetAs)));
    entries.push_back(TMenuEntry::Named(u"Delete Preset", run(&TPresetChooserView::DeleteSelectedPreset), false, user));
    entries.push_back(
        TMenuEntry::Named(u"Rename Preset...", run(&TPresetChooserView::RenameSelectedPreset), false, user));
  }
  const TString typeName = mNode->PresetTypeName();
  if (mSelectionEnabled) {
    TPtr<TMenuEntry> import = TMenuEntry::Named(u"Import %s...", run(&TPresetChooserView::ImportPreset), true);
    import->mName.ReplaceFirst(TString(u"%s"), typeName);
    entries.push_back(import);
  }
  if (mManagementEnabled) {
    TPtr<TMenuEntry> exportEntry = TMenuEntry::Named(u"Export %s...", run(&TPresetChooserView::ExportPreset));
    exportEntry->mName.ReplaceFirst(TString(u"%s"), typeName);
    entries.push_back(exportEntry);
  }
  return entries;
}

void TPresetChooserView::ShowPresetMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mNode || (!mSelectionEnabled && !mManagementEnabled)) {
    return;
  }
  const TPtr<TPresetChooserView> keep(this);
  if (mNode->UsesPresetChooserDialog()) {
    OpenPresetChooserDialog();
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  // The menu window lives until it closes.
  new TContextMenu(this, PresetMenuTitle(), PresetMenuEntries(),
                   {rect.mX, rect.mY + rect.mHeight - kPresetChooserMenuLift}, true);
}
