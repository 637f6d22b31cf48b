#pragma once

// The "Keys" pane of the preferences dialog: every key binding of the application's main
// window in a tree of categories, topics and bindings, a learn field that takes the next key
// pressed in it, the conflict status of that key, and the buttons that assign or clear the
// key, import, export and reset the whole key-binding document.
//
//   list:    Global > View > Toggle DiskBrowser      Alt [B]
//   learn:   press Q  ->  "Already assigned to:\n'Computer Keyboard Piano'"
//   Assign:  refused keys warn; otherwise every binding the conflict search finds loses the key
//            first, then the selected binding takes it
//
// Below them the global keyboard and mouse options, bound straight to their preferences.
//
// The pane edits the live document of the main window (keys take effect at once and reach
// "KeyBindings.xml" when the window's bindings are saved) and holds only weak pointers into it,
// so a reset or an import that replaces the bindings leaves it without a selection.
// GUI thread only.

#include "app/keyboard/KeyboardKey.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"
#include "gui/widgets/text/TextField.h"
#include "views/prefs/PreferencesDialog.h"

class TBackgroundView;
class TButton;
class TKeyBinding;
class TKeyboardBindings;
class TKeyboardCategory;
class TKeyboardConfigsView;
class TObservable;
class TPopUpMenu;
class TTextView;

// The learn field: while editing, the next press of a key that is no modifier and no
// auto-repeat becomes the learn key; the field shows the learn key's display name.
class TKeyboardLearnField : public TTextField {
public:
  TKeyboardLearnField(TKeyboardKey* learnKey, TObservableBaseType<TString>* text);
  ~TKeyboardLearnField() override;

  // Every press is handled while editing, none while not.
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;

private:
  void FollowLearnKey();

  TWeakPtr<TKeyboardKey> mLearnKey;
  TWeakPtr<TObservableBaseType<TString>> mText;
};

// The tree of the bindings: all categories under a root, or one category as the root.
class TKeyboardBindingListView : public TNodeListView {
public:
  static constexpr int kRowHeight = 16;

  class TRootNode;
  class TCategoryNode;
  class TTopicNode;
  class TBindingNode;

  // Empty until the first Rebuild.
  explicit TKeyboardBindingListView(TKeyboardConfigsView* pane);
  ~TKeyboardBindingListView() override;

  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void OnSelectionChanged() override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;

  // A new tree from the application's bindings; the first row selected.
  void Rebuild();

  bool ShowsAll() const { return mShowAll; }
  void SetShowsAll(bool showAll) { mShowAll = showAll; }
  int ShownCategoryIndex() const { return mShownCategoryIndex; }
  void SetShownCategoryIndex(int index) { mShownCategoryIndex = index; }
  void SetLearnField(TKeyboardLearnField* field) { mLearnField = field; }

  // The binding of the row, or null when the row is no binding row.
  TKeyBinding* BindingOfRow(int row) const;
  // The category of the nearest category row above the row's node, or null.
  TKeyboardCategory* CategoryOfRow(int row) const;

private:
  TWeakPtr<TKeyboardConfigsView> mPane;
  bool mShowAll = false;
  int mShownCategoryIndex = 0;
  TPtr<TKeyboardLearnField> mLearnField;
};

class TKeyboardBindingListView::TRootNode : public TNodeListViewNode {
public:
  explicit TRootNode(std::vector<TKeyboardCategory*> categories);
  void Populate() override;

private:
  std::vector<TWeakPtr<TKeyboardCategory>> mCategories;
};

class TKeyboardBindingListView::TCategoryNode : public TNodeListViewNode {
public:
  explicit TCategoryNode(TKeyboardCategory* category);
  void Populate() override;
  TKeyboardCategory* Category() const { return mCategory.Get(); }

private:
  TWeakPtr<TKeyboardCategory> mCategory;
};

class TKeyboardBindingListView::TTopicNode : public TNodeListViewNode {
public:
  // Fills its children at once.
  TTopicNode(TKeyboardCategory* category, const TString& topic);
};

