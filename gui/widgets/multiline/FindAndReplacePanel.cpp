/*
 * Lays out a find and replace bar for one multiline field and forwards its clicks and keys to that
 * field, which does the searching. The boxes edit the field's own FindWhat and ReplaceWith values,
 * so the panel keeps no search text itself. Callbacks hold weak links and do nothing once the
 * panel or the field has gone. The search options live in the shared preferences instead, and the
 * panel's width decides which controls stay visible.
 */
#include "gui/widgets/multiline/FindAndReplacePanel.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/text/TextField.h"

namespace {

constexpr int kPanelRackStyle = 12;
constexpr int kPanelBoxStyle = 2;

// A skin icon when the skin has it; a button without one keeps its size and stays usable.
TPtr<TBitmap> PanelIcon(const char16_t* name) {
  const TString file(name);
  if (!SkinResourceExists(TBitmap::ResolveSkinFile(file))) {
    return {};
  }
  return TPtr<TBitmap>(new TRecolorableBitmap(file));
}

}  // namespace

// The field has to be alive here, as the boxes bind to its values without a check; later uses go
// through the weak link.
TFindAndReplacePanel::TFindAndReplacePanel(TMultilineTextField* field) : mField(field) {
  SetCursor(0);
  mRow = new TRowRack();
  mRow->SetBackgroundStyle(kPanelRackStyle);
  mRow->SetMargins(kMargin, kMargin, kMargin, kMargin);
  mRow->SetSpacing(kSpacing, kSpacing);

  const TWeakPtr<TFindAndReplacePanel> weak(this);
  // Wraps an action on the field as a click handler. The action is a plain function pointer, so
  // the lambdas passed in cannot capture anything and get the field as their argument.
  const auto withField = [weak](void (*action)(TMultilineTextField&)) {
    return [weak, action] {
      if (TFindAndReplacePanel* panel = weak.Get()) {
        if (TMultilineTextField* owner = panel->mField.Get()) {
          action(*owner);
        }
      }
    };
  };
  // The box number, 0 for find and 1 for replace, is copied into the key callback so that
  // HandleBoxKey knows which action Return runs.
  const auto makeBox = [&](TObservableBaseType<TString>* value, const char16_t* placeholder, int box) {
    TPtr<TTextField> textBox = new TTextField(value, kPanelBoxStyle);
    textBox->SetSize(kBoxWidth, kControlHeight);
    textBox->SetPlaceholderText(TString(placeholder));
    textBox->SetLiveUpdate(true);
    textBox->SetKeyCallback([weak, box](const TKeyboardKey& key, int released, int) {
      TFindAndReplacePanel* panel = weak.Get();
      return panel && panel->HandleBoxKey(box, key, released != 0);
    });
    return textBox;
  };

  mCloseButton = MakeButton(nullptr, u"Icons/Exit.bmp", kIconWidth);
  mCloseButton->mLeftClickAction = [weak] {
    if (TFindAndReplacePanel* panel = weak.Get()) {
      panel->Close();
    }
  };
  mOptionsButton = MakeButton(nullptr, u"Icons/Options.bmp", kIconWidth);
  mOptionsButton->mLeftClickAction = [weak] {
    if (TFindAndReplacePanel* panel = weak.Get()) {
      panel->OpenOptionsMenu();
    }
  };
  mFindBox = makeBox(&field->FindWhat, u"Find what", 0);
  mFindNextButton = MakeButton(u"Next", nullptr, kButtonWidth);
  mFindNextButton->mLeftClickAction = withField([](TMultilineTextField& owner) { owner.FindNext(); });
  mReplaceBox = makeBox(&field->ReplaceWith, u"Replace with", 1);
  mReplaceNextButton = MakeButton(u"Next", nullptr, kButtonWidth);
  mReplaceNextButton->mLeftClickAction = withField([](TMultilineTextField& owner) { owner.ReplaceFound(); });
  mReplaceAllButton = MakeButton(u"All", nullptr, kButtonWidth);
  mReplaceAllButton->mLeftClickAction = withField([](TMultilineTextField& owner) { owner.ReplaceAll(); });

  for (TView* control : std::initializer_list<TView*>{mCloseButton.Get(), mOptionsButton.Get(), mFindBox.Get(),
                                                      mFindNextButton.Get(), mReplaceBox.Get(),
                                                      mReplaceNextButton.Get(), mReplaceAllButton.Get()}) {
    mRow->InsertChild(control, mRow->ChildCount());
  }
  InsertChild(mRow.Get(), ChildCount());
  // The panel takes the row's size only now that the controls exist, because OnResized uses them
  // without null checks.
  SetSize(mRow->Width(), mRow->Height());
}

