// The sample editor's key-binding table (SampleEditorKeyBindings.h): the rows of every action the
// editor's keys run, built beside the commands, preferences and recorder actions they name.

#include "views/sample_editor/SampleEditorView.h"

#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/DocumentRoot.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/core/ViewKeyBindings.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/OnsetSampleSlicer.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"
#include "views/sample_editor/SampleEditorToolsView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleRecordDialog.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"
#include "views/sample_editor/SliceRenderToPhrase.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_keys {

using TPage = TSampleEditorView;

// Pairs action names and default keys with functions, in two lists that are built on first use and
// then shared by registration and lookup. A row brings its own action or leaves it null, and then
// RowAction asks for the page's command by name. RegisterSampleEditorKeyBindings turns both lists
// into view bindings; FindSampleEditorKeyBindingAction finds the same functions by row name. The
// actions written here work on kind 0 alone and look up page, song and preferences when the key
// arrives, so the lists hold no pointer to any of these.
constexpr uint32_t kPressed = 0;

using namespace view_keys;

// The song the model actions change: the page's, else the instance's.
TKorvaneSong* ActingSong() {
  // An open page decides alone: its song is returned as it is, even when null, without falling
  // back to the instance's. Callers therefore test the result before use.
  if (const TPage* page = TPage::Instance()) {
    return page->GetSong();
  }
  return TKorvaneSong::Instance();
}

// ---- preferences (no undo: they are no part of the song)

template <TObservableBaseType<bool> TSampleEditorPrefs::*Member>
void ToggleEditorPrefAction(uint32_t kind, bool) {
  // The preference is a template argument, so each toggle is a separate function without captured
  // state and its plain address can stand in a row.
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // Testing the kind first keeps any other event of the same key from flipping the value back.
  if (kind == kPressed && prefs) {
    (prefs->*Member) = !(prefs->*Member).Value();
  }
}

// Toggles like ToggleEditorPrefAction, but the value lives in TPlayerPrefs, and the template's
// member pointer reaches into TSampleEditorPrefs only.
void TogglePrehearSelectionsAction(uint32_t kind, bool) {
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (kind == kPressed && prefs) {
    prefs->mSampleEditorPrehearSampleSelections = !prefs->mSampleEditorPrehearSampleSelections.Value();
  }
}

// Switches snapping on first, so that observers of the mode see it in effect.
template <TSampleSnapMode Mode>
void SetSnapModeAction(uint32_t kind, bool) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (kind == kPressed && prefs) {
    // Choosing a mode thus also ends a switched-off state: Ctrl+0 turns snapping off, and Ctrl+3
    // then turns it on again with the marker mode, even if that mode was already set.
    prefs->mSnappingEnabled = true;
    prefs->mSnapMode.SetEnumValue(Mode);
  }
}

// ---- the song's samples

template <int Delta>
void SelectNeighbourSampleAction(uint32_t kind, bool) {
  // Any kind but a press gives a null song here, so the one test below covers both the wrong event
  // and the missing song.
  TKorvaneSong* song = kind == kPressed ? ActingSong() : nullptr;
  if (!song) {
    return;
  }
  const int index = song->SelectedSampleIndex();
  if constexpr (Delta < 0) {
    // The selection stops at the first sample and does not wrap, which matters because these rows
    // repeat while the key is held.
    if (index > 0) {
      song->SelectSample(index - 1);
    }
  } else {
    const TKorvaneInstrument* instrument = song->SelectedInstrument();
    // Stops at the last sample: with five samples, index 3 moves to 4, and at 4 the test 4 < 4
    // fails, so nothing is selected anew.
    if (instrument && index < instrument->SampleGenerator().GetSampleCount() - 1) {
      song->SelectSample(index + 1);
    }
  }
}

