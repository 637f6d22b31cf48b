#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"

#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "views/frame/PianoView.h"
#include "views/phrase/InstrumentPhraseMapView.h"

TInstrumentPhraseMapAndPianoContentView::TInstrumentPhraseMapAndPianoContentView(TKorvaneSong* song)
    : mpSong(song) {
  mpColumn = new TDynamicColumnLayoutView();
  mpMapView = new TInstrumentPhraseMapView(song, this);
  mpMapView->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  mpColumn->InsertChild(mpMapView.Get(), mpColumn->ChildCount());

  mpPiano = new TPianoView(song, nullptr, TRange<int>(0, 9));
  mpPiano->mSendsMidi = true;
  mpPiano->SetHighlightModes(TPianoView::kShowTriggeredNotes | TPianoView::kShowPlayingNotes);
  mpPiano->SetSize(kInitialWidth - 2, kPianoHeight);
  mpPiano->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kPianoHeight));
  mpPianoFrame = new TDynamicColumnLayoutView();
  mpPianoFrame->SetBackgroundStyle(23);
  mpPianoFrame->SetMargins(1, 1, 1, 1);
  mpPianoFrame->InsertChild(mpPiano.Get(), 0);
  mpPianoFrame->SetSize(kInitialWidth, kPianoHeight + 2);
  mpPianoFrame->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kPianoHeight + 2));
  mpColumn->InsertChild(mpPianoFrame.Get(), mpColumn->ChildCount());

  const TPointT<int> content = mpColumn->ContentSize();
  SetSize(kInitialWidth, content.mY);
  InsertChild(mpColumn.Get(), 0);
  mpColumn->SetSize(Width(), Height());
}

TInstrumentPhraseMapAndPianoContentView::~TInstrumentPhraseMapAndPianoContentView() = default;

bool TInstrumentPhraseMapAndPianoContentView::HasPhrases() const {
  const TKorvaneSong* song = mpSong.Get();
  const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument && instrument->PhraseGenerator().Phrases().Count() > 0;
}

void TInstrumentPhraseMapAndPianoContentView::RefreshDimmedNotes() { mpPiano->SetDimmedNotes({}); }

void TInstrumentPhraseMapAndPianoContentView::OnResized() { mpColumn->SetSize(Width(), Height()); }

TInstrumentPhraseMapAndPianoScrollerView::TInstrumentPhraseMapAndPianoScrollerView(
    TInstrumentPhraseMapAndPianoContentView* content)
    : mpContent(content) {
  SetSize(content->Width(), content->Height());
  InsertChild(content, 0);
}

TInstrumentPhraseMapAndPianoScrollerView::~TInstrumentPhraseMapAndPianoScrollerView() = default;

void TInstrumentPhraseMapAndPianoScrollerView::OnResized() { mpContent->SetSize(Width(), mpContent->Height()); }
