#pragma once

// TLumboKeyboardHandler: where every key of the plug-in editor window goes (the editor view
// TLumboPluginGui hands it each press and release). In order, a key may: reach a focused view
// that has no key-binding category of its own; cancel a running sample load (Escape); remove
// the MIDI mappings of the mapping overlay's selected target (Delete, Back); start, stop or end
// the sample recorder (Return, Escape while its dialog is open) or close the colour picker
// (Escape); play a note from the computer keyboard; run the "Global" bindings, then those of
// the focused view's category.
//
//   TPtr<TLumboKeyboardHandler> keys(new TLumboKeyboardHandler(gui));
//   keys->OnKey(TKeyboardKey(KeyCodeForScanCode(kScanZ), 0), 0, false);   // note-on of C
//
// Notes: the lower letter row of the keyboard starts at offset 0, the upper one at 12
// (PianoKeys.h); a note-on sends 48 + offset relative to the song's octave, so at octave 4 the
// Z key plays 48. One press sends one note-on however long the key repeats, and the note-off
// goes only for a key whose note-on went out, so that a release whose press another window
// took stays silent. Keys with modifiers never play: they reach the bindings.
//
// GUI thread only.

#include "app/keyboard/KeyboardKey.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "shell/instance/AudioPluginShell.h"

#include <cstdint>
#include <set>
#include <vector>

class TInstrumentPhraseEditorView;

class TLumboKeyboardHandler : public TReferenceCountable {
public:
  // The option words of live notes: while the sample editor's wave view has the focus (and
  // prehears selections), otherwise; and the option word of every note-off.
  static constexpr uint32_t kWaveViewNoteOnOptions = 751;
  static constexpr uint32_t kNoteOnOptions = 2043;
  static constexpr uint32_t kNoteOffOptions = 2043;
  // While the phrase editor has the focus.
  static constexpr uint32_t kPhraseEditorNoteOnOptions = 747;
  // The note of offset 0, relative to the song's octave.
  static constexpr int kBaseNote = 48;

  // The gui is the plug-in editor (TLumboPluginGui) whose keys it handles.
  explicit TLumboKeyboardHandler(TAudioPluginShell::TGui* gui);

  // released: 0 a press, 1 a release. Whether the key was used; a key the editor does not use
  // goes back to the host.
  bool OnKey(const TKeyboardKey& key, int released, bool repeat);
  // Note-offs for every held note key, the last in key order first; the set is empty after.
  void ReleaseAllNoteKeys();

  // The keys whose note-on went out and whose note-off did not, in key order.
  std::vector<TKeyboardKey> HeldNoteKeys() const;

private:
  struct TKeyOrder {
    bool operator()(const TKeyboardKey& a, const TKeyboardKey& b) const {
      return a.Modifiers() != b.Modifiers() ? a.Modifiers() < b.Modifiers() : a.KeyCode() < b.KeyCode();
    }
  };

  bool HandleSpecialKey(const TKeyboardKey& key, int released, bool repeat);
  // The phrase editor when it holds the keyboard focus.
  TInstrumentPhraseEditorView* FocusedPhraseEditor() const;
  bool HandleNoteKey(const TKeyboardKey& key, int released, bool repeat);
  // The sample argument of a note typed on the computer keyboard.
  static int TypedNoteSample();
  bool InvokeKeyBindings(const TKeyboardKey& key, int released, bool repeat);
  // Sends the note-off of a held key (matched by its code) and forgets it; nothing for a key
  // that is not held.
  void ReleaseHeldKey(const TKeyboardKey& key);
  uint32_t NoteOnOptions() const;

  std::set<TKeyboardKey, TKeyOrder> mHeldNoteKeys;
  TWeakPtr<TAudioPluginShell::TGui> mpGui;
};
