#include "shell/editor/LumboKeyboardHandler.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/keyboard/PianoKeys.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/colour/ColorPicker.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/files/FileHandler.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/sample_editor/SampleRecordDialog.h"
#include "views/sample_editor/SampleWaveView.h"

#include <iterator>

namespace {

bool IsPlainKey(const TKeyboardKey& key, int32_t code) { return key.KeyCode() == code && key.Modifiers() == 0; }

// Escape while a sample is read: the press only claims the key, the release stops the read.
bool KeyboardHandlerCancelsSampleRead(const TKeyboardKey& key, int released) {
  TFileHandler* files = TFileHandler::Instance();
  if (!IsPlainKey(key, key_code::kEscape) || !files ||
      !(files->IsPrehearingSample() || files->IsLoadingSample())) {
    return false;
  }
  if (released) {
    if (files->IsPrehearingSample()) {
      files->AbortSamplePrehearing();
    } else {
      files->AbortSampleLoading();
    }
  }
  return true;
}

// Delete or Back while a mapping frame is selected: the key is taken on the press, and the
// selected target's MIDI mapping goes on the release, as one step of the document's undo.
bool KeyboardHandlerRemovesMappings(const TKeyboardKey& key, int released) {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  const bool deleteKey =
      IsPlainKey(key, TKeyboardKey::DeleteKeyCode()) || IsPlainKey(key, TKeyboardKey::BackspaceKeyCode());
  if (!deleteKey || !prefs || prefs->mMappingFrameMode.Value() == TBaseViewsPrefs::kMappingModeNone ||
      !GetSelectedMappingFrame()) {
    return false;
  }
  if (!released) {
    return true;
  }
  return HandleMappingFrameKey(key);
}

// While the recorder is open only Return and Escape are its keys; others still play notes.
bool KeyboardHandlerDrivesRecorder(const TKeyboardKey& key, int released, bool& handled) {
  TSampleRecordDialog* recorder = TSampleRecordDialog::Instance();
  if (!recorder || !recorder->IsRecorderOpen()) {
    return false;
  }
  const TPtr<TSampleRecordDialog> keep = recorder;
  if (IsPlainKey(key, key_code::kEscape)) {
    handled = true;
    if (released) {
      recorder->HandleEscape();
    }
  } else if (IsPlainKey(key, key_code::kReturn)) {
    handled = true;
    if (!released) {
      recorder->ToggleRecording();
    }
  }
  return true;
}

bool KeyboardHandlerClosesColorPicker(const TKeyboardKey& key, int released) {
  TColorPickerWindow* picker = TColorPickerWindow::Instance();
  if (!picker || !picker->IsOpen() || !IsPlainKey(key, key_code::kEscape)) {
    return false;
  }
  if (released) {
    const TPtr<TColorPickerWindow> keep = picker;
    picker->DestroyNativeWindow();
  }
  return true;
}

}  // namespace

TLumboKeyboardHandler::TLumboKeyboardHandler(TAudioPluginShell::TGui* gui) : mpGui(gui) {}

std::vector<TKeyboardKey> TLumboKeyboardHandler::HeldNoteKeys() const {
  return std::vector<TKeyboardKey>(mHeldNoteKeys.begin(), mHeldNoteKeys.end());
}

bool TLumboKeyboardHandler::OnKey(const TKeyboardKey& key, int released, bool repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TAudioPluginShell::TGui> gui = mpGui.Get();
  if (!gui || !gui->IsFullEditorShown()) {
    return false;
  }
  const TPtr<TLumboKeyboardHandler> keep = this;
  bool handled = HandleSpecialKey(key, released, repeat);
  // The phrase editor reads the keyboard as it is now: digits and letters write values, and
  // Shift with the navigation keys selects after the key's own action moved the cursor.
  const TPtr<TInstrumentPhraseEditorView> phrase = FocusedPhraseEditor();
  const TKeyboardKey current(key.KeyCode(), CurrentModifierState(), key.Character());
  if (!handled && phrase) {
    handled = phrase->HandleValueKey(current, released != 0);
  }
  if (!handled) {
    handled = HandleNoteKey(key, released, repeat) || InvokeKeyBindings(key, released, repeat);
  }
  if (phrase && phrase == FocusedPhraseEditor()) {
    handled = phrase->HandleSelectionKey(current) || handled;
  }
  if (released && !repeat) {
    // A key held while its modifiers changed ends its note too.
    ReleaseHeldKey(key);
  }
  return handled;
}

bool TLumboKeyboardHandler::HandleSpecialKey(const TKeyboardKey& key, int released, bool repeat) {
  TAudioPluginShell::TGui* gui = mpGui.Get();
  TWindow* window = gui->Window();
  const TPtr<TFocusRootView> focus = gui->FocusView();
  if (focus && focus.Get() != gui && window && window->KeyBindings() &&
      !window->KeyBindings()->FindCategoryByScope(focus->FocusTypeId())) {
    const TKeyboardKey copy(key.KeyCode(), key.Modifiers(), key.Character());
    if (focus->HandleRawKey(copy, released, repeat ? 1 : 0)) {
      return true;
    }
  }
  if (KeyboardHandlerCancelsSampleRead(key, released) || KeyboardHandlerRemovesMappings(key, released)) {
    return true;
  }
  bool handled = false;
  if (KeyboardHandlerDrivesRecorder(key, released, handled)) {
    return handled;
  }
  return KeyboardHandlerClosesColorPicker(key, released);
}

