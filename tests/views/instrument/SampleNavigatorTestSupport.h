/*
 * Builds a navigator wired to a real generator view and replaces just one thing, the query for
 * sounding samples. A test sets the fake's globals, acts through the row and key helpers, then
 * reads rows or model values back. SetUp installs the fake before either view exists, and TearDown
 * releases the views before it takes the fake and the singletons away. Helpers go through the
 * list's own entry points, so a click or key runs the list's real handling.
 */
#pragma once

// What the sample navigator's tests share: the navigator beside a sample generator view, with
// the playing samples faked, and helpers that read its rows and drive its keys and menu.

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "document/Observer.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

inline constexpr int kNavigatorControl = TKeyboardKey::kControlModifier;
inline constexpr int kNavigatorInsertKey = 101;

// Sample indices the fake reports as sounding. These globals outlive a single test, so SetUp
// resets all three.
inline std::vector<int> gNavigatorPlaying;
inline int gNavigatorQueries = 0;
inline bool gNavigatorPlayerExists = true;
// The caller sizes the vector, and the fake only raises flags in it, never clears one. Indices
// outside it are skipped: with two samples, a playing list of {1, 5} marks only sample 1. A
// missing player still counts as a query but leaves the flags untouched and returns false.
inline bool FakeNavigatorPlayingSamples(int, std::vector<bool>& sounding) {
  ++gNavigatorQueries;
  if (!gNavigatorPlayerExists) {
    return false;
  }
  for (const int sample : gNavigatorPlaying) {
    if (sample >= 0 && size_t(sample) < sounding.size()) {
      sounding[size_t(sample)] = true;
    }
  }
  return true;
}

// Counts the code-3 notifications of an observable and how deep they nest.
struct TNavigatorNotificationCounter : public TObserver {
  TNavigatorNotificationCounter() : TObserver(kThreadRoleGui) {}
  void OnNotified(TObservable*, int code) {
    if (code == TObservable::kWillChange) {
      // Two pairs in a row give a count of 2 and a maximum depth of 1, while a pair inside another
      // gives 2 and 2.
      mMaxDepth = std::max(mMaxDepth, ++mDepth);
    } else if (code == TObservable::kDidChange) {
      --mDepth;
      ++mCount;
    }
  }
  // Call this only between complete pairs; inside one, the closing notification would take the
  // depth to -1.
  void Reset() { mCount = mDepth = mMaxDepth = 0; }
  int mCount = 0;
  int mDepth = 0;
  int mMaxDepth = 0;
};

class SampleNavigatorListViewTest : public KeyzoneViewTest {
protected:
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    // The list's search field has a clear button; the modulation page's device list its tree
    // pictures.
    CopyShippedIcons({"Clear.bmp", "ArrowDown.bmp", "ArrowUp.bmp", "Node_Collapsed.bmp", "Node_Expanded.bmp",
                      "Node_Star.bmp"});
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    TNoteOnOffInputHandler::CreateInstance();
    gNavigatorPlaying.clear();
    gNavigatorQueries = 0;
    gNavigatorPlayerExists = true;
    TSampleNavigatorListView::SetPlayingSamplesQuery(&FakeNavigatorPlayingSamples);
    mGeneratorView =
        PlaceView(new TSampleGeneratorView(mSong.Get(), RegisteredEditorDoors()), {0, 0, 640, 400});
    // The navigator receives the generator view as a constructor argument, so that view has to be
    // created first. It sits directly right of it, starting at x 640.
    mNavigator =
        PlaceView(new TSampleNavigatorView(mGeneratorView.Get(), mSong.Get(), RegisteredEditorDoors()),
                  {640, 0, 260, 720});
  }
  void TearDown() override {
    // Released in the reverse order of creation, the navigator before the view it was given.
    mNavigator = nullptr;
    mGeneratorView = nullptr;
    TSampleNavigatorListView::SetPlayingSamplesQuery(nullptr);
    TNoteOnOffInputHandler::DestroyInstance();
    TInstrumentEditorPrefs::DestroyInstance();
    KeyzoneViewTest::TearDown();
  }
  TSampleNavigatorListView& List() const { return *mNavigator->ListView(); }
  TSampleSplitMapContainerView& ZoneEditor() const {
    return mGeneratorView->KeyzoneMapView().ContentView().Container();
  }
  // Samples with note ranges, outside undo.
  void MakeZones(const std::vector<std::pair<int, int>>& ranges) {
    FillSamples(int(ranges.size()));
    for (size_t index = 0; index < ranges.size(); ++index) {
      // The pairs hold the lowest and highest note, in sample order: {{0, 119}} makes one sample
      // covering notes 0 to 119.
      Mapping(int(index)).SetNoteRange(TRange<int>(ranges[index].first, ranges[index].second));
    }
    mSong->ClearUndoHistory();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int row = 0; row < List().ItemCount(); ++row) {
      names.push_back(Utf8(List().RowDisplayName(row)));
    }
    return names;
  }
  std::vector<std::string> ColumnTexts(int row) const {
    std::vector<std::string> texts;
    for (const TString& text : List().RowColumnTexts(row)) {
      texts.push_back(Utf8(text));
    }
    return texts;
  }
  void ClickRow(int row, int modifiers = 0) {
    // RowRect counts from the first visible row, so with the list scrolled to row 5, row 7 is
    // asked for as 2.
    const TRectT<int> rect = List().RowRect(row - List().FirstRow());
    Press(rect.mX + 40, rect.mY + rect.mHeight / 2, modifiers);
    mMouse->Send(rect.mX + 40, rect.mY + rect.mHeight / 2, kMouseLeftUp, modifiers);
  }
  bool Key(int code, int modifiers = 0, int repeat = 0) {
    return List().OnKeyDown(TKeyboardKey(code, modifiers), 0, repeat);
  }
  // The key code is 0, so the list can recognise the shortcut only by its letter and modifier.
  bool ControlKey(char16_t letter) { return List().OnKeyDown(TKeyboardKey(0, kNavigatorControl, letter), 0, 0); }
  // Returns the first entry with that name, or null. The entry still belongs to the vector, so the
  // pointer must not outlive it.
  TMenuEntry* MenuEntry(std::vector<TPtr<TMenuEntry>>& entries, const char* name) const {
    for (const TPtr<TMenuEntry>& entry : entries) {
      if (Utf8(entry->mName) == name) {
        return entry.Get();
      }
    }
    return nullptr;
  }

  // The navigator alone, moved to the frame's corner.
  TPtr<TSurface> DrawNavigator() {
    // The generator view stays hidden and the navigator stays moved afterwards, so layout checks
    // and clicks that rely on the original places belong before this call.
    mGeneratorView->SetVisible(false);
    mNavigator->SetPosition(0, 0);
    TPtr<TSurface> surface = Canvas(mNavigator->Width(), mNavigator->Height());
    mNavigator->DrawTree(*surface);
    return surface;
  }

  TPtr<TSampleGeneratorView> mGeneratorView;
  TPtr<TSampleNavigatorView> mNavigator;
};
