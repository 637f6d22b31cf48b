#pragma once

// TWavImportPrefs: how sample files are imported: with their loops, and with a guessed beat
// sync. The song views' preferences store one; the file handler works on a copy that the
// import dialog fills.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TWavImportPrefs : public TDocumentNode {
public:
  TWavImportPrefs();
  ~TWavImportPrefs() override;

  // Copies every value through its observable, so observers hear of each change; assigning
  // the object to itself changes nothing.
  TWavImportPrefs& operator=(const TWavImportPrefs& other);

  TObservableBaseType<bool> mImportLoops{true};
  TObservableBaseType<bool> mAutoGuessBeatSync{true};
};
