/*
 * Builds two modal dialogs in their constructors, reads their answers, and makes the message
 * dialog the box that the base layer shows. Each constructor measures its content, has the frame
 * turn that into a window size, inserts the views and shows the window, so constructing a dialog
 * already puts it on screen. Buttons and keys store a result and then ask the window to close; the
 * Show and Get functions hold the dialog through its modal loop and read the result afterwards.
 * ToolkitMessageBox picks between a modal run, a box without a loop and an answer without a
 * dialog. Apart from that last answer, everything runs on the GUI thread.
 */
#include "gui/windows/MessageDialog.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/ToolkitMode.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "gui/windows/text/MultilineTextView.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace {

// Folds a single UTF-16 unit, so a character stored as a surrogate pair is not folded as a whole.
char16_t MessageLowerCase(char16_t unit) { return char16_t(std::towlower(wint_t(unit))); }

// Answers an empty string when the skin lacks the file, be it the caller's path or the default;
// the constructor takes that as "no icon". Kinds 1 and 2 share the alert icon.
TString MessageDialogIconFile(int kind, const TString& iconPath) {
  TString file = iconPath;
  if (file.IsEmpty()) {
    // Whole names, so that the check of the shipped skin files finds both.
    file = TString(kind != 0 ? u"Icons/Dialog_Alert.png" : u"Icons/Dialog_Standard.png");
  }
  return SkinResourceExists(TBitmap::ResolveSkinFile(file)) ? file : TString();
}

// The work area's height at the screen origin, in the window's UI units.
int MessageDialogScreenHeight(const TWindow& window) {
  const TRectT<int> area = GetScreenWorkArea({0, 0});
  return ScaleByRatio({area.mWidth, area.mHeight}, window.UIScale()).mY;
}

}  // namespace

// ---- TMessageDialog

TMessageDialog::TMessageDialog(int kind, const TString& text, const TString& title,
                               const std::vector<TString>& buttonTitles, const TString& iconPath)
    : TDialog(DefaultParentWindow(), kModalDialog, TWindowCaption::kCloseButton, true),
      mButtonTitles(buttonTitles) {
  // Stays null without an icon file; the layout below tests it again wherever it reserves room for
  // the icon.
  TPtr<TBitmapView> icon;
  if (const TString file = MessageDialogIconFile(kind, iconPath); !file.IsEmpty()) {
    icon = new TBitmapView();
    TPtr<TBitmap> bitmap = new TBitmap(file);
    icon->SetBitmap(bitmap.Get());
    const TPointT<int> size = bitmap->Size();
    icon->SetSize(size.mX, size.mY);
  }

  mTextView = new TMultilineTextView({}, kBackgroundStyleStrongText);
  mTextView->SetText(text, 400);
  // Text taller than two thirds of the work area is cut to that height and made 20 wider: with a
  // work area 900 high, a text of 1000 becomes 600 high.
  const int limit = MessageDialogScreenHeight(*this) * 2 / 3;
  if (mTextView->Height() > limit) {
    mTextView->SetSize(mTextView->Width() + 20, limit);
  }

  TPtr<TView> column = mTextView.Get();
  // Centres a short text against an icon taken to be 64 high: a text 20 high gets a spacer of (64
  // - 20) / 2 = 22 above it. The bitmap's real height is not consulted.
  if (icon && mTextView->Height() < 64) {
    TPtr<TColumnRack> centred = new TColumnRack();
    centred->SetMargins(0, 0, 0, 0);
    centred->AddEmptyView({mTextView->Width(), (64 - mTextView->Height()) / 2});
    centred->InsertChild(mTextView.Get(), centred->ChildCount());
    column = centred.Get();
  }
  TPtr<TRowRack> rack = new TRowRack();
  rack->SetMargins(8, 8, 8, 8);
  rack->SetSpacing(8, 8);
  if (icon) {
    rack->InsertChild(icon.Get(), rack->ChildCount());
  }
  rack->InsertChild(column.Get(), rack->ChildCount());
  // Sets a minimum width for the upper part: a text 200 wide needs 212, and with an icon 212 + 64
  // + 16 = 292. The rack keeps its own width if that is larger.
  const int textRoom = std::max(mTextView->Width() + 12, 100);
  const int rackWidth = std::max(rack->Width(), icon ? textRoom + 64 + 16 : textRoom);
  rack->SetSize(rackWidth, rack->Height());

  // Preset so that a close which does not pass through Choose, such as the caption's close button,
  // answers "Cancel".
  mResult = TString(u"Cancel");
  // Captures the bare pointer because the dialog itself holds this handler; a counting pointer
  // here would make the dialog keep itself alive.
  mKeyHandler = [this](const TKeyboardKey& key, int released, int repeat) {
    return HandleMessageKey(key, released, repeat);
  };
  TPtr<THorizontalAligner> row = new THorizontalAligner(5);
  row->SetMargins(8, 8, 8, 8);
  int buttonsWidth = 0;
  for (const TString& buttonTitle : mButtonTitles) {
    // A title 50 wide gives the minimum button of 80, one 90 wide gives 110. The sum of these
    // widths feeds the content width below.
    const int width = std::max(StaticTextWidth(buttonTitle, 0) + 20, 80);
    buttonsWidth += width;
    // The title is captured by value, so the button's action does not depend on the loop's
    // reference.
    row->AddTextButton(
        {0, 0}, {width, 22}, buttonTitle, [this, buttonTitle] { Choose(buttonTitle); }, nullptr);
  }
  // Two buttons of 80 beside an icon need 16 + 160 + 72 = 248, unless the rack is wider. The 30
  // added to the height fits the button row: with a rack 80 high the row runs from 72 to 110,
  // overlapping the rack's lower margin by 8.
  const int contentWidth = std::max(rack->Width(), 16 + buttonsWidth + (icon ? 72 : 0));
  const int contentHeight = rack->Height() + 30;
  // Answers the window size, not the content size: with the own chrome, content of 248 by 110
  // gives a window of 250 by 134, as the dialog is not resizable.
  const TPointT<int> size = Frame()->LayoutForContent(title, {contentWidth, contentHeight});
  row->SetPosition(0, rack->Height() - 8);
  row->SetSize(contentWidth, 38);
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(rack.Get(), background->ChildCount());
  background->InsertChild(row.Get(), background->ChildCount());
  ShowCentered(size, false);
}

