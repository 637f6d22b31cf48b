/*
 * Defines the actions behind the editor's global keys and registers them as one category of the
 * key bindings. The actions are plain functions without state of their own: at each press they
 * look up the current frame, song, preferences or phrase editor, and do nothing if what they need
 * is absent. The table in RegisterGlobalKeyBindings ties each function to a topic, a name, a
 * preset key and a repeat flag. Most variations are template arguments, because a function pointer
 * can carry no data.
 */
#include "shell/editor/LumboGlobalKeyBindings.h"

#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadCommunicator.h"
#include "gui/core/MainFrameView.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerEngine.h"
#include "shell/editor/DiskBrowserToggle.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/prefs/LumboPrefs.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FileListView.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The actions test the kind together with their first lookup: another kind gives a null pointer,
// which then leaves by the same exit as a missing object.
constexpr uint32_t kPressed = 0;

constexpr int32_t kShift = TKeyboardKey::kShiftModifier;
constexpr int32_t kControl = TKeyboardKey::kControlModifier;
constexpr int32_t kAlt = TKeyboardKey::kAltModifier;

// Inclusive upper limit of the octave steps; the lower one is 0. The rows that set an octave
// directly cover the same range, 0 to 8.
constexpr int kHighestOctave = 8;

TLumboEditorFrameView* GlobalKeysFrame() { return TLumboEditorFrameView::Instance(); }

TKorvaneSong* GlobalKeysSong() {
  TLumboEditorFrameView* frame = GlobalKeysFrame();
  return frame ? frame->Song() : nullptr;
}

TLumboPrefs* GlobalKeysPrefs() { return dynamic_cast<TLumboPrefs*>(GetApplicationPreferences()); }

