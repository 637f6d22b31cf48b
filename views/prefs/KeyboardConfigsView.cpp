/*
 * Shows the key bindings as a tree, lets the user learn, assign and clear keys, and imports,
 * exports or resets the whole set. A row selected in the list reaches UpdateFromSelection, which
 * stores the binding and its category and copies the key into mLearnKey. Changes of mLearnKey,
 * from there or from a key typed into the learn field, update the field's text and the conflict
 * status through notifiers. Assign and Clear write to the selected binding and then refresh
 * through AfterKeyChange. The list and the pane both listen for replaced bindings, since the
 * objects they refer to may have changed.
 */
#include "views/prefs/KeyboardConfigsView.h"

#include "app/application/Application.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/PianoKeys.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/CharacterClasses.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"

#include <algorithm>

namespace {

constexpr int kKeysChooserWidth = 210;
constexpr int kKeysGap = 2;
constexpr int kKeysListFrameWidth = 330;
constexpr int kKeysListFrameHeight = 130;
constexpr int kKeysListInset = 3;
constexpr int kKeysFieldWidth = 290;
constexpr int kKeysLabelHeight = 14;
constexpr int kKeysStatusWidth = 268;
constexpr int kKeysStatusHeight = 32;
constexpr int kKeysStatusStyle = 3;
constexpr int kKeysListFrameStyle = 1;
constexpr int kKeysLearnFieldStyle = 2;
constexpr int kKeysCheckBoxStyle = 2;
constexpr int kKeysOptionLabelWidth = 150;
constexpr int kKeysModifierSwitchWidth = 180;
constexpr int kKeysRateBoxWidth = 62;
// These limits apply to the three repeat rate boxes, whose unit label is ms.
constexpr int kKeysMinimumRate = 5;
constexpr int kKeysMaximumRate = 500;
// The key hint of a binding row ends this far before the row's right end.
constexpr int kKeysHintRightGap = 4;

const char16_t kKeysNoConflicts[] = u"No conflicts";

// Accepts Shift alone or exactly Shift with Alt, for key codes 93 to 100. Code 93 with Shift gives
// true; code 93 with no modifier, or code 101 with Shift, gives false.
bool KeysIsSelectionKey(const TKeyboardKey& key) {
  const int32_t modifiers = key.Modifiers();
  const bool shifted = modifiers == TKeyboardKey::kShiftModifier ||
                       modifiers == (TKeyboardKey::kShiftModifier | TKeyboardKey::kAltModifier);
  return shifted && key.KeyCode() >= 93 && key.KeyCode() <= 100;
}

// The digit keys of the main block, which the pattern editors take for values.
bool KeysIsDigitKey(const TKeyboardKey& key) {
  // Two ways of reporting a digit are covered: a character with key code 0, or a key code from 1
  // to 10 without modifiers. Code 3 alone counts, code 3 with Shift does not.
  return (key.KeyCode() == 0 && IsDigitChar(key.Character())) ||
         (key.Modifiers() == 0 && key.KeyCode() >= 1 && key.KeyCode() <= 10);
}

// Gives null when the binding has no parent or the parent is not a category; ConflictText then
// leaves the category name out.
TKeyboardCategory* KeysCategoryOf(const TKeyBinding& binding) {
  return dynamic_cast<TKeyboardCategory*>(binding.GetParentNode());
}

}  // namespace

// ---- the learn field

TKeyboardLearnField::TKeyboardLearnField(TKeyboardKey* learnKey, TObservableBaseType<TString>* text)
    : TTextField(text, kKeysLearnFieldStyle), mLearnKey(learnKey), mText(text) {
  // The key is the source and the text follows it. OnKeyDown assigns the key and this notifier
  // writes its name into the text; the same happens when the pane assigns the key for a new
  // selection, so the field needs no separate update.
  if (learnKey) {
    learnKey->AddAttachAndDidChangeNotifier<&TKeyboardLearnField::FollowLearnKey>(this);
  }
}

TKeyboardLearnField::~TKeyboardLearnField() {
  // Names the same member function as the constructor, so that the removal matches the
  // registration; without a key there is nothing to unregister from.
  if (TKeyboardKey* key = mLearnKey.Get()) {
    key->RemoveNotifier(TObservable::BindAttachAndDidChange<&TKeyboardLearnField::FollowLearnKey>(this));
  }
}

void TKeyboardLearnField::FollowLearnKey() {
  const TKeyboardKey* key = mLearnKey.Get();
  if (TObservableBaseType<TString>* text = mText.Get(); text && key) {
    text->SetValue(key->GetDisplayName(true));
  }
}

// While the field is being edited, key events are reported as handled, so that a key being learned
// does not also trigger its present command. Outside editing they are passed on by returning
// false.
bool TKeyboardLearnField::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEditing()) {
    return false;
  }
  // Takes the first press alone: releases and repeats are ignored, and a modifier by itself is not
  // learned, because the key it is held for is still to come.
  if (released == 0 && repeat == 0 && !key.IsModifierKey()) {
    if (TKeyboardKey* learnKey = mLearnKey.Get()) {
      learnKey->Assign(key);
    }
  }
  return true;
}

