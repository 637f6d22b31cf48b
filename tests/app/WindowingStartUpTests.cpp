/*
 * Checks which services the windowing layer creates and destroys, in which order, and that each
 * global storage gets a set of its own. A probe installed in the start-up reports each step by
 * name, and a journal collects the names for comparison with the expected lists. Other tests
 * compare the instances seen inside a second storage with those of the first. FreeImage is
 * followed through a log line, since it is not initialised again while it is held.
 */
#include "app/services/WindowingStartUp.h"

#include "app/application/ApplicationPreferences.h"
#include "app/application/TimerDispatcher.h"
#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FreetypeLibrary.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/text/TextCoverage.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/windows/Cursor.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/core/LogEntry.h"
#include "document/DocumentClassRegistry.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WindowingStartUpTest = AppFrameworkTest;

// The probe is a free function without a context argument, so it finds the current journal here.
// Null means no journal is alive, and steps are then dropped.
std::vector<std::string>* gWindowingSteps = nullptr;
int gImageLibraryStarts = 0;

// Both the category and the whole text have to match, so a change of the log line's wording would
// leave the count at 0.
void CountImageLibraryStarts(const TString& category, const TString& text) {
  if (category == TString(u"GraphPort") && text == TString(u"Initializing Freeimage...")) {
    ++gImageLibraryStarts;
  }
}

void RecordWindowingStep(const char* step) {
  if (gWindowingSteps) {
    gWindowingSteps->push_back(step);
  }
}

// The steps the start-up and the shut-down go through, as they went.
class TWindowingStepJournal {
public:
  // The list is set before the probe that writes to it, and the destructor goes the other way
  // round. One journal may be alive at a time, as a second would take over the shared pointer and
  // clear it when it goes.
  TWindowingStepJournal() {
    gWindowingSteps = &mSteps;
    SetWindowingStartUpProbe(&RecordWindowingStep);
  }
  ~TWindowingStepJournal() {
    SetWindowingStartUpProbe(nullptr);
    gWindowingSteps = nullptr;
  }
  // Leaves the list empty, so the next call returns just the steps taken since this one.
  std::vector<std::string> Take() { return std::exchange(mSteps, {}); }

private:
  std::vector<std::string> mSteps;
};

TEST_F(WindowingStartUpTest, TheLayerStartsAndStopsInItsOrder) {
  TWindowingStepJournal journal;
  StartWindowing();
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"TGraphPortPrefs", "TApplicationEventQueue", "TTimerDispatcher", "TCursorImpl",
                                      "TClipboardGlobals", "TSurfaceImplGlobals", "TGraphPortImpl", "TFontEngine",
                                      "TWinKeyboardHandler", "TBitmapCache", "TKeyboardTranslator"}));
  EXPECT_TRUE(WindowingImageLibraryStarted());
  EXPECT_TRUE(IsFreetypeLibraryAlive());
  // The start-up also registers the document classes of the key bindings and the font settings,
  // each list class under its own name.
  for (const char* name : {"TKeyBinding", "TDocumentList<TKeyBinding>", "TKeyboardCategory",
                           "TDocumentList<TKeyboardCategory>", "TFontSettings", "TFontFileSettings"}) {
    EXPECT_TRUE(IsDocumentClassRegistered(TString(name))) << name;
  }
  const float* light = LightTextCoverageTable();
  const float* dark = DarkTextCoverageTable();
  EXPECT_EQ(light[0], 0.0f);
  EXPECT_LT(light[177], 1.0f);
  // The light table reaches full coverage at index 178 and stays there up to 256, so it has at
  // least 257 entries.
  for (int i = 178; i <= 256; ++i) {
    EXPECT_EQ(light[i], 1.0f) << i;
  }
  // The dark table lies below the straight line: the middle index 128 gives about 0.42 and not
  // 0.5.
  EXPECT_NEAR(dark[128], 0.4204f, 1e-4f);
  EXPECT_EQ(dark[256], 1.0f);

  // A preference document of the application is the fifth to go; the graph port's own slot
  // is emptied before, so its step is skipped.
  TSingleton<TApplicationPreferences>::CreateInstance();
  TGraphPort::DestroyInstance();
  ShutDownWindowingAndGraphics();
  // This is not the start-up list reversed: the keyboard handler goes before the translator
  // although it was made earlier, and the event queue outlives the services that were made after
  // it. FreeImage is let go last.
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"~TWinKeyboardHandler", "~TKeyboardTranslator", "~bitmaps", "~TGraphPortPrefs",
                                      "~TApplicationPreferences", "~TFontEngine", "~TSurfaceImplGlobals",
                                      "~TClipboardGlobals", "~TCursorImpl", "~TTimerDispatcher",
                                      "~TApplicationEventQueue", "~FreeImage"}));
  EXPECT_FALSE(WindowingImageLibraryStarted());
  EXPECT_FALSE(IsFreetypeLibraryAlive()) << "FreeType goes with the last font";
}

