#pragma once

// TPatternClipboard: holds copied note data between a copy and a paste. The pool owns a
// temporary clipboard and four numbered ones; the editors use the numbered one the
// application's clipboard settings select. Each clipboard holds six buffers, one per kind of
// content (a block of columns, one column, a whole track, a pattern, a part of the pattern
// matrix, a part of the sequence), each a document node of its own type name
// ("PatternClipboard.TrackBuffer" and so on) and an application clipboard kind of that name.
//
// The block, column and track buffers copy from and paste into any line container (pattern
// tracks and phrases). A buffer that its clipboard holds as its member of that kind is owned:
// only owned buffers write their XML form to the application clipboard after a copy (Publish)
// and read it back before a paste (Fetch), so that data copied in one song pastes in another.
// A buffer made on its own (a dragged block) is private and never touches it.
//
//   TPatternClipboard& clipboard = song.PatternPool().TempClipboard();
//   clipboard.BlockBuffer().Copy(phrase, selection, clipboard.EditMask());
//   clipboard.BlockBuffer().Paste(track, 0, 16, clipboard.EditMask(), false);
//
// The pattern, matrix and sequence buffers only hold data.
//
// GUI thread only. The target container's notifications and undo cover the changes; the
// caller names the undo step.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "document/SerializableList.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternSelection.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequencePos.h"
#include "model/pattern/PatternTrack.h"

class TApplicationClipboard;
class TPatternLineContainer;

class TPatternClipboard : public TDocumentNode {
public:
  // What every buffer shares: the clipboard that made it and the exchange with the
  // application clipboard of its type name.
  class TBuffer : public TDocumentNode {
  public:
    // Held by its clipboard as the member of its kind.
    bool IsOwned() const;
    void SetOwner(TPatternClipboard* owner) { mpOwner = owner; }
    TPatternClipboard* Owner() const { return mpOwner.Get(); }

    // After a copy: the XML form onto the application clipboard of the buffer's kind. Before
    // a paste: that content read back, when there is some. Only owned buffers do either; a
    // content that does not read is shown as an error status, the buffer stays as it was and
    // Fetch answers false (true in every other case), so that a caller can give up its paste.
    void Publish();
    bool Fetch();

  private:
    TApplicationClipboard* ApplicationClipboard() const;

    TWeakPtr<TPatternClipboard> mpOwner;
  };

  // One note or effect column over a run of rows.
  class TColumnBuffer : public TBuffer {
  public:
    enum TColumnType : int { kNoteColumn = 0, kEffectColumn = 1 };

    TColumnBuffer();

    // Rows first..last of column `column` (within its kind) of the source: the edit mask's
    // parts into column 0 of one line per row; the sub mask says which parts the range
    // covered.
    void Copy(const TPatternLineContainer& source, int firstRow, int lastRow, TColumnType kind, int column,
              const TPatternSubColumnMask& subMask, const TPatternSubColumnMask& mask);
    // The lines from the row on into column `column` of that kind; rows from 512 on are
    // skipped. With `mix` empty source values leave the target's alone.
    void Paste(TPatternLineContainer& target, int firstRow, TColumnType kind, int column,
               const TPatternSubColumnMask& mask, bool mix);

    TObservableList<TPatternLine> mLines;
    TObservableEnum<TColumnType> mColumnType;
    TSerializableList<TObservableBaseType<bool>> mSubColumnMask;
    TObservableBaseType<int> mSrcInstrumentIndex{-1};

  private:
    // The edit mask narrowed by the parts the copy covered.
    TPatternSubColumnMask EffectiveMask(const TPatternSubColumnMask& mask) const;
  };

  // A rectangular block of columns: one inner list per track, its columns in order.
  class TBlockBuffer : public TBuffer {
  public:
    TBlockBuffer();

    // Nothing for an empty selection.
    void Copy(const TPatternLineContainer& source, const TPatternSelection& selection,
              const TPatternSubColumnMask& mask);
    // At the column (visible note columns first, then the effect columns) and row.
    void Paste(TPatternLineContainer& target, int column, int firstRow, const TPatternSubColumnMask& mask,
               bool mix);
    // The rows of the block; 0 when it holds no column.
    int NumberOfLines();

