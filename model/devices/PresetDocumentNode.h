#pragma once

// TPresetDocumentNode: the base of document nodes that are stored in and restored from preset
// files (devices, chains, instruments, samples, phrases, pattern tracks). A subclass supplies
// what differs per node kind: its preset type name, folders and file patterns, how its
// settings are reset, and how one preset file is read and written. This form holds those
// slots.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"

#include <vector>

// A folder searched for presets, and the library name given to every preset found below it.
struct TPresetFolder {
  TDirectory mFolder;
  TString mLibrary;
};

class TPresetDocumentNode : public TDocumentNode {
public:
  TPresetDocumentNode() { InitTypeName(); }

  // The name of the preset kind, used in dialog titles.
  virtual TString PresetTypeName() const = 0;
  // The factory folders; the first is also the cache key of the factory list.
  virtual std::vector<TPresetFolder> PresetFolderNames() const = 0;
  // The user preset folder.
  virtual TDirectory PresetFolderName() const = 0;
  // The file pattern of new preset files ("*.xkdp").
  virtual TString PresetFileFilter() const = 0;
  // The file patterns searched when presets are listed.
  virtual std::vector<TString> PresetFileExtensions() const = 0;
  // Puts the node's settings back to their initial values.
  virtual void ResetToDefaults() = 0;
  // Reads or writes one preset file; false on failure, which the subclass has reported.
  virtual bool LoadPreset(const TString& path) = 0;
  virtual bool SavePreset(const TString& path) = 0;
};