TEST_F(WindowingStartUpTest, ALaterInstanceGetsItsOwnSetWithoutAnotherStartUp) {
  TWindowingStepJournal journal;
  StartWindowing();
  // Throws away the steps of the first start-up, so the check inside the second storage sees new
  // ones alone.
  journal.Take();
  TCursor* const cursor = TCursor::Instance();
  TClipboardGlobals* const clipboards = TClipboardGlobals::Instance();
  TApplicationEventQueue* const queue = TApplicationEventQueue::Instance();
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(clipboards, nullptr);

  // The scope below makes the new storage current, and Instance() then answers from it. The first
  // set stays alive meanwhile, so different addresses really mean different objects.
  const int32_t second = CreateGlobalStorage();
  {
    const TGlobalStorageScope secondInstance(second);
    EXPECT_TRUE(journal.Take().empty()) << "the registered creators make the set, not the start-up";
    EXPECT_NE(TCursor::Instance(), nullptr);
    EXPECT_NE(TCursor::Instance(), cursor);
    EXPECT_NE(TClipboardGlobals::Instance(), nullptr);
    EXPECT_NE(TClipboardGlobals::Instance(), clipboards);
    EXPECT_NE(TApplicationEventQueue::Instance(), queue);
    EXPECT_NE(TTimerDispatcher::Instance(), nullptr);
    EXPECT_NE(TSingleton<TFontEngine>::Instance(), nullptr);
    EXPECT_NE(TGraphPort::Instance(), nullptr);
  }
  // Destroyed once the scope has ended and the first storage is current again, whose cursor has to
  // be untouched.
  DestroyGlobalStorage(second);
  EXPECT_EQ(TCursor::Instance(), cursor);

  // A start-up while FreeImage is held does not initialise it again.
  gImageLibraryStarts = 0;
  SetLogEntryObserver(&CountImageLibraryStarts);
  StartWindowing();
  SetLogEntryObserver(nullptr);
  EXPECT_EQ(gImageLibraryStarts, 0);
  EXPECT_TRUE(WindowingImageLibraryStarted());
}

TEST_F(WindowingStartUpTest, EveryInstanceGetsItsOwnPreferencesAndQueue) {
  StartWindowing();
  TGraphPortPrefs* const prefs = TGraphPortPrefs::Instance();
  TApplicationEventQueue* const queue = TApplicationEventQueue::Instance();
  ASSERT_NE(prefs, nullptr);
  ASSERT_NE(queue, nullptr);
  TBitmapCache* const bitmaps = TBitmapCache::Instance();
  ASSERT_NE(bitmaps, nullptr);
  // Instance() hands out a bare pointer and adds no reference of its own.
  EXPECT_EQ(prefs->ReferenceCount(), 1) << "the slot's reference";

  const int32_t second = CreateGlobalStorage();
  {
    const TGlobalStorageScope secondInstance(second);
    EXPECT_NE(TGraphPortPrefs::Instance(), nullptr);
    EXPECT_NE(TGraphPortPrefs::Instance(), prefs);
    EXPECT_NE(TApplicationEventQueue::Instance(), nullptr);
    EXPECT_NE(TApplicationEventQueue::Instance(), queue);
    EXPECT_NE(TBitmapCache::Instance(), nullptr);
    EXPECT_NE(TBitmapCache::Instance(), bitmaps);
  }
  DestroyGlobalStorage(second);
  EXPECT_EQ(TGraphPortPrefs::Instance(), prefs);
}

TEST_F(WindowingStartUpTest, TheShutDownEmptiesTheSlotsAndSkipsEmptyOnes) {
  StartWindowing();
  TSingleton<TApplicationPreferences>::CreateInstance();
  // This extra reference keeps the preferences alive through the shut-down, so their count and
  // parent can be looked at afterwards.
  TPtr<TGraphPortPrefs> stillHeld(TGraphPortPrefs::Instance());

  ShutDownWindowingAndGraphics();
  EXPECT_EQ(TGraphPortPrefs::Instance(), nullptr);
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
  EXPECT_EQ(TApplicationEventQueue::Instance(), nullptr);
  EXPECT_EQ(TBitmapCache::Instance(), nullptr);
  EXPECT_EQ(stillHeld->ReferenceCount(), 1) << "the slot and the preferences let it go";
  EXPECT_EQ(stillHeld->Parent(), nullptr);

  // Runs with the slots already empty and has to pass over them. A start-up after that fills them
  // anew.
  ShutDownWindowingAndGraphics();
  StartWindowing();
  // The old object is still held, so its address cannot have been used again and a different
  // pointer proves a new object.
  EXPECT_NE(TGraphPortPrefs::Instance(), stillHeld.Get());
}

}  // namespace