// The result is stored before the close is requested, because whoever runs the dialog reads it
// once the window has gone.
void TMessageDialog::Choose(const TString& title) {
  mResult = title;
  RequestClose();
}

bool TMessageDialog::HandleMessageKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Choose may close the dialog and drop other references to it; this one keeps the members valid
  // until the handler returns.
  const TPtr<TWindow> keep = this;
  // Only the first press acts. Releases and repeats of a key handled here are still reported as
  // handled, so they do not travel on to the dialog's general keys.
  const bool realPress = released == 0 && repeat == 0;
  const int modifiers = key.Modifiers();
  const char16_t character = MessageLowerCase(key.GetCharacter());
  // Must come before the search for initials, or Control+C would press a "Cancel" button instead
  // of copying.
  if (modifiers == TKeyboardKey::kControlModifier && (character == u'c' || character == u'a')) {
    if (realPress && character == u'c') {
      mTextView->CopySelection();
      mTextView->ClearSelection();
    } else if (realPress) {
      mTextView->SelectAll();
    }
    return true;
  }
  // Keys without a character skip the search, and the check for empty titles guards the access to
  // their first unit.
  if (character != 0) {
    for (const TString& title : mButtonTitles) {
      if (!title.IsEmpty() && MessageLowerCase(title[0]) == character) {
        if (realPress) {
          Choose(title);
        }
        return true;
      }
    }
  }
  const bool plainOrControl = modifiers == 0 || modifiers == TKeyboardKey::kControlModifier;
  const int code = key.KeyCode();
  const bool escape = plainOrControl && code == key_code::kEscape;
  const bool accept = plainOrControl && (code == key_code::kReturn || code == key_code::kSpace);
  // Reached only when no initial matched, so a button's letter takes precedence over these general
  // keys.
  if (mButtonTitles.size() == 1 && (escape || accept)) {
    if (realPress) {
      Choose(mButtonTitles[0]);
    }
    return true;
  }
  // Relies on the order of the titles: with {"Ok", "Cancel"}, Return gives index 0 and Escape
  // index 1.
  if (mButtonTitles.size() == 2 && (escape || accept)) {
    if (realPress) {
      Choose(mButtonTitles[escape ? 1 : 0]);
    }
    return true;
  }
  // With three or more buttons, or none, Escape, Return and Space also end up here, since no
  // single button clearly stands for them.
  return HandleDialogKey(key, released, repeat);
}

// ---- TGetStringDialog

