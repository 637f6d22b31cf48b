#pragma once

// The phrase editor's pattern line renderer: its view answers (column widths, focus, mutes,
// selection, highlight step) come from the line grid that owns it and from the phrase the grid
// shows. A phrase is never muted or collapsed as a whole; its note columns are muted one by
// one.
//
// The grid is the renderer's owner (TInstrumentPhraseRendererOwner): the phrase editor's line
// grid (TInstrumentPhraseEditorContentView) implements it, so that the grid includes its
// renderer and the renderer never includes the grid:
//
//   the renderer asks                          for
//   RendererOwnerObject()                      the object whose death ends the ownership
//   ShownPhrase()                              the phrase drawn (mutes, highlight step)
//   IsRendererFocused()                        whether the grid is in the focus chain
//   GetSelection()                             the selection drawn
//   TotalWidth(), ColumnsWidth(first, end),    the grid's widths, in font pixels
//   NoteColumnWidth(), NotePartWidth()
//
//   mRenderer = new TInstrumentPhraseRenderer(mFont, this);  // in the grid
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "model/phrase/InstrumentPhrase.h"
#include "views/pattern/PatternLineRenderer.h"

#include <array>

class TWeakReferenceable;

class TInstrumentPhraseRendererOwner {
public:
  // ---- slots, in order
  virtual TWeakReferenceable* RendererOwnerObject() = 0;
  virtual TInstrumentPhrase* ShownPhrase() const = 0;
  virtual bool IsRendererFocused() const = 0;
  virtual const TPatternSelection& GetSelection() const = 0;
  virtual int TotalWidth() const = 0;
  virtual int ColumnsWidth(int first, int end) const = 0;
  virtual int NoteColumnWidth() const = 0;
  virtual int NotePartWidth() const = 0;

protected:
  TInstrumentPhraseRendererOwner() = default;
  virtual ~TInstrumentPhraseRendererOwner() = default;
};

class TInstrumentPhraseRenderer : public TPatternLineRenderer {
public:
  TInstrumentPhraseRenderer(const TPtr<TPatternFont>& font, TInstrumentPhraseRendererOwner* owner);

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
  // The owner, or null once its object died.
  const TInstrumentPhraseRendererOwner* Owner() const { return mOwnerObject ? mOwner : nullptr; }
  TInstrumentPhrase* Phrase() const;
  bool ReadNoteColumnMuted(int column) const;
  int ReadHighlightStep() const;

  struct TSnapshot {
    bool mTaken = false;
    int mHighlightStep = 4;
    std::array<bool, TInstrumentPhrase::kMaxNoteColumns> mMuted{};
  };

  TInstrumentPhraseRendererOwner* mOwner = nullptr;
  TWeakPtr<TWeakReferenceable> mOwnerObject;
  TSnapshot mSnapshot;
};
