#pragma once

// TFileHandlerHook: what the model asks of the document readers and writers, which live in a
// layer above it. The document I/O side derives from it and registers itself in its
// instance's slot; until then no file is loaded or written and every call answers false or
// nothing.
//
//   TFileHandlerHook::LoadFile(folder, TString(u"Pad.xkvo"), TFileHandlerHook::kFileKindModulationSet);
//
// Registration and every call happen on the GUI thread of the instance.

#include "base/files/Directory.h"
#include "base/text/String.h"

class TFileHandlerHook {
public:
  // The file kinds by which loaders and extension lists are chosen.
  enum TFileKind : int {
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
  // Fills the current instance's slot; the hook stays the owner and unregisters before it
  // dies. Unregistering a hook that is not the registered one changes nothing.
  static void Register(TFileHandlerHook* hook);
  static void Unregister(TFileHandlerHook* hook);

  // Loads a file of the kind into the song's selection for that kind (a modulation set into
  // the selected set of the selected instrument); true on success.
  virtual bool LoadSelectionFile(const TDirectory& folder, const TString& fileName, int kind) = 0;
  // Writes the selected modulation set of the selected instrument as a modulation-set file.
  virtual bool SaveSelectedModulationSet(const TDirectory& folder, const TString& fileName) = 0;
  // The file-name patterns ("*.xkvo") of a kind.
  virtual TStringDeque SelectionFileExtensions(int kind) = 0;

  // Through the current instance's hook; false or nothing without one.
  static bool LoadFile(const TDirectory& folder, const TString& fileName, int kind);
  static bool SaveModulationSetFile(const TDirectory& folder, const TString& fileName);
  static TStringDeque FileExtensions(int kind);
};