TGetStringDialog::TGetStringDialog(TWindow* parent, const TString& prompt, const TString& title,
                                   const TString& defaultText, bool numericOnly)
    : TDialog(parent, kModalDialog, TWindowCaption::kCloseButton, true) {
  // Set before the text field is bound to this value further down, so the field starts with the
  // default text.
  mValue.SetValue(defaultText);
  // Cancelling only destroys the window: the result stays empty and the accepted flag false.
  mEscapeAction = [this] { DestroyNativeWindow(); };
  mDefaultAction = [this] { Accept(); };
  mEscapeMnemonic = u'c';
  mDefaultMnemonic = u'o';
  TDialogBackgroundView* background = Frame()->Background();

  TPtr<TMultilineTextView> promptView = new TMultilineTextView({}, kBackgroundStyleBodyText);
  promptView->SetText(prompt, 400);
  promptView->SetPosition(8, 8);
  background->InsertChild(promptView.Get(), background->ChildCount());

  // A prompt 100 wide asks for 112 and a default text 300 wide for 340, so the content becomes 340
  // wide. The default text can ask for at most 400, and the total stays within 200 to 600.
  const int least = std::max(promptView->Width() + 12, 100);
  const int forText = std::min(StaticTextWidth(defaultText, 0) + 40, 400);
  const int contentWidth = std::clamp(std::max(least, forText), 200, 600);
  // The 66 covers what lies below the prompt: for a prompt 20 high, the field spans 30 to 48 and
  // the button row 48 to 86, the full content height. Change these offsets together.
  const int contentHeight = promptView->Height() + 66;
  const TPointT<int> size = Frame()->LayoutForContent(title, {contentWidth, contentHeight});

  mTextField = new TTextField(&mValue, 2);
  mTextField->SetNumericOnly(numericOnly);
  mTextField->SetPassword(false);
  mTextField->SetKeyCallback([this](const TKeyboardKey& key, int released, int repeat) {
    return HandleFieldKey(key, released, repeat);
  });
  mTextField->SetPosition(8, promptView->Height() + 10);
  mTextField->SetSize(contentWidth - 16, 18);
  background->InsertChild(mTextField.Get(), background->ChildCount());

  TPtr<THorizontalAligner> row = new THorizontalAligner(5);
  row->SetMargins(8, 8, 8, 8);
  row->AddTextButton(
      {0, 0}, {80, 22}, TString(u"OK"), [this] { Accept(); }, nullptr);
  row->AddTextButton(
      {0, 0}, {80, 22}, TString(u"Cancel"), [this] { DestroyNativeWindow(); }, nullptr);
  row->SetPosition(0, contentHeight - 38);
  row->SetSize(contentWidth, 38);
  background->InsertChild(row.Get(), background->ChildCount());

  ShowCentered(size, false);
  mTextField->BeginEditing();
}

// Null until the constructor has created the field, which happens after the frame is laid out.
TFocusRootView* TGetStringDialog::InitialFocusView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField.Get();
}

// Sets the flag as well as the result, because an accepted empty text would otherwise look like a
// cancel.
void TGetStringDialog::Accept() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mResult = mValue.Value();
  mAccepted = true;
  RequestClose();
}

// Handles plain Return and Escape presses arriving through the field's key callback; for anything
// else false reports the key as not handled. Escape closes without touching the result or the
// flag.
bool TGetStringDialog::HandleFieldKey(const TKeyboardKey& key, int released, int repeat) {
  if (key.Modifiers() != 0 || released != 0) {
    return false;
  }
  const TPtr<TWindow> keep = this;
  if (key.KeyCode() == key_code::kReturn) {
    // Editing ends before the value is read, so the result is taken after the field has finished
    // with it.
    mTextField->EndEditing();
    mResult = mValue.Value();
    mAccepted = true;
    RequestClose();
    return true;
  }
  if (key.KeyCode() == key_code::kEscape) {
    mTextField->EndEditing();
    RequestClose();
    return true;
  }
  return false;
}

// ---- running them

TString ShowMessageDialog(int kind, const TString& text, const TString& title,
                          const std::vector<TString>& buttonTitles, const TString& iconPath) {
  // This reference keeps the dialog object alive after its native window is gone, so the result
  // can still be read.
  TPtr<TMessageDialog> dialog = new TMessageDialog(kind, text, title, buttonTitles, iconPath);
  dialog->RunModal();
  return dialog->Result();
}

TString GetStringFromUser(TWindow* parent, const TString& prompt, const TString& title,
                          const TString& defaultText, bool numericOnly) {
  TPtr<TGetStringDialog> dialog = new TGetStringDialog(parent, prompt, title, defaultText, numericOnly);
  dialog->RunModal();
  return dialog->Result();
}

namespace {

// A plain global without a lock; null means that AskForText shows the dialog.
TTextQuestionAnswerer gTextQuestionAnswerer = nullptr;

}  // namespace

TString AskForText(const TString& title, const TString& defaultText) {
  TString answer;
  // Drops whatever an answerer wrote into the text if it reports a cancel.
  return AskForText(title, defaultText, answer) ? answer : TString();
}