// Null if any link of the chain is missing: the frame, its song or the selected instrument. The
// sample actions treat that as a count of zero.
TInstrumentSampleGenerator* GlobalKeysSamples() {
  TKorvaneSong* song = GlobalKeysSong();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

// ---- View

void TogglePhraseEditorAction(uint32_t kind, bool) {
  TLumboEditorFrameView* frame = kind == kPressed ? GlobalKeysFrame() : nullptr;
  // The visible state belongs to the selected instrument, not to the frame. Without a song or an
  // instrument there is no state to read, and the press asks the frame to show the editor.
  TKorvaneInstrument* instrument = frame && frame->Song() ? frame->Song()->SelectedInstrument() : nullptr;
  if (!frame) {
    return;
  }
  if (instrument && instrument->mPhraseEditorVisible.Value()) {
    frame->HidePhraseEditor();
  } else {
    frame->ShowPhraseEditor();
  }
}

// One action per page: each binding needs its own function, so that a menu entry finds its key.
template <void (TLumboEditorFrameView::*kShow)()>
void ShowPageAction(uint32_t kind, bool) {
  // The page is a member function given at compile time, so one template serves all page keys and
  // a new page needs only a row in the table.
  if (TLumboEditorFrameView* frame = kind == kPressed ? GlobalKeysFrame() : nullptr) {
    (frame->*kShow)();
  }
}

void ShowDiskBrowserAction(uint32_t kind, bool) {
  // The preference is set to true, not flipped, so pressing the key again keeps the browser open
  // and just moves the focus back to its file list.
  TLumboPrefs* prefs = kind == kPressed ? GlobalKeysPrefs() : nullptr;
  if (!prefs) {
    return;
  }
  // Shown first (the editor lays the browser out as the preference changes), then its file
  // list takes the keys.
  prefs->mDiskBrowserIsVisible = true;
  TDiskBrowserView* browser = TDiskBrowserView::Instance();
  if (TFileListView* files = browser ? browser->FileListView() : nullptr) {
    files->TakeFocus();
  }
}

// The main frame of the topmost open dialog, else of the application's main window.
TMainFrameView* GlobalKeysFocusFrame() {
  TApplication* application = GetApplication();
  TWindow* window = application ? application->MainWindow() : nullptr;
  if (!window) {
    return nullptr;
  }
  const std::deque<TPtr<TWindow>>& children = window->Children();
  // The search runs from the back of the child list, where the topmost window is, and skips
  // dialogs that are closed as well as children of other kinds.
  const auto dialog = std::find_if(children.rbegin(), children.rend(), [](const TPtr<TWindow>& child) {
    return child->Kind() == TWindow::kDialog && child->IsOpen();
  });
  // An open dialog takes the place of the main window even if it holds no main frame. The cast
  // then gives null and the focus keys do nothing, so they never move the focus in the window
  // behind it.
  const auto* holder = dynamic_cast<const TMainFrameHolder*>(dialog != children.rend() ? dialog->Get() : window);
  return holder ? holder->HeldMainFrameView() : nullptr;
}

void FocusNextViewAction(uint32_t kind, bool) {
  if (TMainFrameView* frame = kind == kPressed ? GlobalKeysFocusFrame() : nullptr) {
    frame->FocusNextView();
  }
}

void FocusPreviousViewAction(uint32_t kind, bool) {
  if (TMainFrameView* frame = kind == kPressed ? GlobalKeysFocusFrame() : nullptr) {
    frame->FocusPreviousView();
  }
}

// ---- Playback

// The phrase page's editor, whether or not it is shown; null without one.
TInstrumentPhraseEditorView* GlobalKeysPhraseEditor() { return TInstrumentPhraseEditorView::Instance(); }

// The phrase editor while it is shown: the note-offs write into it only then.
TInstrumentPhraseEditorView* ShownPhraseEditor() {
  // Checking the whole tree matters because the editor's instance can exist while a parent page is
  // hidden; a note-off must not change a phrase the user cannot see.
  TInstrumentPhraseEditorView* editor = GlobalKeysPhraseEditor();
  return editor && editor->IsVisibleInTree() ? editor : nullptr;
}

// With the song playing the song stops; with it stopped the phrase preview starts or stops.
void PlayStopAction(uint32_t kind, bool) {
  TKorvaneSong* song = kind == kPressed ? GlobalKeysSong() : nullptr;
  if (!song) {
    return;
  }
  // The preview uses the editor whether it is shown or not, unlike the note-offs. The song is
  // still required, even though the preview itself goes through the editor.
  if (!song->GlobalSongData().mPlaying.Value()) {
    if (TInstrumentPhraseEditorView* editor = GlobalKeysPhraseEditor()) {
      editor->PlayStopPhrase();
    }
    return;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // Stopping belongs to the audio role, so the press only posts the request and returns. The
    // function captures nothing and looks up the engine when it runs, since by then the engine may
    // be gone or may have stopped by itself. Without a communicator the press has no effect.
    communicator->PostFunction(kThreadRoleAudio, []() {
      if (TPlayerEngine* engine = TPlayerEngine::Instance(); engine && engine->IsPlaying()) {
        engine->StopPlaying();
      }
    });
  }
}

// Each note-off binding (and its second key) writes into the shown phrase editor; each needs a
// function of its own, so that a menu entry finds its key.
template <void (TInstrumentPhraseEditorView::*kWrite)(), int kVariant>
void PhraseNoteOffAction(uint32_t kind, bool) {
  if (TInstrumentPhraseEditorView* editor = kind == kPressed ? ShownPhraseEditor() : nullptr) {
    (editor->*kWrite)();
  }
}

// The number is not read by the template. It makes the instantiations for a key and its second key
// two separate functions, although both write the same thing.
constexpr auto NoteOffAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddNoteOff, 0>;
constexpr auto NoteOffSecondAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddNoteOff, 1>;
constexpr auto SmartNoteOffAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddSmartNoteOff, 0>;
constexpr auto SmartNoteOffSecondAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddSmartNoteOff, 1>;
constexpr auto NoteOffRowAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddNoteOffRow, 0>;
constexpr auto NoteOffRowSecondAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddNoteOffRow, 1>;
constexpr auto SmartNoteOffRowAction = &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddSmartNoteOffRow, 0>;
constexpr auto SmartNoteOffRowSecondAction =
    &PhraseNoteOffAction<&TInstrumentPhraseEditorView::AddSmartNoteOffRow, 1>;

// ---- Octave

template <int kStep>
void StepOctaveAction(uint32_t kind, bool) {
  TKorvaneSong* song = kind == kPressed ? GlobalKeysSong() : nullptr;
  if (!song) {
    return;
  }
  // This is a reference to the song's own observable value, so the assignment below changes the
  // song and not a copy.
  TObservableBaseType<int>& octave = song->GlobalSongData().GetOctave();
  const int next = octave.Value() + kStep;
  // A step past an end is dropped without a write. From octave 8 an increase gives 9 and from
  // octave 0 a decrease gives -1, and in both cases the value stays untouched.
  if (next >= 0 && next <= kHighestOctave) {
    octave = next;
  }
}

// The second binding of a step needs a function of its own (see ShowPageAction).
template <int kStep>
void StepOctaveSecondAction(uint32_t kind, bool repeat) {
  StepOctaveAction<kStep>(kind, repeat);
}

// The octave is written without a range check, so the limits rest on the template arguments used
// in the table.
template <int kOctave>
void SetOctaveAction(uint32_t kind, bool) {
  if (TKorvaneSong* song = kind == kPressed ? GlobalKeysSong() : nullptr) {
    song->GlobalSongData().GetOctave() = kOctave;
  }
}

// ---- Samples

template <int kStep>
void StepSampleAction(uint32_t kind, bool) {
  TInstrumentSampleGenerator* samples = kind == kPressed ? GlobalKeysSamples() : nullptr;
  const int count = samples ? samples->Samples().Count() : 0;
  // std::clamp needs its lower bound to be no higher than its upper one, and with no samples the
  // upper one would be -1. With five samples and index 4 selected, a step of +1 gives 5 and is
  // clamped to 4, so the ends hold and do not wrap around.
  if (count > 0) {
    samples->SelectSample(std::clamp(samples->GetSelectedSampleIndex() + kStep, 0, count - 1));
  }
}

template <int kStep>
void StepSampleSecondAction(uint32_t kind, bool repeat) {
  StepSampleAction<kStep>(kind, repeat);
}

// -1 selects the last sample.
template <int kIndex>
void SelectSampleAction(uint32_t kind, bool) {
  TInstrumentSampleGenerator* samples = kind == kPressed ? GlobalKeysSamples() : nullptr;
  const int count = samples ? samples->Samples().Count() : 0;
  // An index beyond the list is ignored, not clamped: with five samples, index 7 selects nothing,
  // while -1 passes and selects index 4. The separate test for zero is needed because an empty
  // list would pass 0 > -1 and select index -1.
  if (count > 0 && count > kIndex) {
    samples->SelectSample(kIndex < 0 ? count - 1 : kIndex);
  }
}

// One row of the table. The texts are pointers to string literals and become TString only when the
// row is registered.
struct TGlobalKeyRow {
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  TKeyboardKey mKey;
  // The actions make no use of their bool argument, so this flag is where the table chooses the
  // behaviour of a held key. It is set for the octave and sample steps and for the smart
  // note-offs.
  bool mRepeats;
};

TKeyboardKey Key(int32_t code, int32_t modifiers = 0) { return TKeyboardKey(code, modifiers); }

}  // namespace

