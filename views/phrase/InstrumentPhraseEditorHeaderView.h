#pragma once

// The phrase editor's column header above the line grid: here its least form, the band's
// height and the visible-window update that the editor and the grid's scroller call. The
// column titles, the phrase name field and the column buttons fill it in place.
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TKorvaneSong;
class TInstrumentPhraseEditorView;

class TInstrumentPhraseEditorHeaderView : public TView {
public:
  static constexpr int kHeight = 58;

  TInstrumentPhraseEditorHeaderView(TInstrumentPhraseEditorView* editor, TKorvaneSong* song);
  ~TInstrumentPhraseEditorHeaderView() override;

  // The part of the header scrolled into view changed.
  void UpdateVisibleWindow();
  int VisibleWindowUpdates() const { return mVisibleWindowUpdates; }
  // Starts editing the phrase name field; answers whether there was a field to edit.
  bool BeginNameEditing();

private:
  int mVisibleWindowUpdates = 0;
  TWeakPtr<TKorvaneSong> mSong;
};
