/*
 * Turns Markdown text into a vertical run of views, appended to a layout column while md4c parses.
 * Entering a block picks its kind and font and creates a view; text and span callbacks then gather
 * the characters in one shared parse state; leaving the block fills the view, appends it and
 * resets the state. That state holds a single current block, not a stack, so an inner block takes
 * over from its container, and the container then closes with nothing left to show. The "example"
 * flag is the one piece of block state that outlives a reset, so it can reach a following code
 * block.
 */
#include "gui/windows/markdown/MarkdownColumnBuilder.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/windows/markdown/MarkdownCodeBlockViews.h"
#include "gui/windows/markdown/MarkdownViews.h"
#include "gui/windows/text/MultilineTextView.h"

#include <md4c.h>

#include <algorithm>
#include <string>

namespace {

// What the block being built becomes.
enum TMarkdownBlockKind : int {
  // Also the state after a block has been finished: a container such as a list, closing after its
  // last item, finds this kind and appends nothing.
  kMarkdownBlockNone = 0,
  kMarkdownBlockDivider = 1,
  kMarkdownBlockItem = 2,  // list items and headings
  kMarkdownBlockParagraph = 3,
  kMarkdownBlockCode = 4,
};

// Permissive URL, e-mail and www autolinks, tables, strikethrough, task lists.
constexpr unsigned kMarkdownParserFlags = MD_DIALECT_GITHUB;
// Pins the dialect's value, so an md4c update that changes what the dialect includes stops the
// build instead of silently changing how texts parse.
static_assert(kMarkdownParserFlags == 0x0F0C);

constexpr int kMarkdownFontRoleStandard = 0;
constexpr int kMarkdownFontRoleCode = 5;
constexpr int kMarkdownDividerHeight = 12;
// The room a code block may grow by beyond the wrap width (its scroll bar).
constexpr int kMarkdownCodeExtraWidth = 18;

// Passed to each md4c callback as userdata. The column is held weakly, and a finished view is
// dropped if the column is gone.
struct TMarkdownParseState {
  TWeakPtr<TDynamicLayoutView> mColumn;
  int mBlockKind = kMarkdownBlockNone;
  TPtr<TView> mBlockView;
  TPtr<TFont> mFont;
  int mWrapWidth = 600;
  // -1 selects the default sizes; other values are the size the paragraph and heading fonts are
  // offset from.
  int mBaseFontSize = -1;
  // Set by an item or heading that starts with "example"; code blocks that follow get the sample
  // look until a paragraph, a divider or a closing container clears it.
  bool mCodeSample = false;
  // The whole block text up to the end of the last link, not just the link's own words. Comparing
  // it with the final text tells whether anything followed the link.
  TString mLinkText;
  TString mLinkUrl;
  // Entering a paragraph does not clear it, so a paragraph inside a quote or a list item still
  // gets the "- " of its container.
  TString mLinePrefix;
  TString mBlockText;
};

// A negative size asks for the role's default font. Without a graph port the result is null, and
// the views then keep the font they have.
TPtr<TFont> MarkdownFont(int role, int size) {
  TGraphPort* port = TGraphPort::Instance();
  if (!port) {
    return nullptr;
  }
  return size < 0 ? port->Font(role) : port->FontWithSize(role, {size, size});
}

// One below the base size: base 12 gives 11.
TPtr<TFont> MarkdownParagraphFont(int baseSize) {
  return MarkdownFont(kMarkdownFontRoleStandard, baseSize == -1 ? -1 : baseSize - 1);
}

// Each level down is one smaller. With base 12, level 1 gives 16 and level 6 gives 11; with the
// default base, level 1 gives 14.
TPtr<TFont> MarkdownHeadingFont(int baseSize, int level) {
  level = std::clamp(level, 0, 6);
  return MarkdownFont(kMarkdownFontRoleStandard, baseSize == -1 ? 15 - level : baseSize + 5 - level);
}

TPtr<TFont> MarkdownCodeFont(int baseSize) {
  return MarkdownFont(kMarkdownFontRoleCode, baseSize);
}

// md4c's strings are not null-terminated, so the size has to travel with the pointer.
TString MarkdownUtf8(const char* bytes, unsigned size) {
  TString text;
  text.AssignBytes(bytes, int(size), TString::kEncodingUtf8);
  return text;
}

// Lines joined with LF, trimmed, runs of spaces collapsed to one.
TString MarkdownNormalized(const TString& text) {
  TString result = TString::Join(text.SplitLines(), TString(u"\n"));
  result.Trim();
  // One pass can leave pairs behind: four spaces become two, then one. Hence the loop until none
  // is found.
  while (result.Find(TString(u"  ")) >= 0) {
    result.ReplaceAll(TString(u"  "), TString(u" "));
  }
  return result;
}

TPtr<TMultilineTextView> MarkdownTextView() {
  return new TMultilineTextView({}, kBackgroundStyleMainText);
}

// Null when the current view is not a text view, such as a divider; callers must allow for that.
TMultilineTextView* MarkdownBlockTextView(TMarkdownParseState& state) {
  return dynamic_cast<TMultilineTextView*>(state.mBlockView.Get());
}

void MarkdownAppend(TMarkdownParseState& state, TView* view) {
  TDynamicLayoutView* column = state.mColumn.Get();
  if (view && column) {
    column->InsertChild(view, column->ChildCount());
  }
}

void MarkdownSetText(TMultilineTextView* view, const TFont* font, const TString& text, int wrapWidth) {
  if (!view) {
    return;
  }
  if (font) {
    view->SetFont(const_cast<TFont*>(font));
  }
  view->SetText(text, wrapWidth);
}

// Runs after every block. It leaves mCodeSample alone, because the flag has to survive from the
// heading to the code block after it.
void MarkdownResetBlock(TMarkdownParseState& state) {
  state.mBlockKind = kMarkdownBlockNone;
  state.mBlockView = nullptr;
  state.mFont = MarkdownParagraphFont(state.mBaseFontSize);
  state.mLinkText = TString();
  state.mLinkUrl = TString();
  state.mLinePrefix = TString();
  state.mBlockText = TString();
}

// Called for containers too. A view made for a list is simply replaced when its first item enters,
// before it was ever appended. Table cells fall under the default case, so each cell becomes a
// paragraph view of its own.
int MarkdownEnterBlock(MD_BLOCKTYPE type, void* detail, void* userdata) {
  TMarkdownParseState& state = *static_cast<TMarkdownParseState*>(userdata);
  switch (type) {
    case MD_BLOCK_QUOTE:
      state.mBlockKind = kMarkdownBlockParagraph;
      state.mFont = MarkdownParagraphFont(state.mBaseFontSize);
      state.mLinePrefix = TString(u"- ");
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      state.mBlockKind = kMarkdownBlockItem;
      state.mFont = MarkdownParagraphFont(state.mBaseFontSize);
      break;
    case MD_BLOCK_LI:
      state.mBlockKind = kMarkdownBlockItem;
      state.mFont = MarkdownParagraphFont(state.mBaseFontSize);
      state.mLinePrefix = TString(u"- ");
      break;
    case MD_BLOCK_HR:
      state.mBlockKind = kMarkdownBlockDivider;
      break;
    case MD_BLOCK_H:
      state.mBlockKind = kMarkdownBlockItem;
      state.mFont = MarkdownHeadingFont(state.mBaseFontSize, int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level));
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      state.mBlockKind = kMarkdownBlockCode;
      state.mFont = MarkdownCodeFont(state.mBaseFontSize);
      break;
    default:  // document, paragraph, table and its parts
      state.mBlockKind = kMarkdownBlockParagraph;
      state.mFont = MarkdownParagraphFont(state.mBaseFontSize);
      break;
  }

