#pragma once

// The doors of an instance's editor (views/prefs/EditorDoors.h): each opens, when it is opened,
// the instance's service as it is then, on the thread that opens it, exactly as the service's
// own slot answers: the engine registered in the song model's engine slot (none while it is
// being set up), seen as the narrow interface of the door; the live note input; the device
// layer; the audio and MIDI device managers; the file handler. The plug-in editor hands them to
// its frame and disk browser; the API start-up's creators of the per-instance file handler and
// device view factory hand them to each instance's. Being no instance's own, the same doors
// serve every instance: each opens the services of the instance it is opened in.
//
//   const TEditorDoors doors = InstanceEditorDoors();
//   const TPtr<TLumboEditorFrameContent> content(new TLumboEditorFrameContent(song, prefs, doors));
//
// Inline, so that the views' tests hand their views the same doors without the shell's library.

#include "audio_io/audio/AudioIO.h"
#include "audio_io/midi/MidiIO.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "views/prefs/EditorDoors.h"

namespace editor_doors {

// The registered engine is the player's, or a test's stand-in that implements only some of the
// editors' interfaces: the door opens to nothing for the others.
template <class TInterface>
TInterface* OpenEngineAs() {
  return dynamic_cast<TInterface*>(TPlayerEngineHook::Instance());
}

template <class TInterface, class TService>
TInterface* OpenService() {
  return TService::Instance();
}

}  // namespace editor_doors

inline TEditorDoors InstanceEditorDoors() {
  using namespace editor_doors;
  TEditorDoors doors;
  doors.mTiming = TDoor<TEngineTiming>(&OpenEngineAs<TEngineTiming>);
  doors.mPlayPositions = TDoor<TEnginePlayPositions>(&OpenEngineAs<TEnginePlayPositions>);
  doors.mPreviewNotes = TDoor<TEnginePreviewNotes>(&OpenEngineAs<TEnginePreviewNotes>);
  doors.mPhrasePreview = TDoor<TEnginePhrasePreview>(&OpenEngineAs<TEnginePhrasePreview>);
  doors.mModulationCurves = TDoor<TEngineModulationCurves>(&OpenEngineAs<TEngineModulationCurves>);
  doors.mLoad = TDoor<TEngineLoad>(&OpenEngineAs<TEngineLoad>);
  doors.mTuning = TDoor<TEngineTuning>(&OpenEngineAs<TEngineTuning>);
  doors.mLiveInput = TDoor<TLiveNoteInputHook>(&OpenService<TLiveNoteInputHook, TLiveNoteInputHook>);
  doors.mAudioSettings =
      TDoor<TAudioDeviceSettings>(&OpenService<TAudioDeviceSettings, TAudioAndMidiDevicesHook>);
  doors.mAudioDevice = TDoor<TCurrentAudioDevice>(&OpenService<TCurrentAudioDevice, TAudioIO>);
  doors.mMidiOutputs = TDoor<TMidiOutputPorts>(&OpenService<TMidiOutputPorts, TMidiIO>);
  doors.mMidiMonitor = TDoor<TMidiMonitorTaps>(&OpenService<TMidiMonitorTaps, TMidiIO>);
  doors.mMidiInput = TDoor<TMidiInputFeed>(&OpenService<TMidiInputFeed, TMidiIO>);
  doors.mFiles = TDoor<TFileHandlerHook>(&OpenService<TFileHandlerHook, TFileHandlerHook>);
  return doors;
}