// Adds the category first and then its bindings, all under the same category name. The category is
// tied to the type of the plug-in's editor view.
void RegisterGlobalKeyBindings(TKeyboardBindings& bindings) {
  using namespace key_code;
  const TString category(u"Global");
  bindings.AddCategory(category, typeid(TLumboPluginGui));
  // A default-constructed key, for actions that are listed under their name but come without a
  // preset key, such as the direct octave settings.
  const TKeyboardKey none;
  using TFrame = TLumboEditorFrameView;
  // Rows may share a key code as long as the modifiers differ: kCapital appears alone, with shift,
  // with control and with both, each for another note-off. A second key is a row of its own with
  // its own name. The sample rows count up from kNumpad1 and so rely on the nine number pad codes
  // being consecutive: kNumpad1 + 4 selects index 4, the fifth sample.
  const std::initializer_list<TGlobalKeyRow> rows = {
      {u"View", u"Toggle DiskBrowser", ToggleDiskBrowserKeyAction(), Key(Letter('B'), kAlt), false},
      {u"View", u"Toggle Phrase Editor", &TogglePhraseEditorAction, Key(Letter('P'), kAlt), false},
      {u"View", u"Show/Focus Phrase Editor", &ShowPageAction<&TFrame::ShowPhraseEditor>, Key(F(1)), false},
      {u"View", u"Show/Focus Sample Keyzones", &ShowPageAction<&TFrame::ShowKeyzoneEditor>, Key(F(2)), false},
      {u"View", u"Show/Focus Sample Editor", &ShowPageAction<&TFrame::ShowWaveformEditor>, Key(F(3)), false},
      {u"View", u"Show/Focus Sample Modulation", &ShowPageAction<&TFrame::ShowModulationEditor>, Key(F(4)),
       false},
      {u"View", u"Show/Focus Sample Effects", &ShowPageAction<&TFrame::ShowEffectsEditor>, Key(F(5)), false},
      {u"View", u"Show/Focus MIDI", &ShowPageAction<&TFrame::ShowMidiEditor>, Key(F(6)), false},
      {u"View", u"Show/Focus Navigator", &ShowPageAction<&TFrame::FocusNavigator>, Key(F(7)), false},
      {u"View", u"Show/Focus Disk Browser", &ShowDiskBrowserAction, Key(F(8)), false},
      {u"View", u"Focus Next View", &FocusNextViewAction, Key(kTab, kControl), false},
      {u"View", u"Focus Previous View", &FocusPreviousViewAction, Key(kTab, kShift | kControl), false},
      {u"Playback", u"Play/Stop", &PlayStopAction, Key(kSpace), false},
      {u"Playback", u"Note Off", NoteOffAction, Key(kCapital, kShift), false},
      {u"Playback", u"Note Off (2nd)", NoteOffSecondAction, Key(Letter('A'), kShift), false},
      {u"Playback", u"Smart Note Off", SmartNoteOffAction, Key(kCapital), true},
      {u"Playback", u"Smart Note Off (2nd)", SmartNoteOffSecondAction, Key(Letter('A')), true},
      {u"Playback", u"Note Off Row", NoteOffRowAction, Key(kCapital, kShift | kControl), false},
      {u"Playback", u"Note Off Row (2nd)", NoteOffRowSecondAction, none, false},
      {u"Playback", u"Smart Note Off Row", SmartNoteOffRowAction, Key(kCapital, kControl), true},
      {u"Playback", u"Smart Note Off Row (2nd)", SmartNoteOffRowSecondAction, none, true},
      {u"Octave", u"Increase Octave", &StepOctaveAction<1>, Key(kNumpadMultiply), true},
      {u"Octave", u"Decrease Octave", &StepOctaveAction<-1>, Key(kNumpadDivide), true},
      {u"Octave", u"Increase Octave (2nd)", &StepOctaveSecondAction<1>, Key(kRBracket, kControl), true},
      {u"Octave", u"Decrease Octave (2nd)", &StepOctaveSecondAction<-1>, Key(kLBracket, kControl), true},
      {u"Octave", u"Set Octave to 0", &SetOctaveAction<0>, none, false},
      {u"Octave", u"Set Octave to 1", &SetOctaveAction<1>, none, false},
      {u"Octave", u"Set Octave to 2", &SetOctaveAction<2>, none, false},
      {u"Octave", u"Set Octave to 3", &SetOctaveAction<3>, none, false},
      {u"Octave", u"Set Octave to 4", &SetOctaveAction<4>, none, false},
      {u"Octave", u"Set Octave to 5", &SetOctaveAction<5>, none, false},
      {u"Octave", u"Set Octave to 6", &SetOctaveAction<6>, none, false},
      {u"Octave", u"Set Octave to 7", &SetOctaveAction<7>, none, false},
      {u"Octave", u"Set Octave to 8", &SetOctaveAction<8>, none, false},
      {u"Samples", u"Select Previous Sample", &StepSampleAction<-1>, Key(kNumpadMinus), true},
      {u"Samples", u"Select Previous Sample (2nd)", &StepSampleSecondAction<-1>, Key(kUp, kAlt), true},
      {u"Samples", u"Select Next Sample", &StepSampleAction<1>, Key(kNumpadPlus), true},
      {u"Samples", u"Select Next Sample (2nd)", &StepSampleSecondAction<1>, Key(kDown, kAlt), true},
      {u"Samples", u"Select First Sample", &SelectSampleAction<0>, Key(kHome, kAlt), false},
      {u"Samples", u"Select Last Sample", &SelectSampleAction<-1>, Key(kEnd, kAlt), false},
      {u"Samples", u"Select 1st Sample", &SelectSampleAction<0>, Key(kNumpad1), false},
      {u"Samples", u"Select 2nd Sample", &SelectSampleAction<1>, Key(kNumpad1 + 1), false},
      {u"Samples", u"Select 3rd Sample", &SelectSampleAction<2>, Key(kNumpad1 + 2), false},
      {u"Samples", u"Select 4th Sample", &SelectSampleAction<3>, Key(kNumpad1 + 3), false},
      {u"Samples", u"Select 5th Sample", &SelectSampleAction<4>, Key(kNumpad1 + 4), false},
      {u"Samples", u"Select 6th Sample", &SelectSampleAction<5>, Key(kNumpad1 + 5), false},
      {u"Samples", u"Select 7th Sample", &SelectSampleAction<6>, Key(kNumpad1 + 6), false},
      {u"Samples", u"Select 8th Sample", &SelectSampleAction<7>, Key(kNumpad1 + 7), false},
      {u"Samples", u"Select 9th Sample", &SelectSampleAction<8>, Key(kNumpad1 + 8), false},
  };
  // Bindings are added in the order of the table, so moving a row changes the order of
  // registration.
  for (const TGlobalKeyRow& row : rows) {
    bindings.AddBinding(category, TString(row.mTopic), TString(row.mName), TKeyBindingAction(row.mAction), row.mKey,
                        row.mRepeats);
  }
}