  if (state.mBlockKind == kMarkdownBlockDivider) {
    TPtr<TMarkdownDividerLineView> divider = new TMarkdownDividerLineView();
    divider->mOpacity = 1.0f;
    divider->SetLengthPolicies(TLengthPolicy::SharedDynamicLength(), new TFixedLength(kMarkdownDividerHeight));
    state.mBlockView = divider;
  } else if (state.mBlockKind == kMarkdownBlockCode) {
    TPtr<TMultilineTextView> view;
    // HTML blocks share the code look but carry no language detail, so the detail may be read for
    // real code blocks only.
    if (type == MD_BLOCK_CODE) {
      const MD_ATTRIBUTE& lang = static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang;
      // A block without a language has a null text, which std::string must not be given; it is
      // looked up as the empty name.
      const std::string language(lang.text ? lang.text : "", lang.size);
      if (const TMarkdownCodeBlockViewFactory* factory = FindMarkdownCodeBlockView(language)) {
        view = (*factory)({}, kBackgroundStyleMainText);
      }
    }
    // Covers both an unregistered language and a factory that returned null.
    state.mBlockView = view ? view : MarkdownTextView();
  } else {
    state.mBlockView = MarkdownTextView();
  }
  return 0;
}

void MarkdownLeaveItem(TMarkdownParseState& state) {
  const TString& text = state.mBlockText;
  // Tests the raw text, span marks included: a heading "Example 1" counts, while a bold one starts
  // with "**" and does not.
  if (text.StartsWithNoCase(TString(u"example")) && text.FindChar(u'\n') < 0) {
    state.mCodeSample = true;
  }
  // An empty heading becomes a 14-high gap. An empty list item has its prefix and is still shown
  // as "- ".
  if (state.mLinePrefix.IsEmpty() && text.IsEmpty()) {
    TPtr<TView> spacing = new TView();
    spacing->SetSize(1, 14);
    MarkdownAppend(state, spacing.Get());
    return;
  }
  TString shown = state.mLinePrefix;
  shown += MarkdownNormalized(text);
  MarkdownSetText(MarkdownBlockTextView(state), state.mFont.Get(), shown, state.mWrapWidth);
  MarkdownAppend(state, state.mBlockView.Get());
}

