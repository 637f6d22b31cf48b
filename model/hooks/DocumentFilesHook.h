#pragma once

// TDocumentFilesHook: the writers of the program's document files as the model sees them.
// They live in the document I/O layer above the model, which derives from this class and
// registers itself in its instance's slot. Each writer works on the current song's selection
// (the selected instrument, its selected sample or effect chain), so callers select what they
// want written first. With the slot empty nothing is written and every writer answers false.
//
// Registration and every call happen on the GUI thread of the instance.

#include "base/files/Directory.h"
#include "base/text/String.h"

class TFilterDeviceContainer;

class TDocumentFilesHook {
public:
  virtual ~TDocumentFilesHook() = default;

  // The hook of the calling thread's instance; null when none is registered.
  static TDocumentFilesHook* Instance();
  // Fills the current instance's slot; the writer stays the owner and unregisters before it
  // dies. Unregistering another object than the registered one changes nothing.
  static void Register(TDocumentFilesHook* files);
  static void Unregister(TDocumentFilesHook* files);

  // Writes the song's selected instrument as an instrument file into the folder under the
  // file name; failures are reported by the writer and answered with false.
  virtual bool WriteInstrumentFile(const TDirectory& folder, const TString& fileName) = 0;
  // Writes the selected sample of the song's selected instrument into the folder, as FLAC
  // when the data fits it, else as WAV; a writer without one answers false.
  virtual bool WriteSelectedSampleFile(const TDirectory& folder, const TString& fileName) { return false; }
  // Writes the selected modulation set of the selected instrument as a modulation-set file;
  // a writer without one answers false.
  virtual bool WriteModulationSetFile(const TDirectory& folder, const TString& fileName) { return false; }
  // Writes the selected instrument's samples as a multi-sample file with its samples folder;
  // a writer without one answers false.
  virtual bool WriteMultiSampleFile(const TDirectory& folder, const TString& fileName) { return false; }
  // Writes the selected phrase of the selected instrument as a phrase file; a writer without
  // one answers false.
  virtual bool WritePhraseFile(const TDirectory& folder, const TString& fileName) { return false; }
  // Writes a copy of the chain as an effect-chain file at the path ("*.xkvt" added when the
  // path has no extension); failures are reported by the writer and answered with false.
  virtual bool SaveDeviceChainFile(TFilterDeviceContainer& chain, const TString& path) { return false; }
};

// Through the current instance's hook: false without one.
bool WriteInstrumentFileThroughHook(const TDirectory& folder, const TString& fileName);
bool WriteSelectedSampleFileThroughHook(const TDirectory& folder, const TString& fileName);
bool WriteModulationSetFileThroughHook(const TDirectory& folder, const TString& fileName);
bool WriteMultiSampleFileThroughHook(const TDirectory& folder, const TString& fileName);
bool WritePhraseFileThroughHook(const TDirectory& folder, const TString& fileName);
bool SaveDeviceChainFileThroughHook(TFilterDeviceContainer& chain, const TString& path);
