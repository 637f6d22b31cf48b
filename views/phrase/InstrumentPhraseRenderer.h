#pragma once

// The phrase editor's pattern line renderer: its view answers (column widths, focus, mutes,
// selection, highlight step) come from the line grid that owns it and from the phrase the grid
// shows. A phrase is never muted or collapsed as a whole; its note columns are muted one by
// one.
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "model/phrase/InstrumentPhrase.h"
#include "views/pattern/PatternLineRenderer.h"

#include <array>

class TInstrumentPhraseEditorContentView;

class TInstrumentPhraseRenderer : public TPatternLineRenderer {
public:
  TInstrumentPhraseRenderer(const TPtr<TPatternFont>& font, TInstrumentPhraseEditorContentView* owner);
  ~TInstrumentPhraseRenderer() override;

  bool IsMuted() const override { return false; }
  bool IsNoteColumnMuted(int column) const override;
  bool IsCollapsed() const override { return false; }
  bool HasFocus() const override;
  int HighlightStep() const override;
  TPatternSelection Selection() const override;
  int SelectionTrackIndex(const TPatternSelection& selection, int line, int column) const override { return 0; }
  bool LineHasContent(int line) const override { return false; }
  bool IsDeviceEffectResolvable(TCharacterPair effectNumber) const override { return false; }
  int TotalWidth() const override;
  int ColumnsWidth(int first, int end) const override;
  int NoteColumnWidth() const override;
  int NotePartWidth() const override;
  int ValuePartWidth() const override;
  int SampleEffectPartWidth() const override;
  int SampleEffectHalfWidth() const override;
  int EffectColumnWidth() const override { return SampleEffectPartWidth(); }
  int EffectHalfWidth() const override { return SampleEffectHalfWidth(); }

  // A frame's drawing asks the same questions for every row: while the frame lives, the mutes
  // and the highlight step are the ones the phrase had when it began. Outside a frame the
  // answers read the phrase itself.
  class TFrame {
  public:
    explicit TFrame(TInstrumentPhraseRenderer& renderer);
    ~TFrame();
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

  private:
    TInstrumentPhraseRenderer& mRenderer;
  };

private:
  TInstrumentPhrase* Phrase() const;
  bool ReadNoteColumnMuted(int column) const;
  int ReadHighlightStep() const;

  struct TSnapshot {
    bool mTaken = false;
    int mHighlightStep = 4;
    std::array<bool, TInstrumentPhrase::kMaxNoteColumns> mMuted{};
  };

  TWeakPtr<TInstrumentPhraseEditorContentView> mOwner;
  TSnapshot mSnapshot;
};
