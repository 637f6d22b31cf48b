#pragma once

// TPopUpMenu: the toolkit's drop-down chooser. The closed menu shows the entry that an
// observable integer value selects; its arrow button (or a release anywhere over it) opens a
// list of all entries in a small pop-up window below it (above it near the bottom of the
// screen); the optional step buttons and the mouse wheel step through the entries.
//
//   TPtr<TPopUpMenu> menu = new TPopUpMenu(&mInterpolation);      // a TValue<int>
//   menu->SetItems({u"None", u"Linear", u"Cubic"});
//   menu->mSelectionAction = [this](int button) { OnInterpolationChosen(); };
//
// Entries are texts, bitmaps or both; without entries the menu shows its placeholder ("None")
// and neither a choice nor a step changes the value. The step buttons run the selection
// action before and after they change the value; the wheel does not run it. The list window
// is a transient pop-up (window kind 5) that closes on a choice, on Escape and on a click
// elsewhere; the menu keeps only a weak link to it. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Rect.h"
#include "gui/widgets/menus/PopUpMenuBase.h"
#include "gui/widgets/menus/PopupListMenu.h"

#include <functional>
#include <vector>

class TBitmap;
class TButton;
class TIncDecButtonPair;
class TObservable;
class TObservableEnumBase;
class TViewWindow;
template <class T>
class TValue;

// Where the list window of a menu goes, in screen pixels, and its size in window units.
struct TPopUpListPlacement {
  TPointT<int> mPosition;
  int mWidth = 0;
  int mHeight = 0;
};

// The list window's geometry: the menu's screen rectangle (pixels), the work area of its
// screen, the UI scale (pixels per unit), the entry count, the widest entry's width (units),
// the menu's width (units) and whether the list has a search field. The list holds whole
// 16-unit rows, opens upwards from a menu in the lower half of the work area, is 16 units
// wider when not every row fits (its scroll bar) and stays inside the work area.
TPopUpListPlacement PlacePopUpList(const TRectT<int>& menuOnScreen, const TRectT<int>& workArea, double scale,
                                   int entryCount, int widestEntry, int menuWidth, bool searchField);

class TPopUpMenu : public TPopUpMenuBase, public TPopupListMenu {
public:
  using TSelectionAction = std::function<void(int button)>;

  using TPopupListMenu::kRowHeight;

  // Without value and buttons; call SetValue.
  TPopUpMenu();
  explicit TPopUpMenu(TValue<int>* value);
  // The entries are the enum's value names.
  explicit TPopUpMenu(TObservableEnumBase* value);
  ~TPopUpMenu() override;

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;

  // ---- slots, in order
  // One row of the open list: the entry's bitmap and text in the value-box colours, the
  // current value brighter, the selection in the selection colours.
  void DrawListRow(TSurface& port, const TRectT<int>& rect, int index, bool isCurrent, bool selected,
                   bool focused) override;
  TView* MenuView() override { return this; }
  void RunSelectionAction(int button) override;

  // Binds the value, resets the flags, and builds the buttons.
  void SetValue(TValue<int>* value);
  TValue<int>* Value() const { return mValue.Get(); }
  int CurrentValue() const override;
  // Empty box texts: the entries are shown in the closed menu too. Equal lists change nothing
  // (so it is also what the device chain views call SetEntriesIfChanged).
  void SetItems(const std::vector<TString>& entries, const std::vector<TString>& boxTexts = {});
  void SetBitmapItems(const std::vector<TPtr<TBitmap>>& bitmaps);
  void SetItemsWithBitmaps(const std::vector<TPtr<TBitmap>>& bitmaps, const std::vector<TString>& entries,
                           const std::vector<TString>& boxTexts = {});
  // Shown while there are no entries; entries already set keep their texts.
  void SetPlaceholderText(const TString& text);
  const TString& PlaceholderText() const { return mPlaceholder; }
  void SetShowIncDecButtons(bool show);
  // Opens the list window; nothing while disabled or open.
  void Open();
  bool IsListOpen() const;
  TViewWindow* ListWindow() const { return mListWindow.Get(); }
  void CloseList();

  int EntryCount() const;
  bool HasEntries() const { return mHasEntries; }
  const std::vector<TString>& Entries() const { return mEntries; }
  const std::vector<TString>& BoxTexts() const { return mBoxTexts; }
  const std::vector<TPtr<TBitmap>>& BitmapEntries() const { return mBitmapEntries; }
  // The texts of the list's rows: an empty one per bitmap entry, else the entries.
  std::vector<TString> RowTexts() const;
  TIncDecButtonPair* StepButtons() const { return mStepButtons.Get(); }

  // The step buttons' actions: the selection action with the button, the value stepped (with
  // wrap-around), the selection action again.
  void StepNext(int button);
  void StepPrevious(int button);
  // A choice from the open list: the value (when there are entries), then the action.
  void Choose(int index, int button);

  // Set by the owner.
  bool mSeparatorAfterFirst = false;
  bool mSeparatorBeforeLast = false;
  bool mDrawsValueField = true;
  bool mArrowAllowed = true;
  bool mSearchField = false;
  std::function<void()> mBeforeOpenAction;
  TSelectionAction mSelectionAction;

private:
  void UpdateArrow(size_t count);
  bool WheelStep(bool down) override;
  // The arrow and the open list after new items; placeholders stand in for none.
  void ShowItems(size_t count, bool hasEntries);
  void RefreshOpenList();
  int WidestEntryWidth() const;
  void Step(int button, bool next);

  TWeakPtr<TValue<int>> mValue;
  bool mStepButtonsShown = false;
  std::vector<TString> mEntries;
  std::vector<TString> mBoxTexts;
  std::vector<TPtr<TBitmap>> mBitmapEntries;
  bool mHasEntries = false;
  TString mPlaceholder;
  TWeakPtr<TViewWindow> mListWindow;
};
