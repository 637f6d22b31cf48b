#pragma once

// TBusyCursor: a guard on the stack around something the user waits for (creating, loading or
// saving a document, quitting). While it lives the Busy shape is shown and pinned, so the
// shapes views set as the mouse moves do not replace it; when it ends, the shape and pin it
// found come back. Nested guards restore in reverse order, each the state it found.
//
// Before the application's start succeeded, or without a main window, a guard changes nothing
// and restores nothing. Every guard counts as an open busy scope (OpenScopes), whatever it
// showed. GUI thread only.

#include <cstdint>

class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

  // Busy scopes open on the GUI thread.
  static int32_t OpenScopes() { return sOpenScopes; }

private:
  static inline int32_t sOpenScopes = 0;

  int32_t mSavedIndex = -1;
  bool mSavedPinned = false;
  // Cleared when the guard did nothing (a saved index of -1, no cursor image, is restored).
  bool mActive = true;
};