TPtr<TButton> TFindAndReplacePanel::MakeButton(const char16_t* text, const char16_t* bitmap, int width) {
  TPtr<TButton> button = new TButton();
  if (text) {
    button->SetText(TString(text));
  }
  if (bitmap) {
    if (const TPtr<TBitmap> icon = PanelIcon(bitmap)) {
      button->SetBitmaps(icon.Get(), icon.Get(), true);
    }
  }
  button->SetSize(width, kControlHeight);
  return button;
}

void TFindAndReplacePanel::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int width = Width();
  // Both boxes share what the fixed parts leave: with 301 units over, each gets 150 and the odd
  // one is dropped. If that is less than kBoxWidth, the replace controls are hidden and the find
  // box alone gets the remaining width; when even this is under kButtonWidth, the find box and its
  // button go too, leaving the close and options buttons.
  const int box = (width - kFixedWidth) / 2;
  const bool wide = box >= kBoxWidth;
  for (TView* control : std::initializer_list<TView*>{mReplaceBox.Get(), mReplaceNextButton.Get(), mReplaceAllButton.Get()}) {
    control->SetVisible(wide);
  }
  if (wide) {
    mFindBox->SetVisible(true);
    mFindNextButton->SetVisible(true);
    mFindBox->SetSize(box, kControlHeight);
    mReplaceBox->SetSize(box, kControlHeight);
  } else {
    const int findWidth = width - kNarrowFixedWidth;
    const bool findShown = findWidth >= kButtonWidth;
    mFindBox->SetVisible(findShown);
    mFindNextButton->SetVisible(findShown);
    if (findShown) {
      mFindBox->SetSize(findWidth, kControlHeight);
    }
  }
  // Laid out only after visibility and sizes are settled, since the layout works from them.
  mRow->LayoutChildren();
  mRow->SetSize(width, Height());
}

bool TFindAndReplacePanel::IsEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mFindBox->IsEditing() || mReplaceBox->IsEditing();
}

bool TFindAndReplacePanel::HandleBoxKey(int box, const TKeyboardKey& key, bool released) {
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  // A handled key returns true for press and release alike but acts only on the press, so the
  // release does not run the action a second time.
  if (code == key_code::kReturn && modifiers == 0) {
    if (!released) {
      if (TMultilineTextField* field = mField.Get()) {
        if (box == 0) {
          field->FindNext();
        } else {
          field->ReplaceFound();
        }
      }
    }
    return true;
  }
  if (code == key_code::kTab && (modifiers == 0 || modifiers == TKeyboardKey::kShiftModifier)) {
    // Both directions go to the other box: there are only two.
    if (!released) {
      (mFindBox->IsEditing() ? mReplaceBox : mFindBox)->BeginEditing();
    }
    return true;
  }
  if (code == key_code::kEscape && modifiers == 0) {
    if (!released) {
      Close();
    }
    return true;
  }
  return false;
}

void TFindAndReplacePanel::Close() {
  // Hiding may make the field drop its reference to the panel, so one is held until the call
  // returns.
  const TPtr<TFindAndReplacePanel> keep = this;
  if (TMultilineTextField* field = mField.Get()) {
    field->HideFindPanel();
  }
}

std::vector<TPtr<TMenuEntry>> TFindAndReplacePanel::OptionsMenuEntries() const {
  TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  if (!prefs) {
    return {};
  }
  using TOption = TObservableBaseType<bool> TBaseViewsPrefs::*;
  // An entry captures only which option it flips, not prefs, and looks the instance up again when
  // chosen, so it does nothing if the preferences have gone by then. Its check mark is the value
  // at the time the menu is built.
  const auto toggle = [prefs](const char16_t* name, TOption option) {
    // The value at the time the entry is chosen decides, for every field of the instance.
    TPtr<TMenuEntry> entry = new TMenuEntry([option] {
      if (TBaseViewsPrefs* current = TBaseViewsPrefs::Instance()) {
        (current->*option).SetValue(!(current->*option).Value());
      }
    });
    entry->mName = TString(name);
    entry->mIsChecked = (prefs->*option).Value();
    return entry;
  };
  return {toggle(u"Case Sensitive", &TBaseViewsPrefs::mFindAndReplaceCaseSensitive),
          toggle(u"Match Whole Word", &TBaseViewsPrefs::mFindAndReplaceMatchWholeWord)};
}

void TFindAndReplacePanel::OpenOptionsMenu() {
  // Built afresh for each opening so that the check marks are current; without preferences there
  // are no entries and no menu opens.
  const TContextMenuEntries entries = OptionsMenuEntries();
  if (entries.empty()) {
    return;
  }
  // With the button at (100, 50) the menu opens at x 101 and y 50 plus kControlHeight, the height
  // MakeButton gave the button.
  const TPointT<int> at = mOptionsButton->AbsolutePosition();
  // The menu window keeps itself alive while it is open.
  new TContextMenu(this, TString(), entries, {at.mX + 1, at.mY + kControlHeight}, false);
}
