#pragma once

// TPatternClipboard: holds copied note data between a copy and a paste. The pool owns a
// temporary clipboard and four numbered ones. This form is the node the pool holds and the
// buffer classes that copies are made of, each a clipboard document of its own type name
// ("PatternClipboard.TrackBuffer" and so on); their content and the copy and paste come with
// the clipboard's operations.

#include "document/DocumentNode.h"

class TPatternClipboard : public TDocumentNode {
public:
  TPatternClipboard() { InitTypeName(); }

  // A range of the pattern sequence.
  class TPatternSequenceBuffer : public TDocumentNode {
  public:
    TPatternSequenceBuffer() { InitTypeName(); }
  };
  // A block of the pattern matrix: patterns by tracks.
  class TPatternMatrixBuffer : public TDocumentNode {
  public:
    TPatternMatrixBuffer() { InitTypeName(); }
  };
  // Every track of one pattern.
  class TPatternBuffer : public TDocumentNode {
  public:
    TPatternBuffer() { InitTypeName(); }
  };
  // The lines and automation of one pattern track.
  class TTrackBuffer : public TDocumentNode {
  public:
    TTrackBuffer() { InitTypeName(); }
  };
  // One note or effect column.
  class TColumnBuffer : public TDocumentNode {
  public:
    TColumnBuffer() { InitTypeName(); }
  };
  // A rectangular block of lines and sub-columns.
  class TBlockBuffer : public TDocumentNode {
  public:
    TBlockBuffer() { InitTypeName(); }
  };
};
