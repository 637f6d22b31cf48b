#pragma once

// The phrase key map with the piano below it, keys lined up:
//
// TInstrumentPhraseMapAndPianoContentView stacks the phrase map frame above a piano of octaves
// 0 to 9 (sending MIDI, showing triggered and playing notes) in a 1-pixel frame. The piano
// shows and sets the base note of the map's current trigger options, highlights the keys of
// the instrument's scale (or those an MTS-ESP master keeps) and dims the keys that trigger
// nothing. The content always spans all ten octaves; the viewport shows about one octave per
// 100 px of its width, so narrow windows scroll. TInstrumentPhraseMapAndPianoScrollerView is
// its arrow scroller: the arrows step by an octave and every resize snaps to an octave
// boundary. The map and the piano get the doors they use of the editor's doors the content is
// made with; the content asks the tuning master's keys through the tuning door.
//
//   TPtr<TInstrumentPhraseMapAndPianoContentView> content =
//       new TInstrumentPhraseMapAndPianoContentView(song, doors);
//   TPtr<TInstrumentPhraseMapAndPianoScrollerView> scroller =
//       new TInstrumentPhraseMapAndPianoScrollerView(content);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "gui/widgets/scrolling/ArrowScrollerView.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "views/prefs/EditorDoors.h"

#include <vector>

template <class T>
class TLinkedViewValue;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TInstrumentPhraseMapView;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPianoView;

class TInstrumentPhraseMapAndPianoContentView : public TScrollableContentView {
public:
  static constexpr int kPianoHeight = 56;
  static constexpr int kInitialWidth = 1000;
  static constexpr int kOctaves = 10;
  static constexpr int kPixelsPerVisibleOctave = 100;
  static constexpr float kSlideSpeed = 6.0f;

  explicit TInstrumentPhraseMapAndPianoContentView(TKorvaneSong* song, const TEditorDoors& doors = {});
  ~TInstrumentPhraseMapAndPianoContentView() override;

  TInstrumentPhraseMapView& MapView() const { return *mpMapView; }
  TPianoView& Piano() const { return *mpPiano; }
  // The 1-pixel frame around the piano.
  TDynamicRowLayoutView& PianoFrame() const { return *mpPianoFrame; }
  // The column of the map and the framed piano.
  TDynamicColumnLayoutView& MapColumn() const { return *mpColumn; }
  // Whether the selected instrument has phrases.
  bool HasPhrases() const;
  int VisibleOctaves() const { return mVisibleOctaves; }

  // The width for a viewport width: n = round(vw / 100) octaves fill the viewport (ten at most,
  // then the viewport's own width); narrower than 50 px gives 100.
  static int ContentWidthFor(int viewportWidth);
  // The viewport's width and height as the content needs them.
  TPointT<int> PreferredContentSize();
  // The keys of the instrument's scale to highlight (empty for none), and the keys that trigger
  // nothing to dim.
  std::vector<int> ScaleKeys() const;
  std::vector<int> UnplayableKeys() const;
  void UpdateScaleKeys();
  void UpdatePlayableKeys();

  void OnUpdate() override;
  void OnResized() override;

private:
  TKorvaneInstrument* Instrument() const;
  void WatchInstrument();
  void UnwatchInstrument();
  void FollowSelectedInstrument();
  int BaseNote();
  void SetBaseNote(int note);

  TPtr<TKorvaneSong> mpSong;
  TDoor<TEngineTuning> mTuning;
  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TInstrumentPhraseMapView> mpMapView;
  TPtr<TDynamicRowLayoutView> mpPianoFrame;
  TPtr<TPianoView> mpPiano;
  TLinkedViewValue<int>* mpBaseNote = nullptr;
  TWeakPtr<TKorvaneInstrument> mpWatchedInstrument;
  int mVisibleOctaves = 1;
};

class TInstrumentPhraseMapAndPianoScrollerView : public TArrowScrollerView {
public:
  explicit TInstrumentPhraseMapAndPianoScrollerView(TInstrumentPhraseMapAndPianoContentView* content);

  TInstrumentPhraseMapAndPianoContentView& Content() const { return *mpContent; }
  void OnResized() override;
  void ScrollLeft() override;
  void ScrollRight() override;

private:
  // Scrolls to the piano's octave boundary nearest to the content x.
  void ScrollToBoundaryNear(int x);

  TPtr<TInstrumentPhraseMapAndPianoContentView> mpContent;
};