// ---- the nodes

TKeyboardBindingListView::TRootNode::TRootNode(std::vector<TKeyboardCategory*> categories)
    : TNodeListViewNode(TString(u"Keybindings")) {
  // The categories are held weakly, because the tree may outlive a set of bindings that is
  // replaced; Populate skips the ones that have gone.
  for (TKeyboardCategory* category : categories) {
    mCategories.emplace_back(category);
  }
}

void TKeyboardBindingListView::TRootNode::Populate() {
  // Old children go first, so that populating a node a second time does not list its content
  // twice.
  DetachChildren();
  for (const TWeakPtr<TKeyboardCategory>& category : mCategories) {
    if (category) {
      AddChild(TPtr<TNodeListViewNode>(new TCategoryNode(category.Get())));
    }
  }
}

TKeyboardBindingListView::TCategoryNode::TCategoryNode(TKeyboardCategory* category)
    : TNodeListViewNode(category->mIdentifier.Value()), mCategory(category) {}

void TKeyboardBindingListView::TCategoryNode::Populate() {
  DetachChildren();
  TKeyboardCategory* category = mCategory.Get();
  if (!category) {
    return;
  }
  // The bindings are split in one pass. Each distinct topic becomes one node, in the order in
  // which it first appears, and bindings without a topic are collected to follow the topics.
  // Topics B, none, A, B give the nodes B and A and then the one loose binding.
  const TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
  std::vector<TString> topics;
  std::vector<TKeyBinding*> loose;
  for (int i = 0; i < bindings.Count(); ++i) {
    TKeyBinding* binding = bindings.At(i);
    const TString& topic = binding->mTopic.Value();
    if (topic.IsEmpty()) {
      loose.push_back(binding);
    } else if (std::find(topics.begin(), topics.end(), topic) == topics.end()) {
      topics.push_back(topic);
    }
  }
  for (const TString& topic : topics) {
    AddChild(TPtr<TNodeListViewNode>(new TTopicNode(category, topic)));
  }
  // The topics are all empty here, so the comparison is decided by the binding names.
  std::stable_sort(loose.begin(), loose.end(), [](const TKeyBinding* a, const TKeyBinding* b) {
    return TKeyboardConfigsView::BindingSortsBefore(*a, *b);
  });
  for (TKeyBinding* binding : loose) {
    AddChild(TPtr<TNodeListViewNode>(new TBindingNode(binding)));
  }
}

TKeyboardBindingListView::TTopicNode::TTopicNode(TKeyboardCategory* category, const TString& topic)
    : TNodeListViewNode(topic) {
  // Unlike the root and category nodes, a topic node fills itself in its constructor and keeps no
  // pointer to the category. It scans the category's whole list and takes the bindings whose topic
  // matches exactly.
  const TDocumentList<TKeyBinding>& bindings = *category->mpKeyBindings;
  std::vector<TKeyBinding*> matching;
  for (int i = 0; i < bindings.Count(); ++i) {
    if (bindings.At(i)->mTopic.Value() == topic) {
      matching.push_back(bindings.At(i));
    }
  }
  std::stable_sort(matching.begin(), matching.end(), [](const TKeyBinding* a, const TKeyBinding* b) {
    return TKeyboardConfigsView::BindingSortsBefore(*a, *b);
  });
  for (TKeyBinding* binding : matching) {
    AddChild(TPtr<TNodeListViewNode>(new TBindingNode(binding)));
  }
}

// The row's text is copied from the binding's name when the node is made; the key is not part of
// it and is read from the binding at each drawing.
TKeyboardBindingListView::TBindingNode::TBindingNode(TKeyBinding* binding)
    : TNodeListViewNode(binding->mBinding.Value()), mBinding(binding) {}

// ---- the list

TKeyboardBindingListView::TKeyboardBindingListView(TKeyboardConfigsView* pane) : mPane(pane) {
  SetRowHeight(kRowHeight);
  // No tree yet: selecting a row counts the list, which nobody holds while it is being made.
  // The pane builds it once it holds the list.
  if (TApplication* application = GetApplication()) {
    application->KeyBindingsObservable().AddDidChangeNotifier<&TKeyboardBindingListView::Rebuild>(this);
  }
}

TKeyboardBindingListView::~TKeyboardBindingListView() {
  // The application is asked for again and may be gone by now, in which case there is no
  // registration left to remove.
  if (TApplication* application = GetApplication()) {
    application->KeyBindingsObservable().RemoveDidChangeNotifier<&TKeyboardBindingListView::Rebuild>(this);
  }
}

