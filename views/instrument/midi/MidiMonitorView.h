#pragma once

// TMidiMonitorView: a live log of MIDI messages for one direction (in or out): a header of
// seven column captions over a scrolled console of fixed-column lines coloured by message
// type, then a row of filter switches bound to its TMidiMonitorPrefs ("Notes", "Controllers",
// "Clock", "MMC", "System", "Active Sensing") and a "Clear" button.
// TMidiMonitorConsole: the console, the line store (at most 1000 lines, trimmed by the oldest
// 200) and its painter. Lines arrive on the GUI thread only, from the commands that the MIDI
// monitor feed (MidiMonitorFeed.h) posts; while the console or an ancestor is hidden they are
// stored but neither sized nor scrolled to, which catches up when it shows again. A message
// without a time stamp takes the MIDI clock's time behind the monitor's door.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/Observable.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/hooks/Door.h"
#include "views/instrument/midi/MidiMonitorLines.h"

#include <array>
#include <deque>
#include <vector>

class TBackgroundView;
class TButton;
class TDynamicLayoutView;
class TFont;
class TMidiMonitorPrefs;
class TMidiMonitorTaps;
class TMidiMonitorView;
class TScrollerView;
class TSurface;

class TMidiMonitorConsole : public TScrollableContentView {
public:
  static constexpr int kMaximumLines = 1000;
  static constexpr int kTrimmedLines = 200;
  static constexpr int kLineFontRole = 4;
  static constexpr int kTitleFontRole = 2;

  explicit TMidiMonitorConsole(TMidiMonitorView* owner);

  void AddLine(const TString& text, TMidiMessageType type);
  void Clear();
  void SetTitle(const TString& title);
  const TString& Title() const { return mTitle; }
  const std::deque<TMidiMonitorLine>& Lines() const { return mLines; }
  // -1 without lines.
  int WidestLine() const { return mWidestLine; }
  TColor TypeColour(TMidiMessageType type) const;
  TFont* LineFont() const { return mLineFont.Get(); }
  // Fired with 2 before and 3 after the line font changes.
  TObservableBang& FontChangedObservable() { return mFontChanged; }

  void Draw(TSurface& port) override;
  void OnVisibilityChanged() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  TPointT<int> PreferredContentSize() const;
  // The line as it is drawn at the scroll position: whole while it ends inside the viewport,
  // else cut at the viewport's right edge and ended with "...", so that the line reads as
  // going on (the horizontal scroll bar leads to the rest).
  TString ShownText(const TMidiMonitorLine& line) const;
  void OnScrolledHorizontally() override;
  void OnViewportChanged() override;
  void SizeToContent();

private:
  void UpdateColours();
  void UpdateTitleFont();
  void ShowNewestLine();

  TWeakPtr<TMidiMonitorView> mpOwner;
  TPtr<TFont> mLineFont;
  TPtr<TFont> mTitleFont;
  TObservableBang mFontChanged;
  std::deque<TMidiMonitorLine> mLines;
  int mWidestLine = -1;
  TString mTitle;
  std::array<TColor, kMidiInvalid + 1> mColours{};
};

class TMidiMonitorView : public TView {
public:
  explicit TMidiMonitorView(TMidiMonitorPrefs* filters, const TDoor<TMidiMonitorTaps>& clock = {});
  ~TMidiMonitorView() override;

  void OnResized() override;

  // Milliseconds of the MIDI clock; 0 or less stands for the current time.
  void AddMessage(const TString& deviceName, const TMidiMessage& message);
  // `fullLength` is the length of the message of which `sysex` kept a first part.
  void AddSysExMessage(const TString& deviceName, const TMidiSysexMessage& sysex, uint64_t fullLength);
  void AddSysExMessage(const TString& deviceName, const TMidiSysexMessage& sysex) {
    AddSysExMessage(deviceName, sysex, sysex.mLength);
  }

  TMidiMonitorConsole* Console() const { return mConsole.Get(); }
  TMidiMonitorPrefs* Filters() const { return mpFilters; }
  TButton* ClearButton() const { return mClearButton.Get(); }
  const std::vector<TPtr<TBackgroundView>>& HeaderViews() const { return mHeaderViews; }
  // Whether a feed carries traffic here; commands posted for a monitor whose feed is gone log
  // nothing.
  bool IsFed() const { return mFed; }
  void SetFed(bool fed) { mFed = fed; }
  // The header captions follow the console's horizontal scroll position.
  void SetHeaderScroll(int x);
  // Recomputed from the console's font.
  void UpdateHeaderWidths();

private:
  // A message without a stamp is shown at the MIDI clock's time now (behind the clock's door).
  uint32_t MonitorMilliseconds(float stamp) const;

  TPtr<TDynamicLayoutView> mColumn;
  TPtr<TDynamicLayoutView> mHeaderRow;
  std::vector<TPtr<TBackgroundView>> mHeaderViews;
  TPtr<TScrollerView> mScroller;
  TPtr<TMidiMonitorConsole> mConsole;
  TPtr<TButton> mClearButton;
  TMidiMonitorPrefs* mpFilters;
  TDoor<TMidiMonitorTaps> mClock;
  bool mFed = false;
};
