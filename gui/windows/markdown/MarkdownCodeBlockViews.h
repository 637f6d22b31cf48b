#pragma once

// The views that show the code blocks of Markdown texts, by language. A subsystem that knows a
// language (the script editor's highlighted views of "lua" and "xml") registers a factory for
// it; a code block of a language nobody registered is shown as plain text.
//
//   RegisterMarkdownCodeBlockView("lua", [](const TStringDeque& lines, TBackgroundView::TStyle style) {
//     return TPtr<TMultilineTextView>(new TMultilineTextView(lines, style));
//   });
//
// The registry is process-wide. The product's start-up fills it once, before any view exists,
// on the GUI thread; from then on it is only read, so the views read it without a lock.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/statics/StaticViews.h"

#include <functional>
#include <string>

class TMultilineTextView;

using TMarkdownCodeBlockViewFactory =
    std::function<TPtr<TMultilineTextView>(const TStringDeque& lines, TBackgroundView::TStyle style)>;

// Inserts the factory unless the language (compared bytewise) has one already: the first
// registration wins. GUI thread only.
void RegisterMarkdownCodeBlockView(const std::string& language, TMarkdownCodeBlockViewFactory factory);

// The language's factory, or null.
const TMarkdownCodeBlockViewFactory* FindMarkdownCodeBlockView(const std::string& language);