// Makes the tree anew from the application's current bindings. It runs when the bindings are
// replaced, and when the pane changes the category, imports or resets. Without bindings or
// categories the root stays null and the list is emptied.
void TKeyboardBindingListView::Rebuild() {
  const TKeyboardBindings* bindings = TKeyboardConfigsView::ApplicationBindings();
  TPtr<TNodeListViewNode> root;
  if (bindings && bindings->HasCategories()) {
    std::vector<TKeyboardCategory*> categories;
    // The same sorted order fills the chooser, and mShownCategoryIndex is an index into it; a
    // different order here would show another category than the one chosen.
    for (const TString& identifier : TKeyboardConfigsView::SortedCategoryIdentifiers(*bindings)) {
      categories.push_back(bindings->FindCategory(identifier));
    }
    if (mShowAll) {
      root = new TRootNode(categories);
    } else {
      // The number of categories may have changed since the index was set, so an index out of
      // range falls back to the first: 7 with five categories shows category 0.
      const int index = mShownCategoryIndex >= 0 && mShownCategoryIndex < int(categories.size()) ? mShownCategoryIndex
                                                                                               : 0;
      root = new TCategoryNode(categories[size_t(index)]);
    }
  }
  SetRootNode(root.Get());
  // The first row is selected so that the pane has a row to read; it may be a category or topic
  // row, for which BindingOfRow gives null.
  if (ItemCount() > 0) {
    SetSelectedIndex(0);
  } else {
    ClearSelection();
  }
  Invalidate();
}

// Category and topic rows, and rows without a node, give null, so callers can use this as the test
// for a binding row.
TKeyBinding* TKeyboardBindingListView::BindingOfRow(int row) const {
  const auto* node = dynamic_cast<const TBindingNode*>(NodeOfRow(row));
  return node ? node->Binding() : nullptr;
}

TKeyboardCategory* TKeyboardBindingListView::CategoryOfRow(int row) const {
  // Climbs from the row towards the root, because a binding may sit directly under its category or
  // one level deeper under a topic. It also works with a single category shown, as the category
  // node is then the root itself.
  for (const TNodeListViewNode* node = NodeOfRow(row); node; node = node->Parent()) {
    if (const auto* category = dynamic_cast<const TCategoryNode*>(node)) {
      return category->Category();
    }
  }
  return nullptr;
}

bool TKeyboardBindingListView::OnLeftDoubleClick(int x, int y, int modifiers) {
  const int row = RowAtPoint(x, y);
  // A double click on a binding starts learning a new key for it; other rows get the base class
  // behaviour. The learn field is made after the list, so it is tested here.
  if (row >= 0 && BindingOfRow(row) && mLearnField) {
    mLearnField->BeginEditing();
    return true;
  }
  return TNodeListView::OnLeftDoubleClick(x, y, modifiers);
}

void TKeyboardBindingListView::OnSelectionChanged() {
  if (TKeyboardConfigsView* pane = mPane.Get()) {
    pane->UpdateFromSelection();
  }
}

void TKeyboardBindingListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                           const TColor& backColour) {
  // The base class draws the row's text first, and the key hint is then drawn over the right end
  // of the row.
  TNodeListView::DrawRowText(port, rowTop, row, textColour, backColour);
  const TKeyBinding* binding = BindingOfRow(row);
  // A key code of -1 without modifiers means that no key is assigned, so there is no hint to draw.
  if (!binding || (binding->mKey.KeyCode() == -1 && binding->mKey.Modifiers() == 0)) {
    return;
  }
  // The control draws key hints the way buttons and menus show them.
  TPtr<TControl> hint = new TControl();
  hint->mFixedKey = TKeyboardKey(binding->mKey);
  // The hint is aligned to the right, so its width has to be known before it is placed. With a
  // list at 10, a row area of 300 and a hint of 50, it starts at 10 + 300 - 4 - 50 = 256.
  const int width = hint->HintModifierIconsWidth() + hint->HintKeyNameWidth();
  const int x = AbsolutePosition().mX + RowAreaWidth() - kKeysHintRightGap - width;
  hint->DrawHintKeyInline(port, {x, rowTop}, RowHeight(), textColour, backColour);
}

// ---- the pane

TKeyboardConfigsView::TKeyboardConfigsView() {
  SetSize(kWidth, kHeight);
  // Build comes before the notifiers, because OnLearnKeyChanged writes to the status view and
  // OnBindingsReplaced to the chooser, and both views must exist by then.
  Build();
  mLearnKey.AddNotifier(this, &TKeyboardConfigsView::OnLearnKeyChanged);
  if (TApplication* application = GetApplication()) {
    application->KeyBindingsObservable().AddDidChangeNotifier<&TKeyboardConfigsView::OnBindingsReplaced>(
        this);
  }
  // Needs the list that Build has made. It selects "All", has the tree built if the list is not
  // showing all categories yet, and reads the first selection.
  SetCategoryChoice(0);
}

