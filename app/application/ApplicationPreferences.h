#pragma once

// TApplicationPreferences: the root document of the application's preferences, the file
// "Config.xml" in the user settings folder. The framework's own preferences are its child
// "GraphPortPrefs" (GraphPortPrefs.h); the product derives its preferences root from this class
// and adds its members, answering the same Load and Save.
//
// One per plug-in instance, an instance singleton. The application creates and loads it at its
// start (TApplication::LoadPreferences) and saves and releases it at its shut-down; in between
// nothing is written. A missing file is no error (the constructed values apply); a file that
// cannot be read is shown as an error status message with the reader's text and the start goes
// on; a file that cannot be written is shown as a warning.
//
//   TSingleton<TApplicationPreferences>::CreateInstance();   // after the windowing start-up
//   TApplicationPreferences::Instance()->Load();
//
// (The singleton's CreateInstance is named with its base: a document node has a CreateInstance
// of its own, the empty node of its class.)
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "base/core/Ptr.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/DocumentRoot.h"

class TGraphPortPrefs;

// The user settings folder joined with "Config.xml".
TString ConfigFilePath();

class TApplicationPreferences : public TSingleton<TApplicationPreferences>, public TDocumentRoot {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotApplicationPreferences;

  // Takes the instance's graph-port preferences as its child; they must exist (the windowing
  // start-up makes them): without them a TReadableException tells so, since preferences saved
  // without that child would lose the saved ones.
  TApplicationPreferences();
  ~TApplicationPreferences() override;

  // Reads ConfigFilePath when it names an existing file.
  virtual void Load();
  // Writes ConfigFilePath.
  virtual void Save();

  TGraphPortPrefs* GraphPortPrefs() const { return mpGraphPortPrefs.Get(); }

private:
  TPtr<TGraphPortPrefs> mpGraphPortPrefs;
};
