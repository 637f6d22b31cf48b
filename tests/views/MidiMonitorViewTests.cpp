/*
 * Checks the MIDI monitor from its text up to its mouse handling. Plain functions come first: they
 * turn a time, a short message or a SysEx into finished lines, and the tests compare whole
 * strings, so padding and column widths count as behaviour. The filter predicates follow, run on a
 * local set of preferences. The fixture tests then put a view on a frame and share one set of
 * preferences with it: a click on a switch changes a preference, and that preference decides
 * whether the next message becomes a line in the console's store.
 */
#include "views/instrument/midi/MidiMonitorView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/values/SwitchButton.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/instrument/midi/MidiMonitorLines.h"
#include "views/prefs/MidiMonitorPrefs.h"

#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The channel column is the low nibble of the status plus one, so 0x90 gives 01 and 0x9F gives 16.
// A Note On with velocity 0 is named Note Off, a clock tick leaves the channel blank, and 0xF0
// arriving as a short message is named Invalid but still fills the channel column.
TEST(MidiMonitorLinesTest, ShortMessageLinesHaveFixedColumns) {
  // The time is in milliseconds: 3723004 = 3600000 + 2 * 60000 + 3 * 1000 + 4. Hours do not wrap
  // after a day, so 90000000 reads as 25 hours.
  EXPECT_EQ(Utf8(MidiMonitorTimeText(3723004)), "1:02:03.004");
  EXPECT_EQ(Utf8(MidiMonitorTimeText(90000000)), "25:00:00.000");
  const struct {
    uint32_t mTime;
    TMidiMessage mMessage;
    const char* mLine;
  } cases[] = {
      {3723004, {0x90, 60, 100, 0.0f},
       "1:02:03.004   90 3C 64   Keys                   01   Note On              C-5                              100"},
      {0, {0x9F, 60, 0, 0.0f},
       "0:00:00.000   9F 3C 00   Keys                   16   Note Off             C-5                              0"},
      {1, {0xF8, 0, 0, 0.0f},
       "0:00:00.001   F8 00 00   Keys                        Sys Realtime         MIDI Clock Tick                  "},
      {2, {0xF0, 0x43, 0x10, 0.0f},
       "0:00:00.002   F0 43 10   Keys                   01   Invalid                                               "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(MidiMonitorMessageLine(c.mTime, TString(u"Keys"), c.mMessage)), c.mLine);
  }
  // A device name longer than its column is cut.
  const TString longName(u"A device with a very long name");
  // The name starts at column 25: 11 characters of time, a gap of 3, 8 of hex bytes, a gap of 3.
  // It keeps 20 characters and a gap of 3 follows, hence the 23 compared.
  EXPECT_EQ(Utf8(MidiMonitorMessageLine(0, longName, {0x80, 0, 0, 0.0f})).substr(25, 23), "A device with a very   ");
}

TEST(MidiMonitorLinesTest, SysexLinesDumpTheBytesUnderTheDataColumn) {
  const std::vector<uint8_t> four = {0xF0, 0x43, 0x10, 0xF7};
  const std::vector<uint8_t> universal = {0xF0, 0x7E, 0x00, 0xF7};
  std::vector<uint8_t> hundred(100, 0x11);
  hundred.front() = 0xF0;
  hundred.back() = 0xF7;
  const std::vector<uint8_t> three = {0xF0, 0x43, 0xF7};
  // The second argument is the length before any cut; it differs from the bytes handed over only
  // in the last check.
  const auto lines = [](const std::vector<uint8_t>& bytes, uint64_t full) {
    return MidiMonitorSysexLines(5, TString(u"Synth"), {bytes.data(), bytes.size(), kMidiSysexComplete, 0.0f},
                                 full);
  };
  const std::vector<TMidiMonitorLine> yamaha = lines(four, four.size());
  ASSERT_EQ(yamaha.size(), 2u);
  EXPECT_EQ(Utf8(yamaha[0].mText), "0:00:00.005              Synth                       Sys Ex               Yamaha     "
                                    "                      ");
  EXPECT_EQ(Utf8(yamaha[1].mText), "              F0 43 10 F7 ");
  EXPECT_EQ(yamaha[1].mType, kMidiSystemExclusive);
  // A universal SysEx this short needs no separate dump line: its bytes stand at the end of the
  // header line.
  const std::vector<TMidiMonitorLine> universalLines = lines(universal, universal.size());
  ASSERT_EQ(universalLines.size(), 1u);
  EXPECT_EQ(universalLines[0].mType, kMidiUniversalSystemExclusive);
  EXPECT_TRUE(Utf8(universalLines[0].mText).ends_with("   F0 7E 00 F7 "));
  // A dump line holds 32 bytes of 3 characters each after an indent of 14. 100 bytes make a
  // header, three full lines of 96 characters and a last line with 4 bytes, 300 - 288 = 12
  // characters.
  const std::vector<TMidiMonitorLine> long100 = lines(hundred, hundred.size());
  ASSERT_EQ(long100.size(), 5u);
  EXPECT_EQ(long100[1].mText.Length(), 14 + 96);
  EXPECT_EQ(long100[4].mText.Length(), 14 + 300 - 288);
  // Three bytes, framing included, are too few for a SysEx and give no line at all, not even a
  // header.
  EXPECT_TRUE(lines(three, three.size()).empty());
  // A message the feed cut says how long it was.
  EXPECT_NE(Utf8(lines(hundred, 5000)[0].mText).find("(first 100 of 5000 bytes)"), std::string::npos);
}

