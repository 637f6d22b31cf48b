#pragma once

// TEditorDoors: the doors (model/hooks/Door.h) through which the editor reaches its instance's
// engine, devices and live note input, one narrow interface each. The shell makes them
// (shell/editor/EditorDoors.h) and hands them to the editor frame, the disk browser and the file
// handler; each container hands the doors on to the parts it builds, and each part keeps only
// the doors it uses, so that its constructor shows what it reaches:
//
//   door               interface (where it is declared)               implemented by
//   mTiming            TEngineTiming        (model/hooks/EditorEngine.h)  TPlayerEngine
//   mPlayPositions     TEnginePlayPositions                         TPlayerEngine
//   mPreviewNotes      TEnginePreviewNotes                          TPlayerEngine
//   mPhrasePreview     TEnginePhrasePreview                         TPlayerEngine
//   mModulationCurves  TEngineModulationCurves                      TPlayerEngine
//   mLoad              TEngineLoad                                  TPlayerEngine
//   mTuning            TEngineTuning                                TPlayerEngine
//   mLiveInput         TLiveNoteInputHook   (model/hooks)              TNoteOnOffInputHandler
//   mAudioSettings     TAudioDeviceSettings (model/hooks)              TAudioAndMidiDevices
//   mAudioDevice       TCurrentAudioDevice  (audio_io/audio)           TAudioIO
//   mMidiOutputs       TMidiOutputPorts     (audio_io/midi/MidiPorts.h)  TMidiIO
//   mMidiMonitor       TMidiMonitorTaps                             TMidiIO
//   mMidiInput         TMidiInputFeed                               TMidiIO
//   mFiles             TFileHandlerHook     (model/hooks)              TFileHandler
//
// Closed doors (the default) stand for an editor shown on its own, as in a test: it acts as
// without an engine, devices or live input. Copied freely; GUI thread only, except the doors a
// part hands to the commands it posts, which open on the role the commands run on.

#include "model/hooks/Door.h"

class TAudioDeviceSettings;
class TCurrentAudioDevice;
class TEngineLoad;
class TEngineModulationCurves;
class TEnginePhrasePreview;
class TEnginePlayPositions;
class TEnginePreviewNotes;
class TEngineTiming;
class TEngineTuning;
class TFileHandlerHook;
class TLiveNoteInputHook;
class TMidiInputFeed;
class TMidiMonitorTaps;
class TMidiOutputPorts;

struct TEditorDoors {
  TDoor<TEngineTiming> mTiming;
  TDoor<TEnginePlayPositions> mPlayPositions;
  TDoor<TEnginePreviewNotes> mPreviewNotes;
  TDoor<TEnginePhrasePreview> mPhrasePreview;
  TDoor<TEngineModulationCurves> mModulationCurves;
  TDoor<TEngineLoad> mLoad;
  TDoor<TEngineTuning> mTuning;
  TDoor<TLiveNoteInputHook> mLiveInput;
  TDoor<TAudioDeviceSettings> mAudioSettings;
  TDoor<TCurrentAudioDevice> mAudioDevice;
  TDoor<TMidiOutputPorts> mMidiOutputs;
  TDoor<TMidiMonitorTaps> mMidiMonitor;
  TDoor<TMidiInputFeed> mMidiInput;
  TDoor<TFileHandlerHook> mFiles;
};