TKeyboardConfigsView::~TKeyboardConfigsView() {
  // Undoes the registrations of the constructor, so that neither the learn key nor the application
  // calls into a destroyed pane.
  mLearnKey.RemoveNotifier(this, &TKeyboardConfigsView::OnLearnKeyChanged);
  if (TApplication* application = GetApplication()) {
    application->KeyBindingsObservable().RemoveDidChangeNotifier<&TKeyboardConfigsView::OnBindingsReplaced>(
        this);
  }
}

TString TKeyboardConfigsView::Title() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ExpandProductPlaceholders(u"Keyboard Preferences");
}

TString TKeyboardConfigsView::SidebarLabel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ExpandProductPlaceholders(u"Keys");
}

TPtr<TRecolorableBitmap> TKeyboardConfigsView::SidebarIcon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TPtr<TRecolorableBitmap>(new TRecolorableBitmap(TString(u"Icons/PrefsKeyboard.bmp")));
}

void TKeyboardConfigsView::Build() {
  int y = 0;
  // Links the chooser to the pane instead of to a stored value: it reads its index from
  // CategoryChoice and hands a new one to SetCategoryChoice.
  auto* choice = new TLinkedViewValue<int>(this, {this, &TKeyboardConfigsView::CategoryChoice},
                                           {this, &TKeyboardConfigsView::SetCategoryChoice});
  mpCategoryChooser = new TPopUpMenu(choice);
  mpCategoryChooser->SetSize(kKeysChooserWidth, kRowHeight);
  InsertChild(mpCategoryChooser.Get(), ChildCount());
  // Filled here for the first time; OnBindingsReplaced does it again when the set of categories
  // may have changed.
  RefreshChooserEntries();
  int x = kKeysChooserWidth + kKeysGap;
  AddTextButton(
      {x, y}, {kButtonWidth, kRowHeight}, ExpandProductPlaceholders(u"Load"), [this] { Load(); }, nullptr);
  x += kButtonWidth + kKeysGap;
  AddTextButton(
      {x, y}, {kButtonWidth, kRowHeight}, ExpandProductPlaceholders(u"Save"), [this] { Save(); }, nullptr);
  x += kButtonWidth + kKeysGap;
  AddTextButton(
      {x, y}, {kButtonWidth, kRowHeight}, ExpandProductPlaceholders(u"Reset"), [this] { Reset(); }, nullptr);
  y += kRowHeight + 4;

  AddBackgroundView({0, y}, {kKeysListFrameWidth, kKeysListFrameHeight}, kKeysListFrameStyle);
  mpList = new TKeyboardBindingListView(this);
  mpList->SetPosition(kKeysListInset, y + kKeysListInset);
  // The list lies inside its frame with 3 on each side: 330 by 130 leaves 324 by 124.
  mpList->SetSize(kKeysListFrameWidth - 2 * kKeysListInset, kKeysListFrameHeight - 2 * kKeysListInset);
  InsertChild(mpList.Get(), ChildCount());
  y += kKeysListFrameHeight + 4;

  AddTextView({0, y}, {kKeysFieldWidth, kKeysLabelHeight}, ExpandProductPlaceholders(u"Current assignment:"));
  y += kKeysLabelHeight;
  // Made after the list, which is why UpdateFromSelection has to cope with this view still being
  // null.
  mpCurrentAssignment = new TTextView(2, 0, 0);
  mpCurrentAssignment->SetPosition(0, y);
  mpCurrentAssignment->SetSize(kKeysFieldWidth, kRowHeight);
  InsertChild(mpCurrentAssignment.Get(), ChildCount());
  AddTextButton(
      {kKeysFieldWidth + 4, y}, {kButtonWidth, kRowHeight}, ExpandProductPlaceholders(u"Clear"), [this] { Clear(); },
      nullptr);
  y += kRowHeight + 4;

  AddTextView({0, y}, {kKeysFieldWidth, kKeysLabelHeight}, ExpandProductPlaceholders(u"New assignment:"));
  y += kKeysLabelHeight;
  // Field and pane share mLearnKey: the field writes a typed key into it and Assign reads it from
  // there.
  mpLearnField = new TKeyboardLearnField(&mLearnKey, &mLearnText);
  mpLearnField->SetPosition(0, y);
  mpLearnField->SetSize(kKeysFieldWidth, kRowHeight);
  InsertChild(mpLearnField.Get(), ChildCount());
  // The list comes earlier in the layout and so is given the field afterwards; until then a double
  // click on a binding does not start learning.
  mpList->SetLearnField(mpLearnField.Get());
  AddTextButton(
      {kKeysFieldWidth + 4, y}, {kButtonWidth, kRowHeight}, ExpandProductPlaceholders(u"Assign"), [this] { Assign(); },
      nullptr);
  y += kRowHeight + 4;

  mpStatus = new TBackgroundView(kKeysStatusStyle);
  mpStatus->SetPosition(0, y);
  mpStatus->SetSize(kKeysStatusWidth, kKeysStatusHeight);
  InsertChild(mpStatus.Get(), ChildCount());
  BuildOptions(y + kKeysStatusHeight + 4);
}

