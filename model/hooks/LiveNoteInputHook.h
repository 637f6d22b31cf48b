#pragma once

// TLiveNoteInputHook: the player's live note input (TNoteOnOffInputHandler of
// player/live/NoteOnOffInputHandler.h) as the editors see it, which lives in a layer above
// them. The handler derives from it and registers itself in its instance's slot while it
// lives; until then Instance() answers null and the editors play and show no live notes.
//
//   if (TLiveNoteInputHook* input = TLiveNoteInputHook::Instance()) {
//     input->PostViewNoteOn(note);                           // the on-screen keyboard's key
//     input->AddNoteTriggerNotifier(&OnNoteTrigger, this);   // keys lit while they sound
//   }
//
// | call                          | thread | what it does                                      |
// |-------------------------------|--------|---------------------------------------------------|
// | PostViewNoteOn/Off            | any    | a key of the selected instrument on its track     |
// | PostColumnNoteOff(Row)        | any    | the phrase editor's note-offs on the selected     |
// |                               |        | track: one column, or every visible one            |
// | Add/RemoveNoteTriggerNotifier | GUI    | told of every note that starts or ends sounding   |
// | the focus registry below      | GUI    | which editor holds the keyboard (the live input   |
// |                               |        | itself does not read it)                          |

#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TLiveNoteInputHook : public TRegisteredHook<TLiveNoteInputHook, kGlobalStorageSlotLiveNoteInputHook> {
public:
  // An editor's callback for notes that start (on) or end sounding; GUI thread.
  using TNoteTriggerCallback = void (*)(void* context, int instrument, int note, int velocity, bool on);

  virtual ~TLiveNoteInputHook() = default;

  // The on-screen keyboard: the selected instrument and track, no velocity, editor source.
  virtual void PostViewNoteOn(int note) = 0;
  virtual void PostViewNoteOff(int note) = 0;
  // The phrase editor's note-offs: one column, or every visible column, of the selected track.
  virtual void PostColumnNoteOff(int column) = 0;
  virtual void PostColumnNoteOffRow() = 0;

  virtual void AddNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) = 0;
  virtual void RemoveNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) = 0;

  // The editors' registry: the editor flag is 1 once an editor view of the instance exists.
  int mEditorFlag = 0;
  bool mPhraseEditorFocused = false;
  bool mSampleWaveViewFocused = false;
};
