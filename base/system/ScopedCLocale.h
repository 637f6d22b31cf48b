#pragma once

// TScopedCLocale: switches one category of the C library's locale (LC_NUMERIC, LC_CTYPE, ...)
// to a named locale ("C") for the calling thread, for the scope's lifetime, so that numbers
// are read and written in one fixed form whatever the host's locale is. The switch is made
// with a per-thread locale (uselocale): the process's global locale and every other thread
// stay as they are. The thread's previous locale comes back on every exit path. When the
// category already has that name, or the locale cannot be made, nothing changes.
//
//   TScopedCLocale numeric(LC_NUMERIC, "C");
//   TScopedCLocale characterTypes(LC_CTYPE, "C");
//
// A scope belongs to the thread that made it; nested scopes end in reverse order.

#include <locale.h>

class TScopedCLocale {
public:
  TScopedCLocale(int category, const char* name);
  ~TScopedCLocale();
  TScopedCLocale(const TScopedCLocale&) = delete;
  TScopedCLocale& operator=(const TScopedCLocale&) = delete;

  // True when the scope switched the thread's locale.
  bool Switched() const { return mOwnLocale != nullptr; }

private:
  locale_t mPreviousLocale = nullptr;
  locale_t mOwnLocale = nullptr;
};

// The names it also goes by, so that a search under either finds it.
using TScopedLocale = TScopedCLocale;

// The name of the category in the calling thread's current locale ("C", "de_DE.UTF-8", ...);
// empty when it cannot be told.
const char* CurrentLocaleName(int category);