void TKeyboardConfigsView::BuildOptions(int top) {
  int y = top;
  // This and the next two helpers share y by reference and move it down past what they have added,
  // so the order of the calls below is the layout. Code that adds views by hand, as for the
  // right-side modifiers, has to advance y itself.
  const auto caption = [&](const char16_t* text) {
    AddTextView({0, y}, {kKeysFieldWidth, kKeysLabelHeight}, ExpandProductPlaceholders(text), 2);
    y += kKeysLabelHeight + 2;
  };
  const auto checkBox = [&](TObservableBaseType<bool>& value, const char16_t* label, const char16_t* tooltip) {
    TPtr<TSwitchButton<bool>> box = new TSwitchButton<bool>(&value, kKeysCheckBoxStyle);
    box->SetSize(kRowHeight, kRowHeight);
    TPtr<TView> pair = new TSwitchButtonViewPair<bool>(box.Get(), ExpandProductPlaceholders(label), -1);
    pair->SetPosition(0, y);
    pair->SetTooltip(ExpandProductPlaceholders(tooltip));
    InsertChild(pair.Get(), ChildCount());
    y += kRowHeight + 4;
    return pair;
  };
  const auto rate = [&](TObservableBaseType<int>& value, const char16_t* label) {
    AddTextView({0, y}, {kKeysOptionLabelWidth, kRowHeight}, ExpandProductPlaceholders(label));
    TPtr<TValueBox<int>> box = new TValueBox<int>(&value, TRange<int>(kKeysMinimumRate, kKeysMaximumRate));
    box->SetPosition(kKeysOptionLabelWidth, y);
    box->SetSize(kKeysRateBoxWidth, kRowHeight);
    InsertChild(box.Get(), ChildCount());
    AddTextView({kKeysOptionLabelWidth + kKeysRateBoxWidth + 4, y}, {24, kRowHeight}, ExpandProductPlaceholders(u"ms"));
    y += kRowHeight + 4;
  };

  // Either object may be missing. Its options are then skipped, and since y has not moved, the
  // next ones close up without a gap.
  TGraphPortPrefs* port = TGraphPortPrefs::Instance();
  TBaseViewsPrefs* views = TBaseViewsPrefs::Instance();
  caption(u"Global Keyboard Options");
  if (port) {
    mpCapsLockOption = checkBox(port->mCapsLockKeyWorkaround, u"Double Caps Lock workaround",
                                u"Try enabling this option if your Caps Lock key requires two presses to work or if "
                                u"it enters two Note Offs instead of one.");
    AddTextView({0, y}, {kKeysOptionLabelWidth, kRowHeight}, ExpandProductPlaceholders(u"Use right-side modifiers as"));
    TPtr<TSwitchButton<bool>> modifiers = new TSwitchButton<bool>(&port->mUseRightSideModifiersAsMappableKeys, 0);
    modifiers->SetTexts(ExpandProductPlaceholders(u"Assignable keys"), ExpandProductPlaceholders(u"Modifiers only"));
    modifiers->SetPosition(kKeysOptionLabelWidth, y);
    modifiers->SetSize(kKeysModifierSwitchWidth, kRowHeight);
    modifiers->SetTooltip(ExpandProductPlaceholders(
        u"Set whether the right Control/Shift/Alt buttons should be used as mappable keys or modifiers."));
    InsertChild(modifiers.Get(), ChildCount());
    mpRightModifiersOption = modifiers.Get();
    y += kRowHeight + 4;
  }
  if (views) {
    caption(u"Keyboard Repeat Rate");
    rate(views->mKeyboardRepeatRate, u"Repeat rate");
  }
  caption(u"Mouse Wheel / Click Repeat Rates");
  if (port) {
    mpWheelOption = checkBox(port->mApplyMouseWheelAcceleration, u"Enable mouse wheel acceleration",
                             u"Enable this option to handle mouse wheel operations more sensitively.");
  }
  if (views) {
    rate(views->mLeftMouseButtonRepeatRate, u"Left click repeat rate");
    rate(views->mRightMouseButtonRepeatRate, u"Right click repeat rate");
  }
}

void TKeyboardConfigsView::RefreshChooserEntries() {
  // "All" always takes entry 0, so a category's entry is its sorted position plus one;
  // CategoryChoice and SetCategoryChoice rely on that shift.
  std::vector<TString> entries{ExpandProductPlaceholders(u"All")};
  if (const TKeyboardBindings* bindings = ApplicationBindings()) {
    for (const TString& identifier : SortedCategoryIdentifiers(*bindings)) {
      entries.push_back(identifier);
    }
  }
  mpCategoryChooser->SetItems(entries);
}

