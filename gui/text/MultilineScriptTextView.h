#pragma once

// TMultilineScriptTextView: the read-only multi-line text view (MultilineTextView.h) whose
// field colours its text as a script of the given kind: the code blocks of Markdown texts
// ("lua" as Lua snippets, "xml" as XML) and code shown in read-only places. Its field has no
// line numbers and never starts a language server, whatever its kind.
//
//   TPtr<TMultilineScriptTextView> code = new TMultilineScriptTextView(lines, kScriptKindXml, 27);
//
// GUI thread only.

#include "gui/windows/text/MultilineTextView.h"

#include <cstdint>

class TMultilineScriptTextField;

class TMultilineScriptTextView : public TMultilineTextView {
public:
  TMultilineScriptTextView(const TStringDeque& lines, int32_t kind, int backgroundStyle);

  TMultilineScriptTextField* ScriptField() const;
};