void MarkdownLeaveParagraph(TMarkdownParseState& state) {
  state.mCodeSample = false;
  const TString text = MarkdownNormalized(state.mBlockText);
  // A paragraph that ends in a link becomes a link view; only web links open, any other
  // target stays plain text.
  if (!state.mLinkUrl.IsEmpty() && text == MarkdownNormalized(state.mLinkText) && IsWebLinkTarget(state.mLinkUrl)) {
    // For "See" and "docs" on two lines with the link on the second, "See" becomes a text view and
    // "docs" the link view below it. On a single line, "See docs" as a whole becomes the link.
    TStringDeque lines = text.SplitLines();
    TString linkText = text;
    if (lines.size() > 1) {
      linkText = lines.back();
      lines.pop_back();
      MarkdownSetText(MarkdownBlockTextView(state), state.mFont.Get(), TString::Join(lines, TString(u"\n")),
                      state.mWrapWidth);
      MarkdownAppend(state, state.mBlockView.Get());
    }
    state.mBlockView = new TMarkdownLinkView(linkText, state.mLinkUrl, state.mFont.Get());
  } else {
    TString shown;
    if (!state.mLinePrefix.IsEmpty()) {
      // The prefix goes on every line, so these breaks are kept; a paragraph without a prefix is
      // joined into one line and left to wrap.
      TStringDeque lines = text.SplitLines();
      for (TString& line : lines) {
        line.Insert(0, state.mLinePrefix);
      }
      shown = TString::Join(lines, TString(u"\n"));
    } else {
      shown = text;
      shown.ReplaceLineBreaksWithSpaces();
    }
    MarkdownSetText(MarkdownBlockTextView(state), state.mFont.Get(), shown, state.mWrapWidth);
  }
  MarkdownAppend(state, state.mBlockView.Get());
}

void MarkdownLeaveCode(TMarkdownParseState& state) {
  TMultilineTextView* view = MarkdownBlockTextView(state);
  if (!view) {
    return;
  }
  if (state.mFont) {
    view->SetFont(state.mFont.Get());
  }
  if (state.mCodeSample) {
    view->SetBackgroundStyle(kBackgroundStyleTopLine);
    view->SetCopyButtonEnabled(true);
  }
  // Code skips the normalizing used elsewhere, since that would collapse its indentation. Only
  // empty lines at the start and end are removed.
  TStringDeque lines = state.mBlockText.SplitLines();
  while (!lines.empty() && lines.front().IsEmpty()) {
    lines.pop_front();
  }
  while (!lines.empty() && lines.back().IsEmpty()) {
    lines.pop_back();
  }
  view->SetText(TString::Join(lines, TString(u"\n")), state.mWrapWidth);
  // Must follow SetText, as the policies take the view's width and height with the text in it. A
  // wrap width of 600 gives 618 as the second length.
  view->SetLengthPolicies(new TDynamicLength(view->Width(), state.mWrapWidth + kMarkdownCodeExtraWidth),
                          new TFixedLength(view->Height()));
  MarkdownAppend(state, view);
}