    TDocumentList<TDocumentList<TColumnBuffer>>& Columns() const { return *mpColumns; }

  private:
    TPtr<TDocumentList<TDocumentList<TColumnBuffer>>> mpColumns;
  };

  // The lines, colour and automation of a whole track or phrase.
  class TTrackBuffer : public TBuffer {
  public:
    TTrackBuffer();

    void Copy(const TPatternLineContainer& source, const TPatternSubColumnMask& mask);
    void Paste(TPatternLineContainer& target, const TPatternSubColumnMask& mask, bool mix);

    // Detached: in no pattern and no sequencer track, its automation cache off.
    TPatternTrack& Track() const { return *mpTrack; }

    TObservableBaseType<int> mNumberOfVisibleNoteColumns{1};
    TObservableBaseType<int> mNumberOfVisibleEffectColumns{1};
    TObservableBaseType<int> mSrcInstrumentIndex{-1};

  private:
    TPtr<TPatternTrack> mpTrack;
  };

  // Every track of one pattern.
  class TPatternBuffer : public TBuffer {
  public:
    TPatternBuffer();

    TDocumentList<TTrackBuffer>& Tracks() const { return *mpTracks; }
    TDocumentList<TTrackBuffer>& SpecialTracks() const { return *mpSpecialTracks; }

    TObservableBaseType<int> mNumOfLines{0};
    TObservableBaseType<TString> mName;

  private:
    TPtr<TDocumentList<TTrackBuffer>> mpTracks;
    TPtr<TDocumentList<TTrackBuffer>> mpSpecialTracks;
  };

  // A block of the pattern matrix: patterns, sequence entries and the slots copied.
  class TPatternMatrixBuffer : public TBuffer {
  public:
    TPatternMatrixBuffer();

    TDocumentList<TPatternBuffer>& Patterns() const { return *mpPatterns; }
    TDocumentList<TPatternSequenceEntry>& PatternSequenceEntries() const { return *mpPatternSequenceEntries; }

    TObservableList<TObservableBaseType<TPatternSequencePos>> mPatternTrackSlots;

  private:
    TPtr<TDocumentList<TPatternBuffer>> mpPatterns;
    TPtr<TDocumentList<TPatternSequenceEntry>> mpPatternSequenceEntries;
  };

  // A range of the pattern sequence.
  class TPatternSequenceBuffer : public TBuffer {
  public:
    TPatternSequenceBuffer();

    TPatternMatrixBuffer& MatrixBuffer() const { return *mpMatrixBuffer; }

  private:
    TPtr<TPatternMatrixBuffer> mpMatrixBuffer;
  };

  TPatternClipboard();

  // The parts every copy and paste of the editors touches; all eight set at first.
  TPatternSubColumnMask& EditMask() { return mEditMask; }
  const TPatternSubColumnMask& EditMask() const { return mEditMask; }

  TBlockBuffer& BlockBuffer() const { return *mpBlockBuffer; }
  TColumnBuffer& ColumnBuffer() const { return *mpColumnBuffer; }
  TTrackBuffer& TrackBuffer() const { return *mpTrackBuffer; }
  TPatternBuffer& PatternBuffer() const { return *mpPatternBuffer; }
  TPatternMatrixBuffer& PatternMatrixBuffer() const { return *mpPatternMatrixBuffer; }
  TPatternSequenceBuffer& PatternSequenceBuffer() const { return *mpPatternSequenceBuffer; }

private:
  TPtr<TBlockBuffer> mpBlockBuffer;
  TPtr<TColumnBuffer> mpColumnBuffer;
  TPtr<TTrackBuffer> mpTrackBuffer;
  TPtr<TPatternBuffer> mpPatternBuffer;
  TPtr<TPatternMatrixBuffer> mpPatternMatrixBuffer;
  TPtr<TPatternSequenceBuffer> mpPatternSequenceBuffer;
  TPatternSubColumnMask mEditMask = TPatternSubColumnMask::All();
};

template <>
struct TEnumValueNames<TPatternClipboard::TColumnBuffer::TColumnType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"NoteColumn", "EffectColumn"};
    return kNames;
  }
};
