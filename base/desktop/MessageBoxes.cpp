#include "base/desktop/MessageBoxes.h"

#include "base/core/LogEntry.h"
#include "base/system/OperatingSystem.h"

#include <cstdio>

namespace {

enum EBoxKind : int { kBoxInformation = 0, kBoxWarning = 1, kBoxError = 2 };

std::vector<TString> ButtonTexts(std::initializer_list<const char16_t*> texts) {
  std::vector<TString> buttons;
  for (const char16_t* text : texts) {
    buttons.push_back(TString(text));
  }
  return buttons;
}

void PrintToStandardError(const TString& caption, const TString& text) {
  const std::string line = caption.IsEmpty() ? text.ToStdString(TString::kEncodingSystem)
                                             : caption.ToStdString(TString::kEncodingSystem) + ": " +
                                                   text.ToStdString(TString::kEncodingSystem);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Shows one box and sets the text of the pressed button; false (nothing shown) while boxes
// are suppressed. Without a handler (or without an instance) the last button, the one that
// lets nothing happen, answers.
bool ShowBox(TString& pressed, int kind, const TString& text, const TString& caption,
             const std::vector<TString>& buttons, const TString& icon, const char16_t* logCategory) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (globals && globals->mBoxSuppressionCount.load() > 0) {
    return false;
  }
  pressed.Clear();
  if (globals && globals->mMessageBoxHandler) {
    // A copy: the handler runs modally and the application may clear it meanwhile.
    const TMessageBoxHandler handler = globals->mMessageBoxHandler;
    handler(pressed, kind, text, caption, buttons, icon);
  } else {
    pressed = buttons.back();
    if (logCategory) {
      LogMessageLines(TString(logCategory), text);
    }
    PrintToStandardError(caption, text);
    if (buttons.size() > 1) {
      const TString answer = TString(u"Answered '") + pressed + u"' without a message box handler";
      if (logCategory) {
        WriteLogEntry(TString(logCategory), answer);
      }
      PrintToStandardError(caption, answer);
    }
  }
  PumpPendingMessages();
  return true;
}

}  // namespace

void LogMessageLines(const TString& category, const TString& text) {
  for (const TString& line : text.SplitLines()) {
    if (!line.IsEmpty()) {
      WriteLogEntry(category, line);
    }
  }
}

void ShowErrorMessage(const TString& text, const TString& caption, const TString& icon) {
  LogMessageLines(TString(u"Error Message"), text);
  TString pressed;
  ShowBox(pressed, kBoxError, text, caption, ButtonTexts({u"Ok"}), icon, nullptr);
}

void ShowWarningMessage(const TString& text, const TString& caption, const TString& icon) {
  LogMessageLines(TString(u"Warning Message"), text);
  TString pressed;
  ShowBox(pressed, kBoxWarning, text, caption, ButtonTexts({u"Ok"}), icon, nullptr);
}

void ShowInfoMessage(const TString& text, const TString& caption, const TString& icon) {
  TString pressed;
  ShowBox(pressed, kBoxInformation, text, caption, ButtonTexts({u"Ok"}), icon, u"Info Message");
}

void ShowErrorMessage(const TString& text, const TString& caption) {
  ShowErrorMessage(text, caption, TString());
}
void ShowWarningMessage(const TString& text, const TString& caption) {
  ShowWarningMessage(text, caption, TString());
}
void ShowInfoMessage(const TString& text, const TString& caption) {
  ShowInfoMessage(text, caption, TString());
}

int AskOkCancel(const TString& text, const TString& caption, const TString& icon) {
  TString pressed;
  if (!ShowBox(pressed, kBoxInformation, text, caption, ButtonTexts({u"Ok", u"Cancel"}), icon,
               u"Question Message")) {
    return -1;
  }
  return pressed == u"Ok" ? 1 : -1;
}

int AskYesNo(const TString& text, const TString& caption, const TString& icon) {
  TString pressed;
  if (!ShowBox(pressed, kBoxInformation, text, caption, ButtonTexts({u"Yes", u"No"}), icon,
               u"Question Message")) {
    return -1;
  }
  return pressed == u"Yes" ? 1 : 0;
}

