/*
 * Gives the calling thread a private locale that differs from its current one in the requested
 * category, and restores the former one when the scope ends. The work is skipped if
 * CurrentLocaleName already reports the wanted name.
 */
#include "base/system/ScopedCLocale.h"

#include <langinfo.h>
#include <cstring>

namespace {

// 0 marks a category that is not supported; the constructor then changes nothing.
int CategoryMask(int category) {
  switch (category) {
    case LC_CTYPE:
      return LC_CTYPE_MASK;
    case LC_NUMERIC:
      return LC_NUMERIC_MASK;
    case LC_TIME:
      return LC_TIME_MASK;
    case LC_COLLATE:
      return LC_COLLATE_MASK;
    case LC_MONETARY:
      return LC_MONETARY_MASK;
    case LC_MESSAGES:
      return LC_MESSAGES_MASK;
    case LC_ALL:
      return LC_ALL_MASK;
    default:
      return 0;
  }
}

}  // namespace

const char* CurrentLocaleName(int category) {
  const locale_t current = ::uselocale(static_cast<locale_t>(nullptr));
  const char* name = nullptr;
  if (current == LC_GLOBAL_LOCALE) {
    // Only asks: the global locale is never set here.
    name = ::setlocale(category, nullptr);
  } else if (category != LC_ALL) {
    name = ::nl_langinfo_l(_NL_LOCALE_NAME(category), current);
  }
  return name ? name : "";
}

TScopedCLocale::TScopedCLocale(int category, const char* name) {
  const int mask = CategoryMask(category);
  if (mask == 0 || !name || std::strcmp(CurrentLocaleName(category), name) == 0) {
    return;
  }
  const locale_t current = ::uselocale(static_cast<locale_t>(nullptr));
  // newlocale consumes the base it is given, so it gets a copy and the thread's current locale
  // stays valid for the destructor to restore.
  const locale_t base = ::duplocale(current);
  if (!base) {
    return;
  }
  const locale_t own = ::newlocale(mask, name, base);
  if (!own) {
    // newlocale leaves its base to the caller when it fails.
    ::freelocale(base);
    return;
  }
  mOwnLocale = own;
  mPreviousLocale = ::uselocale(own);
}

TScopedCLocale::~TScopedCLocale() {
  // The thread must leave its own locale before that is freed, since freeing a locale still in use
  // is undefined.
  if (mOwnLocale) {
    ::uselocale(mPreviousLocale);
    ::freelocale(mOwnLocale);
  }
}