class TKeyboardBindingListView::TBindingNode : public TNodeListViewNode {
public:
  explicit TBindingNode(TKeyBinding* binding);
  TKeyBinding* Binding() const { return mBinding.Get(); }

private:
  TWeakPtr<TKeyBinding> mBinding;
};

class TKeyboardConfigsView : public TPreferencePaneView {
public:
  static constexpr int kButtonWidth = 40;
  static constexpr int kRowHeight = 18;

  TKeyboardConfigsView();
  ~TKeyboardConfigsView() override;

  // "Keyboard Preferences", "Keys", "Icons/PrefsKeyboard.bmp".
  TString Title() const override;
  TString SidebarLabel() const override;
  TPtr<TRecolorableBitmap> SidebarIcon() const override;

  // The selection of the list becomes the selected binding and category; the learn key and the
  // current-assignment text follow it.
  void UpdateFromSelection();
  // The category chooser: -1 without the main window's bindings, 0 for "All", else 1 + the
  // index of the shown category in the category order.
  int CategoryChoice() const;
  void SetCategoryChoice(int choice);

  // ---- the buttons
  void Clear();
  void Assign();
  void Load();
  void Save();
  void Reset();

  // The file's bindings replace the main window's when the file reads whole; otherwise the
  // reader's text is shown and nothing changes. True when they were replaced.
  bool ImportBindings(const TString& path);

  // The main window's bindings, or null.
  static TKeyboardBindings* ApplicationBindings();
  // The categories' identifiers in natural order, "Global" first.
  static TStringDeque SortedCategoryIdentifiers(const TKeyboardBindings& bindings);
  // Whether a natural-order sort puts the first (topic, name) before the second.
  static bool BindingSortsBefore(const TKeyBinding& first, const TKeyBinding& second);

  TKeyboardBindingListView& List() const { return *mpList; }
  TKeyboardLearnField& LearnField() const { return *mpLearnField; }
  TKeyboardKey& LearnKey() { return mLearnKey; }
  TKeyBinding* SelectedBinding() const { return mSelectedBinding.Get(); }
  TKeyboardCategory* SelectedCategory() const { return mSelectedCategory.Get(); }
  const TString& CurrentCategory() const { return mCurrentCategory; }
  const TString& StatusText() const;
  TString CurrentAssignmentText() const;
  TPopUpMenu& CategoryChooser() const { return *mpCategoryChooser; }
  // The global keyboard and mouse options' controls (null without their preferences).
  TView* CapsLockWorkaroundOption() const { return mpCapsLockOption.Get(); }
  TView* RightModifiersOption() const { return mpRightModifiersOption.Get(); }
  TView* WheelAccelerationOption() const { return mpWheelOption.Get(); }

private:
  void Build();
  // The option groups below the status, from the row at top down to the pane's height.
  void BuildOptions(int top);
  void OnLearnKeyChanged(TObservable* sender, int code);
  void OnBindingsReplaced();
  void SetStatusText(const TString& text);
  // The conflict status of the key for the selected binding.
  TString ConflictText(const TKeyboardKey& key) const;
  // Keys that no binding may take: the desktop's, the selection keys and the note keys.
  bool IsRefusedKey(const TKeyboardKey& key) const;
  // After a key changed: the menus show keys, the list redraws, the selection is read again.
  void AfterKeyChange();
  void RefreshChooserEntries();

  TPtr<TKeyboardBindingListView> mpList;
  TWeakPtr<TKeyBinding> mSelectedBinding;
  TWeakPtr<TKeyboardCategory> mSelectedCategory;
  TKeyboardKey mLearnKey;
  TString mCurrentCategory;
  TObservableBaseType<TString> mLearnText;
  TPtr<TTextView> mpCurrentAssignment;
  TPtr<TKeyboardLearnField> mpLearnField;
  TPtr<TBackgroundView> mpStatus;
  TPtr<TPopUpMenu> mpCategoryChooser;
  TPtr<TView> mpCapsLockOption;
  TPtr<TView> mpRightModifiersOption;
  TPtr<TView> mpWheelOption;
};
