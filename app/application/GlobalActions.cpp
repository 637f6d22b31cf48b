// The global actions: plain functions bound by RegisterGlobalActions.

#include "app/application/GlobalActions.h"

#include "app/application/Application.h"
#include "app/clipboard/Clipboards.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/Window.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"

#include <initializer_list>

namespace {

constexpr uint32_t kKeyPressed = 0;

constexpr int32_t kShift = TKeyboardKey::kShiftModifier;
constexpr int32_t kControl = TKeyboardKey::kControlModifier;
constexpr int32_t kAlt = TKeyboardKey::kAltModifier;

const TKeyboardKey kNoKey;

// Runs the step on the application when the event is a press and an application exists.
template <class TStep>
void OnPress(uint32_t kind, TStep step) {
  if (kind != kKeyPressed) {
    return;
  }
  if (TApplication* application = GetApplication()) {
    step(*application);
  }
}

void QuitAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) { application.RequestQuit(true); });
}
void PreferencesAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) { application.ShowPreferences(); });
}
void MinimizeAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) {
    if (TWindow* window = application.MainWindow()) {
      window->Minimize();
    }
  });
}
void FocusPreviousWindowAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) { application.FocusPreviousWindow(); });
}
void FocusNextWindowAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) { application.FocusNextWindow(); });
}
void ToggleFullScreenAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) {
    if (application.CanToggleFullScreen()) {
      application.ToggleFullScreen();
    }
  });
}
// The document actions: one step of the application on the press.
template <auto kStep>
void DocumentAction(uint32_t kind, bool) {
  OnPress(kind, [](TApplication& application) { (application.*kStep)(); });
}

// One undo (redo) step of the application's document, or the information that there is none.
void UndoOrRedo(uint32_t kind, bool redo) {
  if (kind != kKeyPressed) {
    return;
  }
  TApplication* application = GetApplication();
  TDocumentRoot* document = application ? application->Document() : nullptr;
  if (!document || !(redo ? document->CanRedo() : document->CanUndo())) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(redo ? u"Nothing to redo." : u"Nothing to undo.")), 0);
    return;
  }
  // A restore that fails aborts the step; the key press must not carry it into the event loop.
  try {
    if (redo) {
      document->Redo();
    } else {
      document->Undo();
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
}
void UndoAction(uint32_t kind, bool) { UndoOrRedo(kind, false); }
void RedoAction(uint32_t kind, bool) { UndoOrRedo(kind, true); }

void SelectClipboardSlot(uint32_t kind, int slot) {
  if (kind != kKeyPressed) {
    return;
  }
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (globals && globals->TextClipboard() && globals->SelectedSlot() != slot) {
    globals->TextClipboard()->SelectSlot(slot);
  }
}
void SelectClipboard1Action(uint32_t kind, bool) { SelectClipboardSlot(kind, 0); }
void SelectClipboard2Action(uint32_t kind, bool) { SelectClipboardSlot(kind, 1); }
void SelectClipboard3Action(uint32_t kind, bool) { SelectClipboardSlot(kind, 2); }
void SelectClipboard4Action(uint32_t kind, bool) { SelectClipboardSlot(kind, 3); }

struct TGlobalActionRow {
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  TKeyboardKey mKey;
  bool mRepeats;
};

void AddRows(TKeyboardBindings& bindings, const TString& topic, const TString& kindName,
             std::initializer_list<TGlobalActionRow> rows) {
  const TString category(u"Global");
  for (const TGlobalActionRow& row : rows) {
    TString name(row.mName);
    name.ReplaceAll(TString(u"%kind%"), kindName);
    bindings.AddBinding(category, topic, name, TKeyBindingAction(row.mAction), row.mKey, row.mRepeats);
  }
}

TKeyboardKey ControlWithKeyTyping(char16_t character) {
  return TKeyboardKey(KeyCodeForCharacter(character), kControl);
}

}  // namespace

void RegisterGlobalActions(TKeyboardBindings& bindings, uint32_t groupMask) {
  using namespace key_code;
  if (groupMask & kGlobalActionsApplication) {
    const TString minimize = TString(u"Minimize ") + TString(kProductName, TString::kEncodingUtf8);
    AddRows(bindings, TString(u"Application"), TString(),
            {
                {u"Quit", &QuitAction, kNoKey, false},
                {u"Preferences...", &PreferencesAction, TKeyboardKey(kComma, kControl), false},
                {minimize.Chars(), &MinimizeAction, kNoKey, false},
                {u"Focus Previous Window", &FocusPreviousWindowAction, TKeyboardKey(kPeakedBracket, kShift | kControl),
                 false},
                {u"Focus Next Window", &FocusNextWindowAction, TKeyboardKey(kPeakedBracket, kControl), false},
                {u"Toggle Fullscreen/Windowed Mode", &ToggleFullScreenAction, TKeyboardKey(kReturn, kAlt), false},
            });
  }
  if (groupMask & kGlobalActionsFile) {
    const TApplication* application = GetApplication();
    const TString kindName = application ? application->DocumentKindName() : TString(u"Document");
    AddRows(bindings, TString(u"File"), kindName,
            {
                {u"New %kind%", &DocumentAction<&TApplication::PostNewDocument>, TKeyboardKey(Letter('N'), kControl),
                 false},
                {u"New %kind% (no template)", &DocumentAction<&TApplication::PostNewEmptyDocument>,
                 TKeyboardKey(Letter('N'), kShift | kControl), false},
                {u"Open %kind%...", &DocumentAction<&TApplication::PostOpenDocumentDialog>,
                 TKeyboardKey(Letter('O'), kControl), false},
                {u"Save %kind%...", &DocumentAction<&TApplication::SaveDocument>, TKeyboardKey(Letter('S'), kControl),
                 false},
                {u"Save %kind% As...", &DocumentAction<&TApplication::SaveDocumentAsWithDialog>,
                 TKeyboardKey(Letter('S'), kShift | kControl), false},
                {u"Save %kind% As Template...", &DocumentAction<&TApplication::SaveAsNewTemplate>, kNoKey, false},
            });
  }
  if (groupMask & kGlobalActionsDocument) {
    AddRows(bindings, TString(u"Document"), TString(),
            {
                {u"Undo", &UndoAction, ControlWithKeyTyping(u'Z'), true},
                {u"Redo", &RedoAction, ControlWithKeyTyping(u'Y'), true},
            });
  }
  if (groupMask & kGlobalActionsClipboard) {
    AddRows(bindings, TString(u"Clipboard"), TString(),
            {
                {u"Select Clipboard 1", &SelectClipboard1Action, TKeyboardKey(Digit(1), kAlt), false},
                {u"Select Clipboard 2", &SelectClipboard2Action, TKeyboardKey(Digit(2), kAlt), false},
                {u"Select Clipboard 3", &SelectClipboard3Action, TKeyboardKey(Digit(3), kAlt), false},
                {u"Select Clipboard 4", &SelectClipboard4Action, TKeyboardKey(Digit(4), kAlt), false},
            });
  }
}
