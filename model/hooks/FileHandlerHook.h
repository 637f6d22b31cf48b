#pragma once

// TFileHandlerHook: the file handler as the model sees it. The file handler (loading and
// importing files by kind, the patterns of each kind) lives in a layer above the model; it
// derives from this class and registers itself in its instance's slot. With the slot empty
// nothing is loaded: LoadFile answers false and every kind has no patterns.
//
//   if (TFileHandlerHook* files = TFileHandlerHook::Instance()) {
//     loaded = files->LoadFile(folder, fileName, TFileHandlerHook::kFileKindInstrument, 0, false, false);
//   }
//
// Registration and every call happen on the GUI thread of the instance.

#include "base/files/Directory.h"
#include "base/text/String.h"

class TSample;

class TFileHandlerHook {
public:
  // The kinds of file the handler tells apart; the numbers are stored in preferences.
  enum EFileKind : int {
    kFileKindSong = 0,
    kFileKindMidi = 1,
    kFileKindInstrument = 2,
    kFileKindMultiSample = 3,
    kFileKindEffectChain = 4,
    kFileKindEffectPreset = 5,
    kFileKindModulationSet = 6,
    kFileKindPhrase = 7,
    kFileKindSample = 8,
    kFileKindSkin = 9,
  };

  virtual ~TFileHandlerHook() = default;

  // The hook of the calling thread's instance; null when none is registered.
  static TFileHandlerHook* Instance();
  // Fills the current instance's slot; the handler stays the owner and unregisters before it
  // dies. Unregistering another object than the registered one changes nothing.
  static void Register(TFileHandlerHook* handler);
  static void Unregister(TFileHandlerHook* handler);

  // Loads or imports the file as the kind (-1 detects it) into the song's selected
  // instrument or track; the options mode picks the import dialog's behaviour (0 the
  // defaults). True when the file was loaded, imported or a dialog was opened.
  virtual bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode,
                        bool asynchronous, bool intoTrackChain) = 0;
  // The file patterns of the kind ("*.xkvi"), in the handler's order.
  virtual TStringDeque FileExtensions(int kind) const = 0;
  // Posts the preview of a loaded instrument to the Audio role: the instrument's index, whether
  // the preview must be stopped (it does not end by itself), and the phrase mode (2 plays the
  // instrument's phrase, 0 its samples). A handler without previews ignores it.
  virtual void TriggerInstrumentPreview(int instrumentIndex, bool stopNeeded, int phraseMode) {}
  // Loads the file into the current song's metronome sample, synchronously and without boxes;
  // false when it could not (a handler without samples loads nothing).
  virtual bool LoadMetronomeSample(const TDirectory& folder, const TString& fileName) { return false; }
  // Reads the file into the sample on the calling thread; false when it could not.
  virtual bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) {
    return false;
  }
  // Stops the running reads into ordinary samples, or the running prehear; true when none
  // runs afterwards.
  virtual bool AbortSampleLoading() { return true; }
  virtual bool AbortSamplePrehearing() { return true; }
  // Paths that run through a song or instrument file ("Name.xkvi/SampleData/x.flac"): whether
  // the path does, the archive's own path, and the entry's name inside it.
  virtual bool IsPathInsideDocumentArchive(const TString& path) const { return false; }
  virtual TString DocumentArchiveOfPath(const TString& path) const { return path; }
  virtual TString ArchiveEntryOfPath(const TString& path) const { return path; }
};

// Through the current instance's hook: false and no patterns without one.
bool LoadFileThroughHandler(const TDirectory& folder, const TString& fileName, int kind, int optionsMode,
                            bool asynchronous, bool intoTrackChain);
TStringDeque FileHandlerExtensions(int kind);