TEST(MidiMonitorLinesTest, FiltersLetEachKindThroughByItsSwitch) {
  TMidiMonitorPrefs filters;
  // Untouched preferences hide active sensing but show the clock, so these two checks have to come
  // before the loop that turns the switches off.
  EXPECT_FALSE(MidiMonitorShowsMessage(filters, {0xFE, 0, 0, 0.0f}));
  EXPECT_TRUE(MidiMonitorShowsMessage(filters, {0xF8, 0, 0, 0.0f}));
  for (TObservableBaseType<bool>* flag :
       {&filters.mNoteFilterEnabled, &filters.mControllerFilterEnabled, &filters.mSystemFilterEnabled,
        &filters.mClockFilterEnabled, &filters.mMmcFilterEnabled, &filters.mActiveSensingFilterEnabled}) {
    flag->SetValue(false);
  }
  const TMidiMessage hidden[] = {{0x90, 1, 1, 0.0f}, {0x90, 1, 0, 0.0f}, {0xB0, 121, 0, 0.0f},
                                 {0xE0, 0, 0, 0.0f}, {0xF2, 0, 0, 0.0f}, {0xFF, 0, 0, 0.0f}, {0xFA, 0, 0, 0.0f}};
  for (const TMidiMessage& message : hidden) {
    EXPECT_FALSE(MidiMonitorShowsMessage(filters, message)) << int(message.mStatus);
  }
  // With all six switches off a short message of status 0xF0 still passes, as none of them covers
  // it.
  EXPECT_TRUE(MidiMonitorShowsMessage(filters, {0xF0, 0, 0, 0.0f}));
  // A MIDI Machine Control command: 0x7F marks universal real time, the next 0x7F addresses all
  // devices, and 0x06 introduces the command. Its own switch alone brings it back below, while the
  // system switch stays off.
  const uint8_t mmc[] = {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
  const TMidiSysexMessage mmcSysex{mmc, sizeof mmc, kMidiSysexComplete, 0.0f};
  EXPECT_FALSE(MidiMonitorShowsSysex(filters, mmcSysex));
  filters.mMmcFilterEnabled.SetValue(true);
  EXPECT_TRUE(MidiMonitorShowsSysex(filters, mmcSysex));
  filters.mNoteFilterEnabled.SetValue(true);
  EXPECT_TRUE(MidiMonitorShowsMessage(filters, {0x90, 1, 0, 0.0f}));
}

// The view gets the address of mFilters, so that member is declared before mMonitor and outlives
// it. The frame is used only between the base class's SetUp and TearDown, and the view leaves the
// frame before its pointer is cleared.
class MidiMonitorViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mMonitor = new TMidiMonitorView(&mFilters);
    mFrame->SetSize(720, 400);
    mMonitor->SetSize(700, 380);
    mFrame->InsertChild(mMonitor.Get(), mFrame->ChildCount());
  }
  void TearDown() override {
    mFrame->RemoveChild(mMonitor.Get());
    mMonitor = nullptr;
    ValueWidgetTest::TearDown();
  }
  void Click(const TView& view) {
    const TPointT<int> at = CentreOf(view);
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
  }
  // Finds a switch through the text beside it: the result is the sibling just before the text view
  // whose text equals the label. It is null when no text matches or the text is its row's first
  // child; with several matches the last one visited wins.
  TView* SwitchLabelled(const char16_t* label) {
    TView* found = nullptr;
    VisitViews(*mMonitor, [&](TView& view) {
      if (auto* text = dynamic_cast<TTextView*>(&view); text && text->Text() == TString(label)) {
        TView* row = view.Parent();
        for (int i = 1; i < row->ChildCount(); ++i) {
          if (row->ChildAt(i) == &view) {
            found = row->ChildAt(i - 1);
          }
        }
      }
    });
    return found;
  }
  static void VisitViews(TView& view, const std::function<void(TView&)>& visit) {
    visit(view);
    for (int i = 0; i < view.ChildCount(); ++i) {
      VisitViews(*view.ChildAt(i), visit);
    }
  }

  TMidiMonitorPrefs mFilters;
  TPtr<TMidiMonitorView> mMonitor;
};