// An alias clears the sliced sample it comes from; the generator tab stays where it was, as
// replacing a sample may switch it.
void ClearSampleAction(uint32_t kind, bool) {
  TKorvaneSong* song = kind == kPressed ? ActingSong() : nullptr;
  TSample* sample = song ? song->GetSelectedSample() : nullptr;
  TKorvaneInstrument* instrument = sample ? sample->GetInstrument() : nullptr;
  if (!instrument) {
    return;
  }
  // Both are held by counted pointers until the end, since aborting a load and replacing samples
  // run code elsewhere while the song and the instrument are still needed below.
  const TPtr<TKorvaneSong> keepSong(song);
  const TPtr<TKorvaneInstrument> keepInstrument(instrument);
  // A running load is stopped before the slot is replaced, so that it does not go on working
  // towards a slot that is being cleared.
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
  // Read before the replacement and written back after it; read any later, it could already be the
  // switched tab.
  const TKorvaneInstrument::TActiveGenerator tab = instrument->GetActiveGeneratorTab();
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  // Lives to the end of the function, so the replacement, the selection and the restored tab
  // belong to one undo step.
  const TManeuverScope step(song);
  if (sample->IsAlias()) {
    // Slot 0 holds the sliced sample that the aliases come from, so clearing an alias puts the
    // empty sample there and not in the alias's own slot.
    generator.ReplaceSample(new TSample(), 0);
  } else {
    // The index is taken before the replacement and selected again afterwards, so the cleared slot
    // stays the selected one whatever the replacement does to the selection.
    const int index = generator.GetSelectedSampleIndex();
    generator.ReplaceSample(new TSample(), index);
    generator.SelectSample(index);
  }
  instrument->mActiveGeneratorTab.SetEnumValue(tab);
}

// ---- slices (on the page's song)

TSample* PageSample(uint32_t kind) {
  // Folds three cases into one null: not a press, no page, and no selected sample. A result that
  // is not null therefore also proves that the page exists.
  const TPage* page = kind == kPressed ? TPage::Instance() : nullptr;
  return page ? page->SelectedSample() : nullptr;
}

// Changes the sample itself, not a preference, so unlike the toggles above it opens an undo step.
// A sample that is not sliced is left as it is.
void ToggleSingleSliceTriggerAction(uint32_t kind, bool) {
  TSample* sample = PageSample(kind);
  if (sample && sample->IsSliced()) {
    // Instance() needs no test here, because PageSample returned a sample and can do so only
    // through an existing page.
    const TManeuverScope step(TPage::Instance()->GetSong());
    sample->mSingleSliceTriggerEnabled = !sample->mSingleSliceTriggerEnabled.Value();
  }
}

// ---- the recorder

// Under the host-driven driver the recorder has no device to record from; the device is the
// page's door's.
void OpenSampleRecordDialogAction(uint32_t kind, bool) {
  const TPage* page = TPage::Instance();
  // Without a page the door is an empty one, and it goes through the same driver test below as a
  // page's door.
  const TDoor<TAudioDeviceSettings> devices = page ? page->AudioSettings() : TDoor<TAudioDeviceSettings>();
  if (kind != kPressed || !IsOwnAudioDeviceActive(devices)) {
    return;
  }
  if (TKorvaneSong* song = ActingSong()) {
    // The dialog gets the recorder of the acting song together with the very door that was just
    // tested, so the test and the dialog speak of the same devices.
    TSampleRecordDialog::ToggleFor(&song->RecordManager(), devices);
  }
}

// A row of the view's table (ViewKeyBindings.h) that may run one of the page's commands.
struct TSampleEditorKeyRow {
  // The rows keep bare pointers to their texts. That works because the table is filled from string
  // literals, which live as long as the program; a pointer into a temporary string would dangle.
  const char16_t* mTopic;
  // Does double duty as the name that is registered and, in a row with neither action nor command,
  // as the key by which the page's command is found.
  const char16_t* mName;
  // Null: the page's command of the same name (or of mCommand).
  TKeyBindingFunction mAction;
  // kNoKey stands for an action that is listed without a default key.
  int mKey;
  int mModifiers;
  // True for steps that make sense while a key is held, such as cursor moves, zooms and sample
  // selection; false for toggles and edits, which would otherwise run again and again.
  bool mRepeat;
  // The page's command this row runs when it differs from mName.
  const char16_t* mCommand = nullptr;
};

// Tries the row's own action, then mCommand, then mName. "Play Selected Sample" has no action but
// names "Play Sample", so that command is looked up; "Cut" has neither and is looked up as "Cut".
// Renaming such a row also changes the command it asks for, unless mCommand then keeps the old
// name.
TKeyBindingFunction RowAction(const TSampleEditorKeyRow& row) {
  if (row.mAction) {
    return row.mAction;
  }
  return FindSampleEditorCommand(TString(row.mCommand ? row.mCommand : row.mName));
}