// Goes by the stored kind, not by md4c's type, since an inner block may have finished and reset
// the state already.
int MarkdownLeaveBlock(MD_BLOCKTYPE type, void* detail, void* userdata) {
  TMarkdownParseState& state = *static_cast<TMarkdownParseState*>(userdata);
  switch (state.mBlockKind) {
    case kMarkdownBlockDivider: {
      state.mCodeSample = false;
      TDynamicLayoutView* column = state.mColumn.Get();
      // Consecutive dividers collapse into one: a new one is dropped when the column's last child
      // is a divider.
      const bool afterDivider = column && column->ChildCount() > 0 &&
                                dynamic_cast<TMarkdownDividerLineView*>(column->ChildAt(column->ChildCount() - 1));
      if (!afterDivider) {
        MarkdownAppend(state, state.mBlockView.Get());
      }
      break;
    }
    case kMarkdownBlockItem:
      MarkdownLeaveItem(state);
      break;
    case kMarkdownBlockParagraph:
      MarkdownLeaveParagraph(state);
      break;
    case kMarkdownBlockCode:
      MarkdownLeaveCode(state);
      break;
    default:
      state.mCodeSample = false;
      break;
  }
  MarkdownResetBlock(state);
  return 0;
}

// The mark that opens and closes a span in the block's text, kept for the text renderer.
const char16_t* MarkdownSpanMark(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_EM:
      return u"*";
    case MD_SPAN_STRONG:
      return u"**";
    case MD_SPAN_CODE:
      return u"`";
    default:
      return u"";
  }
}

int MarkdownEnterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
  TMarkdownParseState& state = *static_cast<TMarkdownParseState*>(userdata);
  state.mBlockText += MarkdownSpanMark(type);
  if (type == MD_SPAN_A) {
    const MD_ATTRIBUTE& href = static_cast<MD_SPAN_A_DETAIL*>(detail)->href;
    state.mLinkUrl = MarkdownUtf8(href.text, href.size);
  } else {
    // Any other span inside or after a link clears the target, so a link with bold words in it
    // stays plain text.
    state.mLinkUrl = TString();
  }
  return 0;
}

int MarkdownLeaveSpan(MD_SPANTYPE type, void* detail, void* userdata) {
  TMarkdownParseState& state = *static_cast<TMarkdownParseState*>(userdata);
  state.mBlockText += MarkdownSpanMark(type);
  // Closing another span clears this, so a link wrapped in bold no longer matches the paragraph's
  // text and stays plain.
  state.mLinkText = type == MD_SPAN_A ? state.mBlockText : TString();
  return 0;
}

int MarkdownText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
  TMarkdownParseState& state = *static_cast<TMarkdownParseState*>(userdata);
  const TString piece = MarkdownUtf8(text, size);
  // A literal "<br>" tag counts as a hard break. Soft breaks arrive as text and are appended as
  // they come.
  if (type == MD_TEXT_BR || piece == u"<br>") {
    state.mBlockText += u"\n";
  } else {
    state.mBlockText += piece;
  }
  return 0;
}

}  // namespace

// Appends after the children the column already has. Even an empty text adds one empty view, for
// the document block itself. The callbacks always return 0, so false means that md4c itself
// failed; views appended before that stay in the column.
bool BuildMarkdownColumn(const TString& text, TDynamicLayoutView& column, int wrapWidth, int baseFontSize) {
  TMarkdownParseState state;
  state.mColumn = &column;
  state.mWrapWidth = wrapWidth;
  state.mBaseFontSize = baseFontSize;
  state.mFont = MarkdownParagraphFont(baseFontSize);

  MD_PARSER parser = {};
  parser.abi_version = 0;
  parser.flags = kMarkdownParserFlags;
  parser.enter_block = &MarkdownEnterBlock;
  parser.leave_block = &MarkdownLeaveBlock;
  parser.enter_span = &MarkdownEnterSpan;
  parser.leave_span = &MarkdownLeaveSpan;
  parser.text = &MarkdownText;
  parser.debug_log = nullptr;
  const std::string bytes = text.ToStdString(TString::kEncodingUtf8);
  return md_parse(bytes.data(), MD_SIZE(bytes.size()), &parser, &state) == 0;
}
