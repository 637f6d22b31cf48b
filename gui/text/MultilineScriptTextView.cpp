/*
 * Builds a text view whose field comes from a factory that captures the script kind, which is why
 * ScriptField can cast that field back without a check.
 */
#include "gui/text/MultilineScriptTextView.h"

#include "gui/text/MultilineScriptTextField.h"

TMultilineScriptTextView::TMultilineScriptTextView(const TStringDeque& lines, int32_t kind, int backgroundStyle)
    : TMultilineTextView(lines, backgroundStyle, [kind](TObservableList<TObservableBaseType<TString>>& text) {
        return TPtr<TMultilineTextField>(TMultilineScriptTextField::MakeCodeView(text, kind));
      }) {}

TMultilineScriptTextField* TMultilineScriptTextView::ScriptField() const {
  return static_cast<TMultilineScriptTextField*>(TextField());
}
