#include "app/application/BusyCursor.h"

#include "app/application/Application.h"
#include "app/windows/Cursor.h"

TBusyCursor::TBusyCursor() {
  ++sOpenScopes;
  const TApplication* application = GetApplication();
  TCursor* cursor = TCursor::Instance();
  if (!application || !application->IsRunning() || !application->MainWindow() || !cursor) {
    mActive = false;
    return;
  }
  mSavedIndex = cursor->CurrentIndex();
  mSavedPinned = cursor->IsPinned();
  cursor->Set(TCursor::kBusyCursor, TCursor::kSetAndPin);
}

TBusyCursor::~TBusyCursor() {
  --sOpenScopes;
  if (mActive) {
    if (TCursor* cursor = TCursor::Instance()) {
      cursor->Set(mSavedIndex, mSavedPinned ? TCursor::kSetAndPin : TCursor::kSetAndUnpin);
    }
  }
}
