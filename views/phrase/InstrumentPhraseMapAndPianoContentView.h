#pragma once

// The phrase map with the piano below it, here in its least form:
//
// TInstrumentPhraseMapAndPianoContentView holds a column with the phrase map strip above the
// piano of octaves 0 to 9 (sending MIDI, showing triggered and playing notes) in a 1-pixel
// frame. TInstrumentPhraseMapAndPianoScrollerView shows the content over its own width. The
// octave-wide scrolling, scale and unplayable keys and the map's drag and drop fill them in
// place.
//
//   TPtr<TInstrumentPhraseMapAndPianoContentView> content = new TInstrumentPhraseMapAndPianoContentView(song);
//   TPtr<TInstrumentPhraseMapAndPianoScrollerView> scroller = new TInstrumentPhraseMapAndPianoScrollerView(content);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TDynamicColumnLayoutView;
class TInstrumentPhraseMapView;
class TKorvaneSong;
class TPianoView;

class TInstrumentPhraseMapAndPianoContentView : public TView {
public:
  static constexpr int kPianoHeight = 56;
  static constexpr int kInitialWidth = 600;

  explicit TInstrumentPhraseMapAndPianoContentView(TKorvaneSong* song);
  ~TInstrumentPhraseMapAndPianoContentView() override;

  TInstrumentPhraseMapView& MapView() const { return *mpMapView; }
  TPianoView& Piano() const { return *mpPiano; }
  // The 1-pixel frame around the piano.
  TDynamicColumnLayoutView& PianoFrame() const { return *mpPianoFrame; }
  // The column of the map and the framed piano.
  TDynamicColumnLayoutView& MapColumn() const { return *mpColumn; }
  // Whether the selected instrument has phrases.
  bool HasPhrases() const;
  // Dims the keys of the notes that the selected instrument does not play: none, until the
  // instrument's key ranges are read here.
  void RefreshDimmedNotes();

  void OnResized() override;

private:
  TWeakPtr<TKorvaneSong> mpSong;
  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TInstrumentPhraseMapView> mpMapView;
  TPtr<TDynamicColumnLayoutView> mpPianoFrame;
  TPtr<TPianoView> mpPiano;
};

class TInstrumentPhraseMapAndPianoScrollerView : public TView {
public:
  explicit TInstrumentPhraseMapAndPianoScrollerView(TInstrumentPhraseMapAndPianoContentView* content);
  ~TInstrumentPhraseMapAndPianoScrollerView() override;

  TInstrumentPhraseMapAndPianoContentView& Content() const { return *mpContent; }
  void OnResized() override;

private:
  TPtr<TInstrumentPhraseMapAndPianoContentView> mpContent;
};
