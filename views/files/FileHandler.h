#pragma once

// TFileHandler: the instance's loading and saving of files by kind, into and out of the
// current song. This form handles instrument files, with the instrument document alone: the
// archive holds "Instrument.xml", and sample data neither goes out nor comes back.
//
// Everything here runs on the GUI thread.

#include "base/core/Singleton.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "views/ViewsGlobalStorageSlots.h"

class TFileHandler : public TSingleton<TFileHandler> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFileHandler;
  // The kinds this form loads.
  static constexpr int kFileKindInstrument = 2;

  TFileHandler();
  ~TFileHandler() override;

  // Writes the current song's selected instrument as an instrument file; false, after logging
  // the reason, when there is none or writing failed.
  bool SaveInstrument(const TDirectory& folder, const TString& fileName);
  // Loads the file as the kind into the current song: an instrument replaces the song's
  // selected instrument. A file that does not read throws TReadableException with the reason;
  // the song is left as it was then.
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int options);
};
