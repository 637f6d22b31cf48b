#pragma once

// TSample: one sample of an instrument's sample generator. This form holds the sample's
// volume and its file reference; sample data comes with the sample buffers, so no sample of
// this form holds any.
//
// The file reference (mFileName) is empty, "//File:" + path (the data equals that file) or
// "//Temp:" + path (the program wrote the data to a temporary file of the song).

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TSample : public TDocumentNode {
public:
  TSample();
  ~TSample() override;

  // Stores "//Temp:" + path, or "//File:" + path; an empty path clears the reference.
  void SetFileReference(const TString& path, bool isTemporary);
  // For a "//Temp:" reference: clears it without recording undo and returns the path; else the
  // empty text.
  TString TakeTempFileReference();
  // An alias shows a stretch of the generator's first sample and owns no data of its own.
  bool IsAlias() const { return false; }
  // Writes the data to a temporary file of the song unless an unchanged file holds it already;
  // nothing to write while samples hold no data.
  void EnsureBackedByFile(bool recordUndo) {}

  // A linear gain.
  TObservableBaseType<float> mVolume{1.0f};
  TObservableBaseType<TString> mFileName;
};