uint32_t TLumboKeyboardHandler::NoteOnOptions() const {
  const TAudioPluginShell::TGui* gui = mpGui.Get();
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (FocusedPhraseEditor()) {
    return kPhraseEditorNoteOnOptions;
  }
  const bool waveViewFocused = gui && dynamic_cast<const TSampleWaveView*>(gui->FocusView()) != nullptr;
  if (waveViewFocused && prefs && prefs->mSampleEditorPrehearSampleSelections.Value()) {
    return kWaveViewNoteOnOptions;
  }
  return kNoteOnOptions;
}

TInstrumentPhraseEditorView* TLumboKeyboardHandler::FocusedPhraseEditor() const {
  const TAudioPluginShell::TGui* gui = mpGui.Get();
  return gui ? dynamic_cast<TInstrumentPhraseEditorView*>(gui->FocusView()) : nullptr;
}

int TLumboKeyboardHandler::TypedNoteSample() {
  // The phrase editor writes the selected sample with a typed note where its instrument column
  // shows, and the note plays what it writes; elsewhere the keyzones choose (-1).
  const TInstrumentPhraseEditorView* view = TInstrumentPhraseEditorView::Instance();
  const TLumboEditorFrameView* frame = TLumboEditorFrameView::Instance();
  const TKorvaneInstrument* instrument = frame && frame->Song() ? frame->Song()->SelectedInstrument() : nullptr;
  if (!view || !view->IsVisibleInTree() || !instrument) {
    return -1;
  }
  const TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
  const TInstrumentPhrase* phrase = phrases.GetSelectedPhrase();
  if (phrases.mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackOff || !phrase ||
      !phrase->InstrumentColumnIsVisible()) {
    return -1;
  }
  return instrument->SampleGenerator().GetSelectedSampleIndex();
}

bool TLumboKeyboardHandler::HandleNoteKey(const TKeyboardKey& key, int released, bool repeat) {
  // A note typed into a playing phrase is written there and not played again.
  TInstrumentPhraseEditorView* phrase = TInstrumentPhraseEditorView::Instance();
  if (phrase && phrase->IsVisibleInTree()) {
    const TPtr<TInstrumentPhraseEditorView> keep = phrase;
    if (phrase->HandleNoteKey(TKeyboardKey(key.KeyCode(), CurrentModifierState(), key.Character()), released != 0)) {
      return true;
    }
  }
  const int32_t offset = KeyToPianoNote(key);
  if (offset < 0 || repeat) {
    return false;
  }
  if (released) {
    ReleaseHeldKey(key);
    return true;
  }
  const TKeyboardKey held(key.KeyCode(), key.Modifiers());
  if (!mHeldNoteKeys.insert(held).second) {
    return true;
  }
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const int velocity =
      prefs && prefs->mComputerKeyboardVelocityEnabled.Value() ? prefs->mComputerKeyboardVelocity.Value() : -1;
  if (TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance()) {
    input->PostNoteOn(-1, -1, TypedNoteSample(), kBaseNote + offset, velocity, NoteOnOptions(),
                      TNoteOnOffInputHandler::kSourceEditor, 0);
  }
  return true;
}

bool TLumboKeyboardHandler::InvokeKeyBindings(const TKeyboardKey& key, int released, bool repeat) {
  TAudioPluginShell::TGui* gui = mpGui.Get();
  TWindow* window = gui->Window();
  TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  if (!bindings) {
    return false;
  }
  const TPtr<TAudioPluginShell::TGui> keep = gui;
  const uint32_t kind = released ? 1 : 0;
  if (bindings->InvokeBindings(gui->FocusTypeId(), key, kind, repeat)) {
    return true;
  }
  const TPtr<TFocusRootView> focus = gui->FocusView();
  return focus && focus.Get() != gui && bindings->InvokeBindings(focus->FocusTypeId(), key, kind, repeat);
}

void TLumboKeyboardHandler::ReleaseHeldKey(const TKeyboardKey& key) {
  // Only plain keys are ever held, so the release finds its key whatever modifiers went down
  // meanwhile (Shift pressed before Z went up must not leave the note sounding).
  const auto held = mHeldNoteKeys.find(TKeyboardKey(key.KeyCode(), 0));
  if (held == mHeldNoteKeys.end()) {
    return;
  }
  const int32_t offset = KeyToPianoNote(*held);
  mHeldNoteKeys.erase(held);
  TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance();
  if (input && offset >= 0) {
    input->PostNoteOff(-1, -1, kBaseNote + offset, kNoteOffOptions, TNoteOnOffInputHandler::kSourceEditor, 0);
  }
}

void TLumboKeyboardHandler::ReleaseAllNoteKeys() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  while (!mHeldNoteKeys.empty()) {
    ReleaseHeldKey(*std::prev(mHeldNoteKeys.end()));
  }
}