void TKeyboardConfigsView::OnBindingsReplaced() {
  // The entries are refreshed first, then the stored binding and category are read again from the
  // list, as the earlier ones may belong to the replaced set.
  RefreshChooserEntries();
  UpdateFromSelection();
}

// The bindings belong to the main window and are looked up at each use, not kept. The result is
// null without an application, a main window or bindings, so callers have to test it.
TKeyboardBindings* TKeyboardConfigsView::ApplicationBindings() {
  const TApplication* application = GetApplication();
  const TWindow* window = application ? application->MainWindow() : nullptr;
  return window ? window->KeyBindings() : nullptr;
}

TStringDeque TKeyboardConfigsView::SortedCategoryIdentifiers(const TKeyboardBindings& bindings) {
  TStringDeque identifiers = bindings.CategoryIdentifiers();
  // Sorted first, then "Global" is moved to the front. The rotation shifts the entries before it
  // by one and keeps their order: Automation, Global, Mixer becomes Global, Automation, Mixer.
  // Without a "Global" category the sorted order stands.
  std::stable_sort(identifiers.begin(), identifiers.end(),
                   [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
  const auto global = std::find_if(identifiers.begin(), identifiers.end(),
                                   [](const TString& identifier) { return identifier == u"Global"; });
  if (global != identifiers.end()) {
    std::rotate(identifiers.begin(), global, global + 1);
  }
  return identifiers;
}

// Compares topics first and names only when the topics are equal. Two bindings equal in both give
// false either way round, which the standard sort requires of its comparison.
bool TKeyboardConfigsView::BindingSortsBefore(const TKeyBinding& first, const TKeyBinding& second) {
  const int topics = CompareNatural(first.mTopic.Value(), second.mTopic.Value());
  return topics < 0 || (topics == 0 && CompareNatural(first.mBinding.Value(), second.mBinding.Value()) < 0);
}

const TString& TKeyboardConfigsView::StatusText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpStatus->Text();
}

void TKeyboardConfigsView::SetStatusText(const TString& text) { mpStatus->SetText(text); }

TString TKeyboardConfigsView::CurrentAssignmentText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpCurrentAssignment->Text();
}

void TKeyboardConfigsView::UpdateFromSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The list selects its first row while it is being made.
  if (!mpList || !mpCurrentAssignment) {
    return;
  }
  // A category or topic row has no binding, and binding and category are then both cleared, so
  // that Assign and Clear do nothing.
  const int row = mpList->SelectedIndex();
  TKeyBinding* binding = mpList->BindingOfRow(row);
  // Stored before mLearnKey is assigned: the assignment notifies OnLearnKeyChanged, which checks
  // the key against this binding and category. In the other order the status would be worked out
  // for the previous selection.
  mSelectedBinding = binding;
  mSelectedCategory = binding ? mpList->CategoryOfRow(row) : nullptr;
  if (binding) {
    mLearnKey.Assign(binding->mKey);
    mpCurrentAssignment->SetText(binding->mKey.GetDisplayName(true));
  } else {
    mLearnKey.Assign(TKeyboardKey());
    mpCurrentAssignment->SetText(TString());
  }
}

// Gives the chooser's entry for the current category: 0 for "All", which is stored as an empty
// identifier, and otherwise the sorted position plus one. It is -1 without bindings or if the
// category no longer exists.
int TKeyboardConfigsView::CategoryChoice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyboardBindings* bindings = ApplicationBindings();
  if (!bindings) {
    return -1;
  }
  if (mCurrentCategory.IsEmpty()) {
    return 0;
  }
  // The category is remembered by identifier and not by index, so the choice still points to the
  // same one after categories were added or removed. In the order Global, Automation, Mixer,
  // "Mixer" gives 3.
  const TStringDeque order = SortedCategoryIdentifiers(*bindings);
  const auto found = std::find(order.begin(), order.end(), mCurrentCategory);
  return found == order.end() ? -1 : 1 + static_cast<int>(found - order.begin());
}

void TKeyboardConfigsView::SetCategoryChoice(int choice) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (choice == 0) {
    mCurrentCategory = TString();
    // The tree is rebuilt just when the view really changes; choosing the same entry again keeps
    // the list and its selection as they are.
    if (!mpList->ShowsAll()) {
      mpList->SetShowsAll(true);
      mpList->Rebuild();
    }
  } else if (choice > 0) {
    const TKeyboardBindings* bindings = ApplicationBindings();
    const TStringDeque order = bindings ? SortedCategoryIdentifiers(*bindings) : TStringDeque();
    // Entry 3 needs at least three categories, as it stands for order[2]. A choice beyond the end
    // changes nothing, and without bindings the order is empty, so each positive choice ends here.
    if (choice - 1 >= static_cast<int>(order.size())) {
      return;
    }
    mCurrentCategory = order[size_t(choice - 1)];
    if (mpList->ShownCategoryIndex() != choice - 1 || mpList->ShowsAll()) {
      // Both settings have to be in place before Rebuild, which reads them to decide between the
      // full tree and the single category.
      mpList->SetShownCategoryIndex(choice - 1);
      mpList->SetShowsAll(false);
      mpList->Rebuild();
    }
  }
  // A negative choice comes straight here and merely has the selection read again.
  UpdateFromSelection();
}

