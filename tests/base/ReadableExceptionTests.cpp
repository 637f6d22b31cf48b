/*
 * Checks that making a TReadableException hands one entry to the log's observer, and that its
 * message survives copying, rethrowing, a failing log and a failing heap. The fixture installs
 * RecordEntry, which appends to gEntries, and two tests swap in observers that misbehave. The
 * out-of-memory test also works on a message shared by the whole process, so it clears that text
 * before and after use.
 */
#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds category and text as own copies of the characters, in the order of arrival. It outlives
// the fixture, so it is emptied on both sides of a test.
std::vector<std::pair<std::u16string, std::u16string>> gEntries;

void RecordEntry(const TString& category, const TString& text) {
  gEntries.emplace_back(category.Chars(), text.Chars());
}

void ThrowingObserver(const TString&, const TString&) { throw std::runtime_error("the log failed"); }

// An exception made while the log writes an entry.
void ReenteringObserver(const TString& category, const TString& text) {
  // Recording comes first, so the outer entry has index 0. Were the inner exception logged too,
  // this observer would run again and add a second one.
  RecordEntry(category, text);
  TReadableException inner(TString(u"made inside the log"));
}

// Watches the entries that reach the log for the test's lifetime.
class ReadableExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEntries.clear();
    SetLogEntryObserver(&RecordEntry);
  }
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    gEntries.clear();
  }
};

TEST_F(ReadableExceptionTest, ANewExceptionIsLoggedOnceAndItsCopiesAreNot) {
  try {
    try {
      throw TReadableException(TString(u"abc"));
    } catch (const TReadableException& e) {
      const TReadableException copy(e);
      EXPECT_EQ(copy.Message(), TString(u"abc"));
      // Equal buffers, not just equal text, show that the copy shares the string.
      EXPECT_EQ(copy.Message().Buffer(), e.Message().Buffer());
      // Passes on the same exception object without constructing a new one, so the count checked
      // below stays at one.
      throw;
    }
  } catch (const TReadableException& e) {
    EXPECT_EQ(e.Message(), TString(u"abc"));
  }
  ASSERT_EQ(gEntries.size(), 1u);
  EXPECT_EQ(gEntries[0].first, u"Exception");
  EXPECT_EQ(gEntries[0].second, u"abc");
}

TEST_F(ReadableExceptionTest, WhatGivesTheMessageInTheSystemCodePage) {
  const TReadableException e(TString(u"Datei \u00BBk\u00F6rper.wav\u00AB fehlt"));
  // The expected bytes are UTF-8: U+00BB becomes C2 BB and U+00F6 becomes C3 B6. A hex escape runs
  // on while hex digits follow; here k, r and the blanks end them.
  EXPECT_STREQ(e.what(), "Datei \xC2\xBBk\xC3\xB6rper.wav\xC2\xAB fehlt");
  const std::exception& base = e;
  EXPECT_STREQ(base.what(), e.what());
}

TEST_F(ReadableExceptionTest, AFailingLogDoesNotStopTheException) {
  SetLogEntryObserver(&ThrowingObserver);
  // Should the observer's std::runtime_error escape from the constructor, the type would not match
  // and this check would fail.
  EXPECT_THROW(throw TReadableException(TString(u"still thrown")), TReadableException);
  SetLogEntryObserver(&ReenteringObserver);
  const TReadableException outer(TString(u"outer"));
  // The exception made inside the log is not logged again.
  ASSERT_EQ(gEntries.size(), 1u);
  EXPECT_EQ(gEntries[0].second, u"outer");
}

TEST_F(ReadableExceptionTest, OutOfMemoryCarriesThePreparedText) {
  SetOutOfMemoryMessage(TString());
  {
    const TOutOfMemoryException early;
    EXPECT_TRUE(early.Message().IsEmpty());
  }
  PrepareOutOfMemoryMessage();
  try {
    throw TOutOfMemoryException();
  } catch (const TReadableException& e) {
    EXPECT_EQ(e.Message(), TString(u"Out of Memory! Please try to free up some memory and try again."));
    // Shared with the prepared text: throwing needed no memory for it.
    EXPECT_EQ(e.Message().Buffer(), OutOfMemoryMessage().Buffer());
  }
  // One entry comes from the early exception with its empty text and one from the thrown
  // exception. The one made on the failing heap comes later and is not counted here.
  ASSERT_EQ(gEntries.size(), 2u);
  EXPECT_EQ(gEntries[0], std::make_pair(std::u16string(u"Exception"), std::u16string(u"")));
  EXPECT_EQ(gEntries[1].second, u"Out of Memory! Please try to free up some memory and try again.");
  {
    // Even with a failing heap the exception can be made (only its log entry needs memory).
    const TestEnvironment::TScopedFailingHeap failingHeap;
    const TOutOfMemoryException e;
    EXPECT_EQ(e.Message().Buffer(), OutOfMemoryMessage().Buffer());
  }
  SetOutOfMemoryMessage(TString());
}

}  // namespace
