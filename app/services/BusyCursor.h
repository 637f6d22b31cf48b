#pragma once

// TBusyCursor: marks a scope in which the application is busy with something the user waits
// for (creating, loading or saving a document, quitting). The mouse cursor shows it once the
// cursors of the skin exist; until then the scope only counts how many are open.

#include <cstdint>

class TBusyCursor {
public:
  TBusyCursor() { ++sOpenScopes; }
  ~TBusyCursor() { --sOpenScopes; }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

  // Busy scopes open on the GUI thread.
  static int32_t OpenScopes() { return sOpenScopes; }

private:
  static inline int32_t sOpenScopes = 0;
};