// ---- conflicts

bool TKeyboardConfigsView::IsRefusedKey(const TKeyboardKey& key) const {
  // Covers the keys that cannot be assigned at all: system shortcuts, selection keys and, while
  // note keys are in use, keys that play a note. A key held by another binding is not refused,
  // because Assign takes it over.
  const TKeyboardBindings* bindings = ApplicationBindings();
  return key.IsSystemShortcut() || KeysIsSelectionKey(key) ||
         (bindings && bindings->UsesNoteKeys() && KeyToPianoNote(key) != -1);
}

TString TKeyboardConfigsView::ConflictText(const TKeyboardKey& key) const {
  const TKeyboardBindings* bindings = ApplicationBindings();
  const TKeyBinding* binding = mSelectedBinding.Get();
  const TKeyboardCategory* category = mSelectedCategory.Get();
  // Another binding is looked for first, so its name is shown even if one of the later reasons
  // applies too. The search needs the selected binding and its category, and is skipped without a
  // selection.
  if (bindings && binding && category) {
    if (const TKeyBinding* other = bindings->FindBindingByKey(binding, category->mIdentifier.Value(), key)) {
      const TKeyboardCategory* owner = KeysCategoryOf(*other);
      // The name is put together from category, topic and binding, leaving out what is missing:
      // "Global:Edit:Undo" with a topic and "Global:Undo" without, where the second text also ends
      // in a full stop.
      TString name = owner ? owner->mIdentifier.Value() + TString(u":") : TString();
      const TString& topic = other->mTopic.Value();
      if (!topic.IsEmpty()) {
        name += topic + TString(u":") + other->mBinding.Value();
        return FormatWithString(ExpandProductPlaceholders(u"Already assigned to:\n%s"), name);
      }
      name += other->mBinding.Value();
      return FormatWithString(ExpandProductPlaceholders(u"Already assigned to:\n%s."), name);
    }
  }
  // The condition is the same as in IsRefusedKey; digit keys merely get a different explanation
  // from the other note keys.
  if (bindings && bindings->UsesNoteKeys() && KeyToPianoNote(key) != -1) {
    return KeysIsDigitKey(key) ? ExpandProductPlaceholders(u"Already assigned to:\n'Pattern Input'")
                               : ExpandProductPlaceholders(u"Already assigned to:\n'Computer Keyboard Piano'");
  }
  if (key.IsSystemShortcut()) {
    return ExpandProductPlaceholders(u"Key is not assignable. It's used by the OS.");
  }
  if (KeysIsSelectionKey(key)) {
    return ExpandProductPlaceholders(u"Key is not assignable.\nIt's globally used for selections.");
  }
  return ExpandProductPlaceholders(kKeysNoConflicts);
}

void TKeyboardConfigsView::OnLearnKeyChanged(TObservable* sender, int code) {
  // Reacts after the change, when mLearnKey holds the new key. Without a selected binding and
  // category there is nothing to check the key against.
  if (code != TObservable::kDidChange || !mSelectedBinding || !mSelectedCategory) {
    return;
  }
  SetStatusText(ConflictText(mLearnKey));
}

// ---- the buttons

void TKeyboardConfigsView::AfterKeyChange() {
  // The menu is rebuilt as well, because a changed binding may alter the key shown beside a
  // command.
  if (TApplication* application = GetApplication()) {
    application->RebuildMenu();
  }
  mpList->Invalidate();
  // Reads the changed key back from the binding, which brings the current assignment, the learn
  // field and, through the notifier, the status into line with it.
  UpdateFromSelection();
}

void TKeyboardConfigsView::Clear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKeyBinding* binding = mSelectedBinding.Get();
  if (!binding) {
    return;
  }
  // A default constructed key is the form in which "no key" is stored here.
  binding->mKey.Assign(TKeyboardKey());
  AfterKeyChange();
  // Reading the selection again checked the cleared key; a cleared key has no status.
  SetStatusText(TString());
}