// The line added first is the widest, so dropping the oldest lines also drops the one that
// WidestLine points to, and the index must be worked out anew. The 1001st line leaves 1000 - 200 +
// 1 = 801 lines, and the new one, wider than the rest, is at index 800.
TEST_F(MidiMonitorViewTest, TheStoreKeepsAThousandLinesAndDropsTheOldestTwoHundred) {
  TMidiMonitorConsole& console = *mMonitor->Console();
  console.AddLine(TString(u"the widest line of them all"), kMidiNoteOn);
  for (int i = 1; i < TMidiMonitorConsole::kMaximumLines; ++i) {
    console.AddLine(TString(u"line"), kMidiNoteOn);
  }
  EXPECT_EQ(console.Lines().size(), 1000u);
  EXPECT_EQ(console.WidestLine(), 0);
  console.AddLine(TString(u"a longer one"), kMidiNoteOff);
  EXPECT_EQ(console.Lines().size(), 801u);
  EXPECT_EQ(console.WidestLine(), 800);
  EXPECT_EQ(console.Lines().back().mType, kMidiNoteOff);
}

TEST_F(MidiMonitorViewTest, TheSwitchesAndTheClearButtonWorkWithTheMouse) {
  mMonitor->AddMessage(TString(u"Keys"), {0x90, 60, 100, 1.0f});
  ASSERT_EQ(mMonitor->Console()->Lines().size(), 1u);
  TView* notes = SwitchLabelled(u"Notes");
  ASSERT_NE(notes, nullptr);
  Click(*notes);
  EXPECT_FALSE(mFilters.mNoteFilterEnabled.Value());
  // Velocity 0 still counts as a note, so this one is filtered out. Controller 123 is a channel
  // mode message and gets through, which makes two lines; the note logged before the click stays,
  // since a switch affects later messages only.
  mMonitor->AddMessage(TString(u"Keys"), {0x90, 60, 0, 1.0f});
  mMonitor->AddMessage(TString(u"Keys"), {0xB0, 123, 0, 1.0f});
  ASSERT_EQ(mMonitor->Console()->Lines().size(), 2u);
  EXPECT_EQ(mMonitor->Console()->Lines().back().mType, kMidiChannelMode);
  Click(*mMonitor->ClearButton());
  EXPECT_TRUE(mMonitor->Console()->Lines().empty());
  // An empty store has no widest line, which is told by -1, not by index 0.
  EXPECT_EQ(mMonitor->Console()->WidestLine(), -1);
}

TEST_F(MidiMonitorViewTest, LinesArriveWhileHiddenAndShowTheNewestWhenShown) {
  mMonitor->SetVisible(false);
  for (int i = 0; i < 200; ++i) {
    mMonitor->AddMessage(TString(u"Keys"), {0x90, 60, 100, 1.0f});
  }
  EXPECT_EQ(mMonitor->Console()->Lines().size(), 200u);
  mMonitor->SetVisible(true);
  TMidiMonitorConsole& console = *mMonitor->Console();
  // The content must be taller than the viewport, or the bottom position compared next would not
  // be a real scroll offset.
  EXPECT_GT(console.Height(), console.GetViewportRect().mHeight);
  EXPECT_EQ(console.GetScrollPosition().mY, console.Height() - console.GetViewportRect().mHeight);
}

}  // namespace
