#pragma once

// TPatternClipboard: holds copied note data between a copy and a paste. The pool owns a
// temporary clipboard and four numbered ones. This form is the node the pool holds; the
// buffers and their copy and paste come with the clipboard's operations.

#include "document/DocumentNode.h"

class TPatternClipboard : public TDocumentNode {
public:
  TPatternClipboard() { InitTypeName(); }
};
