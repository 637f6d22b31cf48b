#pragma once

// TEditorDoors: the doors (model/hooks/Door.h) through which the editor reaches its instance's
// engine, devices and live note input, one narrow interface each. The shell makes them
// (shell/editor/EditorDoors.h) and hands them to the editor frame, the disk browser, the file
// handler and the device view factory (which hands them to every panel it makes); each
// container hands the doors on to the parts it builds, and each part keeps only the doors it
// uses, so that its constructor shows what it reaches:
//
//   door               interface                declared in                          implemented by
//   mTiming            TEngineTiming            model/hooks/EditorEngine.h           TPlayerEngine
//   mPlayPositions     TEnginePlayPositions     model/hooks/EditorEngine.h           TPlayerEngine
//   mPreviewNotes      TEnginePreviewNotes      model/hooks/EditorEngine.h           TPlayerEngine
//   mPhrasePreview     TEnginePhrasePreview     model/hooks/EditorEngine.h           TPlayerEngine
//   mModulationCurves  TEngineModulationCurves  model/hooks/EditorEngine.h           TPlayerEngine
//   mLoad              TEngineLoad              model/hooks/EditorEngine.h           TPlayerEngine
//   mTuning            TEngineTuning            model/hooks/EditorEngine.h           TPlayerEngine
//   mLiveInput         TLiveNoteInputHook       model/hooks/LiveNoteInputHook.h      TNoteOnOffInputHandler
//   mAudioSettings     TAudioDeviceSettings     model/hooks/AudioDeviceSettings.h    TAudioAndMidiDevices
//   mAudioDevice       TCurrentAudioDevice      audio_io/audio/CurrentAudioDevice.h  TAudioIO
//   mMidiOutputs       TMidiOutputPorts         audio_io/midi/MidiPorts.h            TMidiIO
//   mMidiMonitor       TMidiMonitorTaps         audio_io/midi/MidiPorts.h            TMidiIO
//   mMidiInput         TMidiInputFeed           audio_io/midi/MidiPorts.h            TMidiIO
//   mFiles             TFileHandlerHook         model/hooks/FileHandlerHook.h        TFileHandler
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