int AskYesNoCancel(const TString& text, const TString& caption, const TString& icon) {
  TString pressed;
  if (!ShowBox(pressed, kBoxInformation, text, caption, ButtonTexts({u"Yes", u"No", u"Cancel"}), icon,
               u"Question Message")) {
    return -1;
  }
  if (pressed == u"Yes") {
    return 1;
  }
  return pressed == u"No" ? 0 : -1;
}

int AskOkCancel(const TString& text, const TString& caption) { return AskOkCancel(text, caption, TString()); }
int AskYesNo(const TString& text, const TString& caption) { return AskYesNo(text, caption, TString()); }
int AskYesNoCancel(const TString& text, const TString& caption) {
  return AskYesNoCancel(text, caption, TString());
}

void AskYesNoAsync(const TString& text, const TString& caption, std::function<void(int answer)> done) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (globals && globals->mBoxSuppressionCount.load() <= 0 && globals->mMessageBoxAsyncHandler) {
    // A copy, as for the modal handler.
    const TMessageBoxAsyncHandler handler = globals->mMessageBoxAsyncHandler;
    const bool shown = handler(kBoxInformation, text, caption, ButtonTexts({u"Yes", u"No"}),
                               [done](const TString& pressed) {
                                 done(pressed == u"Yes" ? 1 : pressed == u"No" ? 0 : -1);
                               });
    if (shown) {
      return;
    }
  }
  done(AskYesNo(text, caption));
}

void SetMessageBoxHandler(TMessageBoxHandler handler) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mMessageBoxHandler = std::move(handler);
    globals->mMessageBoxAsyncHandler = nullptr;
  }
}

void SetMessageBoxAsyncHandler(TMessageBoxAsyncHandler handler) {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    globals->mMessageBoxAsyncHandler = std::move(handler);
  }
}

namespace {

using TSuppressionCount = std::atomic<int32_t> TSystemGlobals::*;

void ChangeCount(TSystemGlobals* globals, TSuppressionCount count, int32_t change) {
  if (globals) {
    (globals->*count).fetch_add(change);
  }
}

bool IsCounting(TSuppressionCount count) {
  const TSystemGlobals* globals = TSystemGlobals::Instance();
  return globals && (globals->*count).load() > 0;
}

}  // namespace

void BeginMessageBoxSuppression() {
  ChangeCount(TSystemGlobals::Instance(), &TSystemGlobals::mBoxSuppressionCount, 1);
}
void EndMessageBoxSuppression() {
  ChangeCount(TSystemGlobals::Instance(), &TSystemGlobals::mBoxSuppressionCount, -1);
}
void BeginInfoSuppression() {
  ChangeCount(TSystemGlobals::Instance(), &TSystemGlobals::mInfoSuppressionCount, 1);
}
void EndInfoSuppression() {
  ChangeCount(TSystemGlobals::Instance(), &TSystemGlobals::mInfoSuppressionCount, -1);
}
bool AreMessageBoxesSuppressed() { return IsCounting(&TSystemGlobals::mBoxSuppressionCount); }
bool IsInfoSuppressed() { return IsCounting(&TSystemGlobals::mInfoSuppressionCount); }

TScopedMessageBoxSuppression::TScopedMessageBoxSuppression() : mGlobals(TSystemGlobals::Instance()) {
  ChangeCount(mGlobals, &TSystemGlobals::mBoxSuppressionCount, 1);
}
TScopedMessageBoxSuppression::~TScopedMessageBoxSuppression() {
  ChangeCount(mGlobals, &TSystemGlobals::mBoxSuppressionCount, -1);
}
TScopedInfoSuppression::TScopedInfoSuppression() : mGlobals(TSystemGlobals::Instance()) {
  ChangeCount(mGlobals, &TSystemGlobals::mInfoSuppressionCount, 1);
}
TScopedInfoSuppression::~TScopedInfoSuppression() {
  ChangeCount(mGlobals, &TSystemGlobals::mInfoSuppressionCount, -1);
}