void TKeyboardConfigsView::Assign() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKeyBinding* binding = mSelectedBinding.Get();
  const TKeyboardCategory* category = mSelectedCategory.Get();
  const TKeyboardBindings* bindings = ApplicationBindings();
  if (!binding || !category || !bindings) {
    return;
  }
  // The explanation in the message is the status text, which OnLearnKeyChanged has set for the
  // learned key. Nothing has been changed up to this point, so a refusal leaves the bindings as
  // they were.
  if (IsRefusedKey(mLearnKey)) {
    ShowStatusMessage(
        FormatWithString(ExpandProductPlaceholders(u"Failed to assign because of the following conflict:\n%s"),
                         StatusText()),
        1);
    return;
  }
  const TString identifier = category->mIdentifier.Value();
  // The key moves to the selected binding, so other holders found for it must lose it first. The
  // search runs again after each one, so that several holders are cleared and not just the first.
  while (TKeyBinding* other = bindings->FindBindingByKey(binding, identifier, mLearnKey)) {
    other->mKey.Assign(TKeyboardKey());
    SetStatusText(ExpandProductPlaceholders(kKeysNoConflicts));
  }
  // Written after the loop, when the search no longer finds another holder; AfterKeyChange then
  // shows the result.
  binding->mKey.Assign(mLearnKey);
  AfterKeyChange();
}

void TKeyboardConfigsView::Load() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // No start folder of our own: the file dialogs start where a key-binding file was accepted
  // before, and on the desktop the first time.
  const TWeakPtr<TKeyboardConfigsView> self(this);
  // The call returns before a file is chosen, and the pane may be closed in the meantime. The
  // callback therefore holds it weakly and does nothing if it has gone or the path is empty.
  ShowOpenFileDialogAsync({TString(u"*.xml")}, TDirectory(), TString(),
                          ExpandProductPlaceholders(u"Import key bindings"), [self](const TString& path) {
                            if (TKeyboardConfigsView* view = self.Get(); view && !path.IsEmpty()) {
                              view->ImportBindings(path);
                            }
                          });
}

// Returns false if there are no bindings or the file cannot be read or parsed, with the live
// bindings untouched. Once the live document is being loaded the result is true, even if that load
// fails and the defaults are put in.
bool TKeyboardConfigsView::ImportBindings(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TApplication* application = GetApplication();
  TWindow* window = application ? application->MainWindow() : nullptr;
  TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  if (!bindings) {
    return false;
  }
  const TString caption(kProductName, TString::kEncodingUtf8);
  // The file is read once and tried on a scratch document: a file that fails part-way must
  // not leave the live bindings half replaced.
  std::vector<uint8_t> bytes;
  // A file that cannot be opened throws inside this block, so that it ends in the same warning as
  // a read or parse error.
  try {
    TFile file(path);
    if (!file.Open(TFile::kModeRead)) {
      throw TReadableException(
          FormatWithString(ExpandProductPlaceholders(u"Failed to open the file '%s' for reading."), path));
    }
    bytes.resize(static_cast<size_t>(file.Size()));
    if (!bytes.empty()) {
      file.ReadExactly(bytes.data(), bytes.size());
    }
    file.Close();
    // The scratch document serves as a test alone and is released at the end of the block; the
    // live bindings are loaded from the bytes and not from it.
    const TPtr<TKeyboardBindings> scratch(new TKeyboardBindings());
    scratch->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowWarningMessage(exception.Message(), caption);
    return false;
  }
  try {
    bindings->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    // The same bytes read whole a moment ago; should the live document still fail, it gets
    // the defaults rather than a half-read set.
    ShowWarningMessage(exception.Message(), caption);
    window->ResetKeyBindings();
  }
  // Unknown categories and bindings go at the validation of the rebuild.
  application->RebuildKeybindings();
  // Comes after the application's rebuild, so the tree is made from the bindings that have
  // remained.
  mpList->Rebuild();
  return true;
}

void TKeyboardConfigsView::Save() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TApplication* application = GetApplication();
  // Without bindings the dialog is not opened, as there would be nothing to write.
  if (!application || !ApplicationBindings()) {
    return;
  }
  // The callback captures nothing, so it can still save after this pane has been destroyed. An
  // empty path ends it without saving.
  ShowSaveFileDialogAsync({TString(u"*.xml")}, TDirectory(), TString(u"KeyBindings"),
                          ExpandProductPlaceholders(u"Save current key bindings"), [](const TString& path) {
                            // The application outlives its windows; it is asked again since
                            // the dialog may have outlasted the editor.
                            TApplication* current = GetApplication();
                            if (current && !path.IsEmpty()) {
                              current->SaveKeyBindings(path);
                            }
                          });
}

void TKeyboardConfigsView::Reset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Any answer other than 1 leaves the bindings alone.
  if (AskYesNo(ExpandProductPlaceholders(u"Are you sure that you want to reset all key bindings?"),
               ExpandProductPlaceholders(u"Confirm Reset Key Bindings")) != 1) {
    return;
  }
  // The window is looked up after the question has been answered, so no pointer is held while the
  // message box is open.
  TApplication* application = GetApplication();
  TWindow* window = application ? application->MainWindow() : nullptr;
  if (!window) {
    return;
  }
  // The defaults have to be in place before the application rebuilds from them, and the list comes
  // last so that it shows the finished set.
  window->ResetKeyBindings();
  // The announcement registers every table again with its default keys.
  application->RebuildKeybindings();
  mpList->Rebuild();
}
