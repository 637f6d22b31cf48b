/*
 * Checks that TScopedCLocale switches one category for the calling thread only and restores it
 * however the scope is left. TThreadLocale first gives the thread a locale other than "C", since a
 * switch to "C" could not be seen otherwise. Names are compared within the thread, with a second
 * thread and with the global locale.
 */
#include "base/system/ScopedCLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Gives the calling thread a locale whose every category is "C.UTF-8" for the scope.
class TThreadLocale {
public:
  // A null result means that the system lacks this locale. The thread then keeps what it had, and
  // the tests stop at Made().
  TThreadLocale() : mLocale(::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
    if (mLocale) {
      mPrevious = ::uselocale(mLocale);
    }
  }
  // The previous locale goes back in first, because a locale must not be freed while a thread uses
  // it.
  ~TThreadLocale() {
    if (mLocale) {
      ::uselocale(mPrevious);
      ::freelocale(mLocale);
    }
  }
  // A copy would free the same locale twice.
  TThreadLocale(const TThreadLocale&) = delete;
  TThreadLocale& operator=(const TThreadLocale&) = delete;
  bool Made() const { return mLocale != nullptr; }

private:
  locale_t mLocale;
  locale_t mPrevious = nullptr;
};

// A null name asks for the current setting without changing it. The result is copied into a string
// because a later setlocale call may overwrite it.
std::string GlobalName(int category) { return ::setlocale(category, nullptr); }

}  // namespace

TEST(ScopedCLocaleTest, SwitchesOneCategoryOfTheCallingThreadOnlyAndRestoresIt) {
  TThreadLocale userLocale;
  ASSERT_TRUE(userLocale.Made());
  const std::string globalNumeric = GlobalName(LC_NUMERIC);
  const std::string before = CurrentLocaleName(LC_NUMERIC);
  ASSERT_NE(before, "C");
  {
    TScopedCLocale numeric(LC_NUMERIC, "C");
    EXPECT_TRUE(numeric.Switched());
    EXPECT_STREQ(CurrentLocaleName(LC_NUMERIC), "C");
    EXPECT_EQ(CurrentLocaleName(LC_CTYPE), before) << "the other categories stay";
    std::string otherThread;
    // Joined at once, so the string is complete before it is read.
    std::thread([&otherThread] { otherThread = CurrentLocaleName(LC_NUMERIC); }).join();
    EXPECT_EQ(otherThread, globalNumeric) << "another thread still has the global locale";
    {
      TScopedCLocale nested(LC_NUMERIC, "C");
      EXPECT_FALSE(nested.Switched()) << "the category is \"C\" already";
    }
    EXPECT_EQ(GlobalName(LC_NUMERIC), globalNumeric) << "the global locale is never set";
  }
  EXPECT_EQ(CurrentLocaleName(LC_NUMERIC), before);
}

TEST(ScopedCLocaleTest, TheLocaleComesBackWhenTheScopeIsLeftByAnException) {
  TThreadLocale userLocale;
  ASSERT_TRUE(userLocale.Made());
  const std::string before = CurrentLocaleName(LC_CTYPE);
  try {
    TScopedCLocale characterTypes(LC_CTYPE, "C");
    EXPECT_STREQ(CurrentLocaleName(LC_CTYPE), "C");
    // The switch is undone during unwinding, before the handler is entered.
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CurrentLocaleName(LC_CTYPE), before);
}

TEST(ScopedCLocaleTest, AnUnknownLocaleChangesNothing) {
  // No particular locale is needed here: the name only has to be the same before and after.
  const std::string before = CurrentLocaleName(LC_NUMERIC);
  TScopedCLocale unknown(LC_NUMERIC, "xx_NOWHERE.nothing");
  EXPECT_FALSE(unknown.Switched());
  EXPECT_EQ(CurrentLocaleName(LC_NUMERIC), before);
}
