#pragma once

// The two ready-made dialogs, and the instance's message box:
//
//   TMessageDialog / ShowMessageDialog   a message with an icon and a row of buttons; answers
//                                        the title of the button chosen, "Cancel" when closed
//                                        otherwise
//   TGetStringDialog / GetStringFromUser a prompt and one line of text; answers the text when
//                                        accepted, "" when cancelled
//
//   const TString answer = ShowMessageDialog(0, TString(u"Replace the file?"), TString(u"Save"),
//                                            {TString(u"Ok"), TString(u"Cancel")}, TString());
//
// Keys of the message dialog: a button's initial (any case) presses the first button with it;
// with one button Escape, Return and Space press it; with two Escape presses the second and
// Return or Space the first; otherwise Escape closes ("Cancel"). Control+C copies the selected
// text, Control+A selects it all.
//
// InstallToolkitMessageBoxHandler makes the message dialog the current instance's message box,
// and the dialog shown without a modal loop the box of AskYesNoAsync (MessageBoxes.h).
// It shows a dialog only on the GUI thread of an instance whose toolkit started and that has a
// display; anywhere else it logs the text and answers the last button (the safe one), so that
// no modal loop blocks a host without a display. GUI thread only, but for that handler.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/windows/Dialog.h"

#include <functional>
#include <vector>

class TMultilineTextView;
class TTextField;

class TMessageDialog : public TDialog {
public:
  // Kind 0 a message or question, 1 a warning, 2 an error. An empty icon path takes the
  // standard icon of the kind; a path without skin file gives no icon.
  TMessageDialog(int kind, const TString& text, const TString& title,
                 const std::vector<TString>& buttonTitles, const TString& iconPath);

  const TString& Result() const { return mResult; }
  const std::vector<TString>& ButtonTitles() const { return mButtonTitles; }
  TMultilineTextView* TextView() const { return mTextView.Get(); }
  // The message dialog's key handler.
  bool HandleMessageKey(const TKeyboardKey& key, int released, int repeat);

private:
  void Choose(const TString& title);

  TString mResult;
  std::vector<TString> mButtonTitles;
  TPtr<TMultilineTextView> mTextView;
};

class TGetStringDialog : public TDialog {
public:
  TGetStringDialog(TWindow* parent, const TString& prompt, const TString& title, const TString& defaultText,
                   bool numericOnly);

  TFocusRootView* InitialFocusView() override;

  const TString& Result() const { return mResult; }
  // The text was accepted (Return or OK), also when it is empty; false after a cancel.
  bool WasAccepted() const { return mAccepted; }
  TTextField* TextField() const { return mTextField.Get(); }
  TObservableBaseType<TString>& Value() { return mValue; }
  // The value's text becomes the result; the dialog closes.
  void Accept();

private:
  bool HandleFieldKey(const TKeyboardKey& key, int released, int repeat);

  TPtr<TTextField> mTextField;
  TObservableBaseType<TString> mValue;
  TString mResult;
  bool mAccepted = false;
};

// Builds, runs and releases a message dialog; the title of the button chosen, or "Cancel".
TString ShowMessageDialog(int kind, const TString& text, const TString& title,
                          const std::vector<TString>& buttonTitles, const TString& iconPath);
// The same without a modal loop where the toolkit's dialog is the message box in place and
// may show (not suppressed, a display): shows the dialog and returns true; `done` gets the
// title of the button chosen, or "Cancel", on the GUI thread once it closed. Otherwise false,
// and nothing is shown: the caller asks through the message boxes.
bool ShowMessageDialogAsync(int kind, const TString& text, const TString& title,
                            const std::vector<TString>& buttonTitles, std::function<void(const TString&)> done);
// Builds, runs and releases a text-input dialog; the accepted text, or "".
TString GetStringFromUser(TWindow* parent, const TString& prompt, const TString& title,
                          const TString& defaultText, bool numericOnly);
// GetStringFromUser over DefaultParentWindow, without a prompt message.
TString AskForText(const TString& title, const TString& defaultText);
// The same, telling a cancel from an empty text: true with the accepted text (which may be
// empty) in the answer, false when cancelled (the answer is left alone).
bool AskForText(const TString& title, const TString& defaultText, TString& answer);
// What answers the text questions of AskForText in place of the dialog (tests, scripted
// runs); null restores the dialog. It answers as AskForText does.
using TTextQuestionAnswerer = bool (*)(const TString& title, const TString& defaultText, TString& answer);
void SetTextQuestionAnswerer(TTextQuestionAnswerer answerer);

// Whether a message box asked for now may show a dialog (Class comment).
bool CanShowToolkitMessageDialog();
void InstallToolkitMessageBoxHandler();