// The view's table of the rows: their actions found, no modifiers without a key.
std::vector<TViewKeyBinding> SampleEditorViewKeyBindings(const std::vector<TSampleEditorKeyRow>& rows) {
  std::vector<TViewKeyBinding> table;
  table.reserve(rows.size());
  for (const TSampleEditorKeyRow& row : rows) {
    // The action is resolved here, at registration, and not stored back into the row. A row with
    // kNoKey is passed on with modifiers 0, whatever it lists.
    table.push_back({row.mTopic, row.mName, RowAction(row), row.mKey, row.mKey == kNoKey ? 0 : row.mModifiers,
                     row.mRepeat});
  }
  return table;
}

// Two lists because they are registered under different categories: mGlobal under "Global", mRows
// under the editor's own.
struct TSampleEditorKeyTables {
  std::vector<TSampleEditorKeyRow> mGlobal;
  std::vector<TSampleEditorKeyRow> mRows;
};

// Rows are filled by position: topic, name, action, key, modifiers, repeat and, where needed, the
// command. Within mRows no two rows share both key and modifiers; the letter A, for one, appears
// with Ctrl, with Alt+Ctrl and with Shift+Ctrl. Check this before giving a row a new default key,
// and keep names unique, since lookup stops at the first match.
TSampleEditorKeyTables BuildSampleEditorKeyTables() {
  using TPrefs = TSampleEditorPrefs;
  TSampleEditorKeyTables tables;
  tables.mGlobal = {
      {u"View", u"Open Sample Record Dialog...", &OpenSampleRecordDialogAction, Letter('R'), kShiftAlt,
       false},
      {u"Playback", u"Play Selected Sample", nullptr, kNoKey, 0, false, u"Play Sample"},
  };

  // The processing rows whose operation may not be there yet fall back to the page's check.
  tables.mRows = {
      {u"Navigation", u"Move Cursor Left", nullptr, kLeft, 0, true},
      {u"Navigation", u"Move Cursor Right", nullptr, kRight, 0, true},
      {u"Navigation", u"Move Cursor Up", nullptr, kUp, 0, true},
      {u"Navigation", u"Move Cursor Down", nullptr, kDown, 0, true},
      {u"Navigation", u"Move Cursor Left Big Step", nullptr, kNoKey, 0, true},
      {u"Navigation", u"Move Cursor Right Big Step", nullptr, kNoKey, 0, true},
      {u"Navigation", u"Move Cursor to Visible Start", nullptr, kLeft, kControl, false},
      {u"Navigation", u"Move Cursor to Sample Start", nullptr, kHome, 0, false},
      {u"Navigation", u"Move Cursor to Visible End", nullptr, kRight, kControl, false},
      {u"Navigation", u"Move Cursor to Sample End", nullptr, kEnd, 0, false},
      {u"Navigation", u"Move Cursor to Visible Start and Select", nullptr, kLeft, kShiftControl, false},
      {u"Navigation", u"Move Cursor to Visible End and Select", nullptr, kRight, kShiftControl, false},
      {u"Navigation", u"Zoom In", nullptr, kUp, kControl, true},
      {u"Navigation", u"Zoom Out", nullptr, kDown, kControl, true},
      {u"Navigation", u"Zoom In Vertical", nullptr, kNext, 0, true},
      {u"Navigation", u"Zoom Out Vertical", nullptr, kPrior, 0, true},
      {u"Navigation", u"Zoom Selection", nullptr, Letter('S'), kAltControl, true},
      {u"Navigation", u"Zoom Out Full", nullptr, Letter('A'), kAltControl, true},
      {u"Navigation", u"Select Previous Sample", &SelectNeighbourSampleAction<-1>, kNoKey, 0, true},
      {u"Navigation", u"Select Next Sample", &SelectNeighbourSampleAction<1>, kNoKey, 0, true},
      {u"Selection", u"Select All", nullptr, Letter('A'), kControl, false},
      {u"Selection", u"Unselect All", nullptr, kNoKey, 0, false},
      {u"Selection", u"Select Loop", nullptr, Letter('L'), kControl, false},
      {u"Selection", u"Select Current Slice", nullptr, kNoKey, 0, false},
      {u"Selection", u"Begin Selection", nullptr, Letter('B'), kControl, false},
      {u"Selection", u"End Selection", nullptr, Letter('E'), kControl, false},
      {u"Selection", u"Select All Slice Markers", nullptr, Letter('A'), kShiftControl, false},
      {u"Snapping", u"Toggle Snapping", &ToggleEditorPrefAction<&TPrefs::mSnappingEnabled>, Digit(0),
       kControl, false},
      {u"Snapping", u"Set Snap Mode1", &SetSnapModeAction<kSampleSnapZeroCrossing>, Digit(1), kControl,
       false},
      {u"Snapping", u"Set Snap Mode2", &SetSnapModeAction<kSampleSnapEffect>, Digit(2), kControl, false},
      {u"Snapping", u"Set Snap Mode3", &SetSnapModeAction<kSampleSnapMarkers>, Digit(3), kControl, false},
      {u"Snapping", u"Set Snap Mode4", &SetSnapModeAction<kSampleSnapBeats>, Digit(4), kControl, false},
      {u"Snapping", u"Set Snap Mode5", &SetSnapModeAction<kSampleSnap8th>, Digit(5), kControl, false},
      {u"Snapping", u"Set Snap Mode6", &SetSnapModeAction<kSampleSnap16th>, Digit(6), kControl, false},
      {u"Snapping", u"Set Snap Mode7", &SetSnapModeAction<kSampleSnap32nd>, Digit(7), kControl, false},
      {u"Snapping", u"Set Snap Mode8", &SetSnapModeAction<kSampleSnap64th>, Digit(8), kControl, false},
      {u"Snapping", u"Set Snap Mode9", &SetSnapModeAction<kSampleSnap128th>, Digit(9), kControl, false},
      {u"View", u"Toggle Draw Mode", &ToggleEditorPrefAction<&TPrefs::mDrawToolEnabled>, Letter('D'),
       kAltControl, false},
      {u"Playback", u"Play Sample", nullptr, kReturn, kControl, false},
      {u"Playback", u"Play Selection", nullptr, kReturn, 0, false},
      {u"Playback", u"Stop Playing Selection", nullptr, kEscape, 0, false},
      {u"Playback", u"Play/Stop Selection", nullptr, kNoKey, 0, false},
      {u"Playback", u"Toggle Play Selection Enabled", &TogglePrehearSelectionsAction, Letter('Q'), kControl,
       false},
      {u"Edit", u"Clear Sample", &ClearSampleAction, kDelete, kControl, false},
      {u"Edit", u"2nd Clear Sample", &ClearSampleAction, kBack, kControl, false},
      {u"Edit", u"Delete", nullptr, kDelete, 0, false},
      {u"Edit", u"2nd Delete", nullptr, kBack, 0, false},
      {u"Edit", u"Cut", nullptr, Letter('X'), kControl, false},
      {u"Edit", u"Trim", nullptr, Letter('T'), kControl, false},
      {u"Edit", u"Copy", nullptr, Letter('C'), kControl, false},
      {u"Edit", u"Copy Into New Sample", nullptr, Letter('C'), kShiftControl, false},
      {u"Edit", u"Copy Into New Instrument", nullptr, Letter('C'), kShiftAltControl, false},
      {u"Edit", u"Paste", nullptr, Letter('V'), kControl, false},
      {u"Edit", u"Mix Paste", nullptr, Letter('V'), kShiftControl, false},
      {u"Edit", u"Insert Silence", nullptr, Letter('I'), kControl, false},
      {u"Edit", u"Load Sample", nullptr, Letter('R'), kShiftControl, false},
      {u"Edit", u"Save Sample As", nullptr, kNoKey, 0, false},
      {u"Fade", u"Fade In", nullptr, Letter('I'), kShiftControl, false},
      {u"Fade", u"Fade In Log", nullptr, Letter('I'), kShiftAltControl, false},
      {u"Fade", u"Fade Out", nullptr, Letter('O'), kShiftControl, false},
      {u"Fade", u"Fade Out Log", nullptr, Letter('O'), kShiftAltControl, false},
      {u"Fade", u"Cross Fade", nullptr, kNoKey, 0, false},
      {u"Fade", u"Cross Fade Loop", nullptr, Letter('F'), kControl, false},
      {u"Process", u"Toggle Undo Enabled", &ToggleEditorPrefAction<&TPrefs::mUndoInSampleEditor>, kNoKey, 0,
       false},
      {u"Process", u"Create or Adjust Type", nullptr, F(11), 0, false},
      {u"Process", u"Adjust Volume", nullptr, F(10), 0, false},
      {u"Process", u"DC Adjust", nullptr, Letter('D'), kControl, false},
      {u"Process", u"Normalize Volume", nullptr, Letter('P'), kControl, false},
      {u"Process", u"Mute", nullptr, kNoKey, 0, false},
      {u"Process", u"Invert Phase", nullptr, Letter('P'), kShiftControl, false},
      {u"Process", u"Swap Stereo Channels", nullptr, Letter('W'), kControl, false},
      {u"Process", u"Reverse", nullptr, Letter('R'), kControl, false},
      {u"Process", u"XReverse", nullptr, kNoKey, 0, false},
      {u"Process", u"Smooth", nullptr, kNoKey, 0, false},
      {u"Process", u"Process DSP FX", nullptr, kNoKey, 0, false},
      {u"Loop", u"Set Loop Start/Range", nullptr, Letter('L'), kShiftControl, false},
      {u"Loop", u"Set Loop End/Range", nullptr, Letter('E'), kShiftControl, false},
      {u"Slices", u"Toggle Slice Tool", nullptr, Letter('G'), kControl, false},
      {u"Slices", u"Toggle Single Slice Trigger", &ToggleSingleSliceTriggerAction, Letter('H'), kShiftControl,
       false},
      {u"Slices", u"Detect Beats", nullptr, Letter('J'), kControl, false},
      {u"Slices", u"Add Slice Marker", nullptr, Letter('K'), kControl, false},
      {u"Slices", u"Delete Slice Marker", nullptr, kNoKey, 0, false},
      {u"Slices", u"Delete All Slice Markers", nullptr, kNoKey, 0, false},
      {u"Slices", u"Destructively Render Slices", nullptr, kNoKey, 0, false},
      {u"Slices", u"Render Slices to Phrase", nullptr, kNoKey, 0, false},
  };
  return tables;
}