bool AskForText(const TString& title, const TString& defaultText, TString& answer) {
  if (gTextQuestionAnswerer) {
    return gTextQuestionAnswerer(title, defaultText, answer);
  }
  TPtr<TGetStringDialog> dialog = new TGetStringDialog(DefaultParentWindow(), TString(), title, defaultText, false);
  dialog->RunModal();
  // Tests the flag rather than the text, and leaves the caller's string untouched on a cancel.
  if (!dialog->WasAccepted()) {
    return false;
  }
  answer = dialog->Result();
  return true;
}

void SetTextQuestionAnswerer(TTextQuestionAnswerer answerer) { gTextQuestionAnswerer = answerer; }

// ---- the instance's message box

bool CanShowToolkitMessageDialog() {
  // The thread role is tested first, so on another thread the GUI singletons are not consulted at
  // all.
  return CurrentThreadRole() == kThreadRoleGui && TBaseViewsPrefs::Instance() && TSkin::Current() &&
         InstalledNativeWindowSystem() != nullptr;
}

namespace {

// What the base layer does without a handler: the log, standard error and the last button, the
// safe one (Cancel, No), since no user consented to anything. Error and warning boxes were
// logged by their callers already.
void MessageDialogAnswerWithoutDialog(TString& result, int kind, const TString& text, const TString& caption,
                                      const std::vector<TString>& buttons) {
  if (kind == 0) {
    LogMessageLines(TString(u"Message Box"), text);
  }
  // Caption "Save" and text "Disk full" print as "Save: Disk full"; without a caption the text
  // stands alone.
  const std::string line = caption.IsEmpty() ? text.ToStdString(TString::kEncodingSystem)
                                             : caption.ToStdString(TString::kEncodingSystem) + ": " +
                                                   text.ToStdString(TString::kEncodingSystem);
  std::fprintf(stderr, "%s\n", line.c_str());
  // With {"Yes", "No"} this answers "No"; the empty list is handled apart because back() needs an
  // element.
  result = buttons.empty() ? TString(u"Cancel") : buttons.back();
}

void ToolkitMessageBox(TString& result, int kind, const TString& text, const TString& caption,
                       const std::vector<TString>& buttons, const TString& icon) {
  if (!CanShowToolkitMessageDialog()) {
    MessageDialogAnswerWithoutDialog(result, kind, text, caption, buttons);
    return;
  }
  // Inside a host the box would run its loop within the host's call, which then waits on the
  // user: a box that asks nothing (its one button is the answer) is shown without a loop.
  if (RunsAsPlugin() && buttons.size() == 1) {
    ShowDialogWithoutModalLoop(new TMessageDialog(kind, text, caption, buttons, icon),
                               [](TDialog&) -> TDialog::TAction { return {}; });
    // The answer is given while the box is still open; the empty action above means that nothing
    // waits for it to close.
    result = buttons.front();
    return;
  }
  result = ShowMessageDialog(kind, text, caption, buttons, icon);
}

}  // namespace

void InstallToolkitMessageBoxHandler() {
  SetMessageBoxHandler(&ToolkitMessageBox);
  // The synchronous and asynchronous handlers are installed together, as ShowMessageDialogAsync
  // shows a box only while ToolkitMessageBox is the handler in place.
  SetMessageBoxAsyncHandler([](int kind, const TString& text, const TString& caption,
                               const std::vector<TString>& buttons, std::function<void(const TString&)> done) {
    return ShowMessageDialogAsync(kind, text, caption, buttons, std::move(done));
  });
}

bool ShowMessageDialogAsync(int kind, const TString& text, const TString& title,
                            const std::vector<TString>& buttonTitles, std::function<void(const TString&)> done) {
  const TSystemGlobals* globals = TSystemGlobals::Instance();
  // All refusals must come before the dialog is constructed, since its constructor already shows
  // the window. On false, `done` is not called.
  if (!globals || AreMessageBoxesSuppressed() || !CanShowToolkitMessageDialog()) {
    return false;
  }
  using TToolkitBox = void (*)(TString&, int, const TString&, const TString&, const std::vector<TString>&,
                               const TString&);
  // std::function::target gives null unless the stored callable has exactly this pointer type; the
  // comparison then checks that it is this very function. With another handler installed, the
  // caller is sent back to the message boxes and so to that handler.
  const TToolkitBox* handler = globals->mMessageBoxHandler.target<TToolkitBox>();
  if (!handler || *handler != &ToolkitMessageBox) {
    return false;
  }
  const TPtr<TMessageDialog> dialog = new TMessageDialog(kind, text, title, buttonTitles, TString());
  ShowDialogWithoutModalLoop(dialog, [done = std::move(done)](TDialog& closed) -> TDialog::TAction {
    // The result is copied while the dialog still exists, because the returned action runs after
    // its release.
    const TString result = static_cast<TMessageDialog&>(closed).Result();
    return [done, result] { done(result); };
  });
  return true;
}
