#pragma once

// Builds the views that show a Markdown text: one multi-line text view per paragraph, list
// item, heading or code block, a divider per thematic break (never two in a row), and a link
// view for a paragraph that ends in a web link. The text is parsed with MD4C in its GitHub
// dialect (autolinks, tables, strikethrough, task lists); emphasis is not rendered as style,
// its markers stay in the text. Code blocks of a registered language get that language's view
// (MarkdownCodeBlockViews.h); a code block after a one-line heading or list item that starts
// with "Example" is shown as a code sample (its own background, a copy button on hover).
//
//   TPtr<TDynamicColumnLayoutView> column = new TDynamicColumnLayoutView();
//   column->SetSpacing(4);
//   BuildMarkdownColumn(helpText, *column, 600, -1);
//
// GUI thread only.

class TDynamicLayoutView;
class TString;

// Appends the views of the text to the column, wrapping text at the width; a base font size
// of -1 uses the fonts' default sizes. False when the parser gave up: the views built before
// stay in the column.
bool BuildMarkdownColumn(const TString& text, TDynamicLayoutView& column, int wrapWidth, int baseFontSize);