// Built once: the rows' actions are plain functions, so a control that carries one of them
// shows the key the user bound to it.
const TSampleEditorKeyTables& SampleEditorKeyTables() {
  // A function-local static is initialised at the first call, and the language makes that
  // initialisation thread-safe. The returned reference stays valid for later callers.
  static const TSampleEditorKeyTables tables = BuildSampleEditorKeyTables();
  return tables;
}

}  // namespace sample_editor_keys
}  // namespace

void RegisterSampleEditorKeyBindings(TKeyboardBindings& bindings) {
  using namespace sample_editor_keys;
  const TString category(u"Sample Editor");
  const TSampleEditorKeyTables& tables = SampleEditorKeyTables();
  // Added before its rows are, and tied to the type of the wave view, not to that of the page.
  bindings.AddCategory(category, typeid(TSampleWaveView));
  // This category is not added here, unlike the editor's own above.
  AddViewKeyBindings(bindings, TString(u"Global"), SampleEditorViewKeyBindings(tables.mGlobal));
  AddViewKeyBindings(bindings, category, SampleEditorViewKeyBindings(tables.mRows));
}

// Looks through the editor's rows first and the global ones second, so with equal names the
// editor's row would win. The category plays no part in the match. An unknown name gives null.
TKeyBindingFunction FindSampleEditorKeyBindingAction(const TString& name) {
  using namespace sample_editor_keys;
  const TSampleEditorKeyTables& tables = SampleEditorKeyTables();
  // The braces list the addresses of the two vectors, so walking them copies no rows.
  for (const std::vector<TSampleEditorKeyRow>* rows : {&tables.mRows, &tables.mGlobal}) {
    for (const TSampleEditorKeyRow& row : *rows) {
      if (name == TString(row.mName)) {
        // Goes through RowAction as registration does, so a control asking by name gets the
        // function that is bound to the key.
        return RowAction(row);
      }
    }
  }
  return nullptr;
}
