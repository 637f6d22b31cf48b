// The script editor field: construction, the gutter, the text size, drawing the coloured rows,
// the context-menu entries and keys it adds, its pop-ups and the edit copy.

#include "gui/text/MultilineScriptTextField.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/Window.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/CharacterClasses.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "gui/text/ScriptHoverWindow.h"
#include "gui/text/lsp/DocumentUri.h"
#include "gui/widgets/WeakValue.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kHoverTimerMilliseconds = 100;
constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kControl = TKeyboardKey::kControlModifier;
// The gutter: the room beside the widest number, the strip's gap to the text and its inset.
constexpr int kLineNumberRoom = 12;
constexpr int kLabelRoom = 8;
constexpr int kGutterInset = 4;
constexpr int kGutterTextGap = 2;
// Used twice in DrawGutter: to mix the strip's fill from the two backgrounds, and to mix the text
// colour with that fill.
constexpr float kGutterBlend = 0.75f;
constexpr float kUnmarkedBarOpacity = 0.35f;
// Width of the bar DrawLine paints behind a row's text when both selection ends are -2.
constexpr int kSelectedLineEndWidth = 4;

// One process-wide counter: unnamed documents are never given a number twice.
std::atomic<int> sUntitledDocumentCounter{0};

// Gives the name a document goes by with the language service. An empty name takes the next
// number, the first being "untitled:KVN_1", so two calls with an empty name never agree; that is
// why an edit copy takes over its original's URI instead of calling this.
TString MakeDocumentUri(const TString& documentName) {
  if (documentName.IsEmpty()) {
    const int number = ++sUntitledDocumentCounter;
    return TString((std::string("untitled:KVN_") + std::to_string(number)).c_str());
  }
  // A name that is a URI already must not go through PathToUri, which expects a path.
  if (documentName.StartsWith(TString(u"file://"))) {
    return documentName;
  }
  return TString(lsp::PathToUri(documentName.ToStdString(TString::kEncodingUtf8)).c_str(), TString::kEncodingUtf8);
}

// A missing font or an empty text measures 0, so callers can measure the text before column 0
// without a test of their own.
int TextWidthIn(TFont* font, const TString& text) { return font && !text.IsEmpty() ? font->TextWidth(text) : 0; }

}  // namespace

// ---- construction

TMultilineScriptTextField::TMultilineScriptTextField(TTextList& text, int32_t kind, std::optional<TSettings> settings,
                                                     const TString& documentName,
                                                     TObservableBaseType<int>* textSize)
    : TMultilineTextField(text), mColouring(kind), mSettings(std::move(settings)) {
  mDocumentUri = MakeDocumentUri(documentName);
  Construct(textSize);
  // Comes last, when the URI, font, colours and notifiers are in place.
  StartLanguageService();
}

// The edit copy's constructor. The copy has the original's kind, settings, URI, service and text
// size value, so a size step in either field reaches both. It starts no language service of its
// own.
TMultilineScriptTextField::TMultilineScriptTextField(TTextList& text, TCopyOf original)
    : TMultilineTextField(text), mColouring(original.mField.Kind()), mSettings(original.mField.mSettings) {
  mDocumentUri = original.mField.mDocumentUri;
  Construct(original.mField.mTextSize.Get());
  // The original keeps the server's document open and in step; a second open and the copy's
  // close would leave the original talking about a document the server closed.
  mOwnsDocument = false;
  mService = original.mField.mService;
}

// A code view gets no settings, URI, text size or service. With mSettings empty, Construct leaves
// the completion triggers and closers empty as well.
TMultilineScriptTextField::TMultilineScriptTextField(TTextList& text, int32_t kind, TCodeView)
    : TMultilineTextField(text), mColouring(kind) {
  Construct(nullptr);
}

TPtr<TMultilineScriptTextField> TMultilineScriptTextField::MakeCodeView(TTextList& text, int32_t kind) {
  TPtr<TMultilineScriptTextField> field = new TMultilineScriptTextField(text, kind, TCodeView{});
  field->HideLineNumbers();
  field->mReadOnly = true;
  return field;
}

// The part all three constructors share. mTextSize has to be set before ApplyTextSize, which reads
// it to choose the font; mSettings and the kind come from the initialiser lists and decide about
// the completion characters.
void TMultilineScriptTextField::Construct(TObservableBaseType<int>* textSize) {
  mSelf = std::make_shared<TWeakPtr<TMultilineScriptTextField>>(this);
  mTextSize = textSize;
  FindAndReplaceEnabled = true;
  ApplyTextSize();
  UpdateColors();
  if (Kind() == kScriptKindLuaScript && mSettings) {
    mCompletionTriggers = {u'.', u':'};
    mCompletionClosers = {u'(', u')', u'[', u']'};
  }
  if (textSize) {
    // Every field made with this value listens to it, so one change of the value sets the font in
    // all of them.
    textSize->AddDidChangeNotifier<&TMultilineScriptTextField::ApplyTextSize>(this);
  }
  // Adding or removing paragraphs can change how many digits the gutter needs, and with it the
  // width left for the text.
  if (TTextList* list = Paragraphs().List()) {
    list->AddedObservable().AddDidChangeNotifier<&TMultilineScriptTextField::LayOutForNewGutter>(this);
    list->RemovedObservable().AddDidChangeNotifier<&TMultilineScriptTextField::LayOutForNewGutter>(this);
  }
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TMultilineScriptTextField::OnHoverTimer), kHoverTimerMilliseconds);
    // Remembered because the dispatcher may be absent here; the destructor removes the timer only
    // if it was really added.
    mTimerRegistered = true;
  }
}

TMultilineScriptTextField::~TMultilineScriptTextField() {
  CloseDocument();
  TTimerDispatcher* timers = TTimerDispatcher::Instance();
  // No handler was stored, so it is made again from the same object and method that Construct
  // registered.
  const TTimerHandler handler(this, &TMultilineScriptTextField::OnHoverTimer);
  if (mTimerRegistered && timers && timers->HasTimer(handler)) {
    timers->RemoveTimer(handler);
  }
}

// ---- keywords, marked lines, labels

void TMultilineScriptTextField::SetKeywords(const TKeywordSet& keywords) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mColouring.SetKeywords(keywords)) {
    Invalidate();
  }
}

// The numbers are paragraph indexes from 0, while the gutter shows them from 1: a set holding 4
// lights the bar beside the number 5. An open edit copy is given the set even when this field
// already had it.
void TMultilineScriptTextField::SetMarkedLines(const std::set<int>& lines) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mMarkedLines, lines)) {
    Invalidate();
  }
  if (TMultilineScriptTextField* copy = EditCopy()) {
    copy->SetMarkedLines(lines);
  }
}

void TMultilineScriptTextField::SetGutterLabels(const TString& label, const TString& followingLabel) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (label == mGutterLabel) {
    return;
  }
  // GutterWidth looks at the numbers before the label, so they must be off for the label to set
  // the width. They stay off when the label is emptied later, which leaves a gutter of width 0.
  mShowLineNumbers = false;
  mGutterLabel = label;
  mFollowingLinesLabel = followingLabel;
  Invalidate();
  LayOutForNewGutter();
}

void TMultilineScriptTextField::HideLineNumbers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mShowLineNumbers) {
    return;
  }
  mShowLineNumbers = false;
  Invalidate();
  LayOutForNewGutter();
}

// Lays the text out again only when the gutter's width differs from the one last laid out. Going
// from 999 to 1000 paragraphs adds a digit and wraps the text anew; going from 10 to 11 does
// nothing. Before the first layout the recorded width is negative and there is nothing to redo.
void TMultilineScriptTextField::LayOutForNewGutter() {
  if (mLaidOutGutterWidth >= 0 && GutterWidth() != mLaidOutGutterWidth && !IsUnsized()) {
    OnResized();
  }
}

void TMultilineScriptTextField::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Records the width this layout is made for, which LayOutForNewGutter compares with later.
  mLaidOutGutterWidth = GutterWidth();
  TMultilineTextField::OnResized();
}

// The copy counts only while its window is open and it is still linked to this field; in every
// other case the result is null, so callers need just one test.
TMultilineScriptTextField* TMultilineScriptTextField::EditCopy() const {
  TWindow* window = EditWindow();
  TMultilineScriptTextField* copy = mEditCopy.Get();
  return window && window->HasNativeWindow() && copy && copy->LinkedField() == this ? copy : nullptr;
}

// ---- text size

int TMultilineScriptTextField::TextSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ValueOr(mTextSize, -1);
}

int TMultilineScriptTextField::ShownTextSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a text size value TextSize gives -1, which would come out here as the minimum;
  // ApplyTextSize therefore asks HasTextSize first.
  return std::clamp(TextSize(), kMinimumShownTextSize, kMaximumShownTextSize);
}

void TMultilineScriptTextField::ApplyTextSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a size of its own the field follows the code font role. With one, it asks the port for
  // that font in the shown size, and keeps its present font when there is no port or no such font.
  if (!HasTextSize()) {
    SetFontRole(kFontRoleCode);
    return;
  }
  const int size = ShownTextSize();
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->FontWithSize(kFontRoleCode, {size, size}) : TPtr<TFont>();
  if (font) {
    SetFont(font.Get());
  }
}

// Changes only the shared value; the font follows through the notifier Construct added, in this
// field and in any other on the same value. The sum is clamped, so a step at either limit leaves
// the value where it is, and without a value nothing happens.
void TMultilineScriptTextField::StepTextSize(int delta) {
  if (TObservableBaseType<int>* value = mTextSize.Get()) {
    value->SetValue(std::clamp(value->Value() + delta, kMinimumTextSize, kMaximumTextSize));
  }
}

void TMultilineScriptTextField::IncreaseTextSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepTextSize(1);
}

void TMultilineScriptTextField::DecreaseTextSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepTextSize(-1);
}

void TMultilineScriptTextField::ResetTextSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TObservableBaseType<int>* value = mTextSize.Get()) {
    value->SetValue(kDefaultTextSize);
  }
}

// ---- colours

void TMultilineScriptTextField::UpdateColors() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* skin = TSkinColors::Instance();
  // The palette follows the brightness of the main background, and the light one stands in when
  // there is no skin. The redraw is spared when the palette comes out the same.
  const TSyntaxPalette& palette =
      skin ? SyntaxPaletteForBackground(skin->mMain_Back.Value()) : LightSyntaxPalette();
  if (AssignIfChanged(mColours, palette)) {
    Invalidate();
  }
}

void TMultilineScriptTextField::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnSkinChanged();
  UpdateColors();
}

void TMultilineScriptTextField::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnFontsChanged();
  if (HasTextSize()) {
    // The font engine may hand out the same font object with new measures: wrap afresh.
    SetWrapWidthAndFont(-1, nullptr);
    // The order matters: the old wrapping is dropped first, then the font is set, and only then is
    // the text laid out, because the gutter's width is measured with the new font too.
    ApplyTextSize();
    if (!IsUnsized()) {
      OnResized();
    }
  }
  UpdateColors();
}

// ---- comments and the gutter

TString TMultilineScriptTextField::CommentPrefix() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An empty prefix means the kind has no line comment, as with XML and Markdown. Kinds not listed
  // get "#".
  switch (Kind()) {
    case kScriptKindLuaScript:
    case kScriptKindLuaSnippet:
      return TString(u"--");
    case kScriptKindXml:
    case kScriptKindMarkdown:
      return TString();
    default:
      return TString(u"#");
  }
}

// Numbers take precedence over a label, and with neither the gutter is 0 wide. The number column
// has room for at least three digits, so a short text does not shift while it grows: 42 paragraphs
// measure "000", 1000 paragraphs measure "0000".
int TMultilineScriptTextField::GutterWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mShowLineNumbers) {
    // The decimal digits of the paragraph count (1 for none).
    int digits = 1;
    // For 1234 the count goes 1234, 123, 12, 1, which is three passes and so 4 digits.
    for (int count = ParagraphCount(); count >= 10; count /= 10) {
      ++digits;
    }
    TString zeros;
    for (int index = 0; index < std::max(3, digits); ++index) {
      zeros.AppendChar(u'0');
    }
    return TextWidthIn(Font(), zeros) + kLineNumberRoom;
  }
  if (!mGutterLabel.IsEmpty()) {
    return TextWidthIn(Font(), mGutterLabel) + kLabelRoom;
  }
  return 0;
}

// Paints the gutter's part of one visual row. The row gives the height on screen, the paragraph
// gives the number, label and mark; the two differ once lines are wrapped or the view is scrolled.
void TMultilineScriptTextField::DrawGutter(TSurface& port, int row, int paragraph, bool firstRowOfParagraph) {
  const TSkinColors* skin = TSkinColors::Instance();
  TFont* font = Font();
  if (!skin || (!mShowLineNumbers && mGutterLabel.IsEmpty())) {
    return;
  }
  const int gutter = GutterWidth();
  const int rowHeight = RowHeight();
  // The strip starts 4 from the field's left edge and ends at the gutter's width, 2 before the
  // text. Its top uses the same offset of 2 as the text rectangle in DrawLine, which keeps both
  // level.
  const TRectT<int> strip(AbsolutePosition().mX + kGutterInset, AbsolutePosition().mY + row * rowHeight + 2,
                          gutter - kGutterInset, rowHeight);
  if (strip.mWidth <= 0) {
    return;
  }
  TColor fill = skin->mMain_Back.Value();
  fill.Blend(skin->mBody_Back.Value(), kGutterBlend);
  port.FillRect(strip, fill, 1.0f);
  // As soon as one paragraph is marked every row gets a bar: full for the marked, faint for the
  // rest. It is a sixth of the strip but at least 2 wide, so a strip of 36 gives 6 and one of 10
  // gives 2.
  if (!mMarkedLines.empty()) {
    const bool marked = mMarkedLines.count(paragraph) != 0;
    port.FillRect({strip.mX, strip.mY, std::max(2, strip.mWidth / 6), strip.mHeight}, mColours[kSyntaxError],
                  marked ? 1.0f : kUnmarkedBarOpacity);
  }
  if (!font) {
    return;
  }
  TColor textColour = mColours[kSyntaxText];
  textColour.Blend(fill, kGutterBlend);
  const int textY = strip.mY + 1;
  if (!mGutterLabel.IsEmpty()) {
    // A label is drawn on each row, wrapped ones included, whereas a number appears on a
    // paragraph's first row only. Paragraph 0 has the main label; later ones have the following
    // label if one was given.
    const TString& label = paragraph > 0 && !mFollowingLinesLabel.IsEmpty() ? mFollowingLinesLabel : mGutterLabel;
    font->DrawText(port, {strip.mX, textY}, label, textColour);
  } else if (firstRowOfParagraph) {
    const TString number((std::to_string(paragraph + 1)).c_str());
    // Numbers are right-aligned. In a gutter of 40 the strip is 36 wide from 4, so the right edge
    // is 38 and a number 20 wide starts at 18.
    const int right = strip.mX + strip.mWidth - kGutterTextGap;
    font->DrawText(port, {right - font->TextWidth(number), textY}, number, textColour);
  }
}

// ---- drawing the rows

void TMultilineScriptTextField::BeforeDrawParagraphs(int firstParagraph) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The spelled-out return type matters: without it the lambda would return a copy of the text on
  // each call.
  mColouring.BeginRedraw(firstParagraph, [this](int index) -> const TString& { return Paragraphs()[index].Text(); });
  // DrawLine fills this list again row by row. Without the clearing, a redraw with fewer rows
  // would leave runs of the previous one at its end.
  mDrawnRuns.clear();
}

void TMultilineScriptTextField::DrawLine(TSurface& port, int row, int paragraph, const TString& text,
                                         int selectionStart, int selectionEnd, int cursorColumn, bool caretShown) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The first row of a paragraph: a paragraph not drawn before, unless the view starts inside
  // it on a wrapped line.
  const bool firstRow = paragraph != mColouring.State().mLastParagraph && (row > 0 || TopLine().Character == 0);
  // Must follow the working out of firstRow, which compares with the last paragraph as it stood
  // before this row.
  mColouring.EnterParagraph(paragraph);
  DrawGutter(port, row, paragraph, firstRow);

  if (static_cast<int>(mDrawnRuns.size()) <= row) {
    mDrawnRuns.resize(static_cast<size_t>(row) + 1);
  }
  // Taken after the resize, which may move the inner vectors and would leave an earlier reference
  // dangling.
  std::vector<TColouredRun>& runs = mDrawnRuns[static_cast<size_t>(row)];
  runs.clear();
  mColouring.ColourRow(paragraph, text, mDefinitionWordPosition, runs);

  TFont* font = Font();
  // The row is coloured before this test, so the runs are recorded even when there is no font to
  // draw them with.
  if (!font) {
    return;
  }
  const int gutter = GutterWidth();
  const int rowHeight = RowHeight();
  // The text keeps 2 free on each side: with a width of 400 and a gutter of 40 it runs from 42
  // over 356 to 398.
  const TRectT<int> rect(AbsolutePosition().mX + gutter + 2, AbsolutePosition().mY + row * rowHeight + 2,
                         Width() - gutter - 4, rowHeight);
  // The clip is narrowed for this row and put back on the last line; a return added in between
  // would leave the port clipped for whatever is drawn next.
  const TRectT<int> previousClip = port.ClipRect();
  port.IntersectClipRect(rect);
  const TPointT<int> pen{rect.mX, rect.mY + 1};
  DrawRuns(port, pen, text, runs);

  const bool active = IsBeingEdited() || IsFindPanelFocused();
  const TColor& selectionBack = mColours[active ? kSyntaxSelection : kSyntaxIdleSelection];
  const TColor& selectionText = mColours[active ? kSyntaxSelectedText : kSyntaxIdleSelectedText];
  // The selected part is painted over the row already drawn, first its back and then its text. The
  // end is exclusive: in "local x" the range 0 to 5 covers "local".
  if (selectionStart >= 0 && selectionStart < selectionEnd) {
    const TString selected = text.SubString(selectionStart, selectionEnd);
    const int x = rect.mX + TextWidthIn(font, text.SubString(0, selectionStart));
    port.FillRect({x, rect.mY, font->TextWidth(selected), rowHeight}, selectionBack, 1.0f);
    font->DrawText(port, {x, pen.mY}, selected, selectionText);
  }
  // The pair -2 and -2 fails the range test above and asks instead for a narrow bar right after
  // the row's text.
  if (selectionStart == -2 && selectionEnd == -2) {
    port.FillRect({rect.mX + TextWidthIn(font, text), rect.mY, kSelectedLineEndWidth, rowHeight}, selectionBack,
                  1.0f);
  }
  // A negative column means the cursor is not on this row. A column past the text is drawn at its
  // end.
  if (cursorColumn >= 0 && caretShown) {
    if (TSkin* skin = TSkin::Current()) {
      const int x = rect.mX + TextWidthIn(font, text.SubString(0, std::min(cursorColumn, text.Length())));
      skin->DrawCaret(port, {x, rect.mY}, rowHeight);
    }
  }
  port.SetClipRect(previousClip);
}

// The pen moves only by the widths of the runs, so they must come in order and cover the row
// without gaps, or later text would shift to the left. The font is not tested here: DrawLine
// returns early without one.
void TMultilineScriptTextField::DrawRuns(TSurface& port, const TPointT<int>& pen, const TString& text,
                                         const std::vector<TColouredRun>& runs) {
  TFont* font = Font();
  int x = pen.mX;
  for (const TColouredRun& run : runs) {
    const TString part = text.SubString(run.mStart, run.mStart + run.mLength);
    const int width = font->TextWidth(part);
    // White space needs no glyphs, but its width still counts and it may still be underlined.
    if (!part.IsWhiteSpace()) {
      font->DrawText(port, {x, pen.mY}, part, mColours[static_cast<size_t>(run.mRole)]);
    }
    if (run.mUnderlined) {
      port.FillRect({x, pen.mY + font->LineHeight(), width, 1}, mColours[kSyntaxKeyword], 1.0f);
    }
    x += width;
  }
}

// ---- context menu

void TMultilineScriptTextField::AddContextMenuEntries(TMenuEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries outlive this call, so they hold the field weakly and do nothing once it is gone.
  const TWeakPtr<TMultilineScriptTextField> weak(this);
  const auto add = [&](const char16_t* name, void (TMultilineScriptTextField::*action)(), bool beginsGroup,
                       int keyLetter) {
    TPtr<TMenuEntry> entry = new TMenuEntry([weak, action] {
      if (TMultilineScriptTextField* field = weak.Get()) {
        (field->*action)();
      }
    });
    entry->mName = TString(name);
    entry->mBeginsGroup = beginsGroup;
    // A letter of 0 means no key. The letters given below have to match those
    // HandleShortcutKeyFirst tests, as the entry itself does not handle the key for the field.
    if (keyLetter != 0) {
      entry->mKey = TKeyboardKey(KeyCodeForCharacter(static_cast<char16_t>(keyLetter)), kControl);
    }
    entries.push_back(entry);
  };
  // The hover and completion entries come with a ready language service only.
  if (IsServiceReady()) {
    AddLanguageMenuEntries(entries);
  }
  if (HasTextSize()) {
    add(u"Increase Text Size", &TMultilineScriptTextField::IncreaseTextSize, true, u'i');
    add(u"Decrease Text Size", &TMultilineScriptTextField::DecreaseTextSize, false, u'u');
    add(u"Reset Text Size", &TMultilineScriptTextField::ResetTextSize, false, 0);
  }
  AddKeyBindingMenuEntries(entries);
}

void TMultilineScriptTextField::AddKeyBindingMenuEntries(TMenuEntries& entries) const {
  if (mKeyBindingScopeName.IsEmpty()) {
    return;
  }
  const TWindow* window = Window();
  // A window without key bindings of its own falls back on the main window's; when that gives none
  // either, or lacks the category, no entries are added.
  if (!window || !window->KeyBindings()) {
    const TApplication* application = GetApplication();
    window = application ? application->MainWindow() : nullptr;
  }
  const TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  const TKeyboardCategory* category = bindings ? bindings->FindCategory(mKeyBindingScopeName) : nullptr;
  if (!category) {
    return;
  }
  // Marks the first entry really added, not the first binding, so the separator is right even when
  // the leading bindings are skipped for want of a key or action.
  bool first = true;
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *category->mpKeyBindings->At(i);
    if (!binding.HasKey() || binding.mAction.IsEmpty()) {
      continue;
    }
    // A choice is one stroke of the key: some commands act on its release.
    const TKeyBindingAction action = binding.mAction;
    // The entry has its own copy of the action, so it does not refer to the category's list when
    // it is chosen.
    TPtr<TMenuEntry> entry = new TMenuEntry([action] {
      action(0, false);
      action(1, false);
    });
    entry->mName = binding.mBinding.Value();
    entry->mKey = binding.mKey;
    entry->mBeginsGroup = first;
    first = false;
    entries.push_back(entry);
  }
}

// ---- keys

bool TMultilineScriptTextField::HandleNavigationKeyFirst(const TKeyboardKey& key, bool repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int code = key.KeyCode();
  const int modifiers = key.Modifiers();
  // An open suggestion list gets the keys before the text does. Shift is tolerated, but with any
  // other modifier, such as Control with Down, the key passes the list by.
  if (TScriptCompletionWindow* window = OpenCompletionWindow(); window && (modifiers & ~kShift) == 0) {
    // Holds the window for the rest of the block, since closing it or accepting an entry may drop
    // other references to it.
    const TPtr<TScriptCompletionWindow> keep = window;
    TScriptCompletionWindowMainFrameView* content = window->Content();
    switch (code) {
      case key_code::kEscape:
        window->DestroyNativeWindow();
        return true;
      case key_code::kTab:
      case key_code::kReturn:
        // A held key or a list without a selection accepts nothing, yet the key is still consumed,
        // so that no tab or line break is typed while the list is open.
        if (!repeat && content && content->List()->SelectedIndex() >= 0) {
          content->AcceptSelected();
        }
        return true;
      case key_code::kUp:
      case key_code::kDown:
      case key_code::kPrior:
      case key_code::kNext:
      case key_code::kHome:
      case key_code::kEnd: {
        if (content) {
          const int direction = code == key_code::kUp      ? TListView::kUp
                                : code == key_code::kDown  ? TListView::kDown
                                : code == key_code::kPrior ? TListView::kPageUp
                                : code == key_code::kNext  ? TListView::kPageDown
                                : code == key_code::kHome  ? TListView::kHome
                                                           : TListView::kEnd;
          content->List()->MoveCursor(direction, false);
        }
        return true;
      }
      default:
        break;
    }
  }
  // Reached when no list took the key. It closes the hover and marks any completion as cancelled;
  // without a ready service Escape is left to others.
  if (code == key_code::kEscape && IsServiceReady()) {
    HideHover();
    HideCompletion();
    return true;
  }
  return false;
}

bool TMultilineScriptTextField::HandleShortcutKeyFirst(const TKeyboardKey& key, bool repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int code = key.KeyCode();
  // The modifiers must be Control alone, so Control with Shift and the same letter is not taken.
  if (HasTextSize() && key.Modifiers() == kControl) {
    const char16_t letter = code == 0 ? ToLowerCase(key.Character()) : ToLowerCase(key.GetCharacter());
    const bool increase = letter == u'i' || code == key_code::kNumpadPlus;
    const bool decrease = letter == u'u' || code == key_code::kNumpadMinus;
    if (increase || decrease) {
      // A held key is consumed without another step, so one press changes the size by 1 however
      // long it lasts.
      if (!repeat) {
        StepTextSize(increase ? 1 : -1);
      }
      return true;
    }
  }
  // Control + Space asks for completion through a ready service only.
  if (code == key_code::kSpace && IsServiceReady()) {
    if (!repeat) {
      RequestCompletion(true);
    }
    return true;
  }
  return false;
}

// Decides, once a key has had its effect on the text, whether the suggestion list is closed, asked
// for or refreshed. The tests run from keys that end a word to keys that extend it, and the first
// that fits settles the matter. The hover goes with every key.
void TMultilineScriptTextField::OnKeyProcessed(const TKeyboardKey& key, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int code = key.KeyCode();
  // A key with a code counts as having no character, and contains() rejects 0, so such a key is
  // never taken for a trigger or closer.
  const char16_t character = code == 0 ? key.Character() : 0;
  HideHover();
  if ((key.Modifiers() & kControl) != 0) {
    if (code != key_code::kSpace) {
      HideCompletion();
      return;
    }
  } else if (code == key_code::kLeft || code == key_code::kRight) {
    HideCompletion();
    return;
  }
  const auto contains = [](const std::vector<char16_t>& units, char16_t unit) {
    return unit != 0 && std::find(units.begin(), units.end(), unit) != units.end();
  };
  if (contains(mCompletionClosers, character) || (character != 0 && IsWhiteSpaceChar(character))) {
    HideCompletion();
    return;
  }
  // Without preferences the field behaves as if completion while typing were chosen.
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  const bool whileTyping =
      !prefs || prefs->mScriptingEditorCompletionMode.EnumValue() == TBaseViewsPrefs::kCompletionWhileTyping;
  if (whileTyping && code == 0 && (contains(mCompletionTriggers, character) || IsAlphaNumericChar(character))) {
    RequestCompletion(false);
    return;
  }
  if (code > key_code::kLastTypingKey) {
    // Back refreshes the list while something of the word is left: from "pr" it goes on with "p",
    // but from "p" nothing remains and the list closes.
    if (code == key_code::kBack && WordPartsAtCursor().first.IsEmpty()) {
      HideCompletion();
      return;
    }
    if (code != key_code::kBack) {
      return;
    }
  }
  // In the other completion modes typed letters arrive here too. They never open a list, but they
  // refresh one that is open or already asked for.
  if (mCompletionRequestPending || OpenCompletionWindow()) {
    RequestCompletion(false);
  }
}

// ---- mouse and view events

bool TMultilineScriptTextField::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool control = (modifiers & kMouseControl) != 0;
  // Control turns the pointer from showing hovers to marking the word whose definition can be
  // looked up, so the two never show together.
  if (control) {
    HideHover();
  } else {
    PollHover(true);
  }
  UpdateDefinitionWord(x, y, control);
  return TMultilineTextField::OnMouseMove(x, y, modifiers);
}

void TMultilineScriptTextField::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnMouseLeave(x, y, modifiers);
  // The pointer may have left the field for the hover pop-up itself, which must then stay open. A
  // null window also fails the cast, and the hover is closed.
  if (!dynamic_cast<TScriptHoverWindow*>(TWindow::WindowUnderMouse())) {
    HideHover();
  }
  mHoverCancelled = true;
}

void TMultilineScriptTextField::OnStateChanged(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnStateChanged(state);
  const bool control = (state & TKeyboardKey::kControlModifier) != 0;
  if (control) {
    HideHover();
  }
  // A modifier can change while the mouse rests, so the last known position is used; pressing
  // Control marks the word without a move.
  UpdateDefinitionWord(LastMousePosition().mX, LastMousePosition().mY, control);
}

void TMultilineScriptTextField::OnTextMouseDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  HideHover();
  HideCompletion();
  // A Control-click looks the definition up where a subclass supports it; not while the right
  // button is held as well.
  if ((modifiers & kMouseControl) != 0 && (modifiers & kMouseRightHeld) == 0) {
    // RequestDefinition takes no arguments, so the word and position are set for the clicked point
    // first and cleared only after the call. Clearing them also removes the mark at the next
    // redraw.
    UpdateDefinitionWord(x, y, true);
    RequestDefinition();
    mDefinitionWordPosition = TTextPosition::None();
    mDefinitionWord = TString();
    Invalidate();
  }
}

void TMultilineScriptTextField::OnWheelScrolled(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  HideHover();
  HideCompletion();
}

void TMultilineScriptTextField::OnFocusStateChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  HideHover();
  HideCompletion();
}

void TMultilineScriptTextField::OnRemovedFromParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnRemovedFromParent();
  HidePopUpsWhenHidden();
}

void TMultilineScriptTextField::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::OnVisibilityChanged();
  HidePopUpsWhenHidden();
}

void TMultilineScriptTextField::HidePopUpsWhenHidden() {
  // Asks about the whole tree, so a field whose parent is hidden loses its pop-ups too.
  if (!IsVisibleInTree()) {
    HideHover();
    HideCompletion();
  }
}

// ---- language service

bool TMultilineScriptTextField::IsServiceReady() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // There may be no service at all, as in a code view, and that counts as not ready.
  return mService && mService->IsReady();
}

// The hover window is a single instance shared by all fields. It is reported only when it belongs
// to this field, so that no field closes the pop-up of another.
TScriptHoverWindow* TMultilineScriptTextField::OpenHoverWindow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScriptHoverWindow* window = TScriptHoverWindow::Instance();
  return window && window->TextField() == this && window->HasNativeWindow() ? window : nullptr;
}

TScriptCompletionWindow* TMultilineScriptTextField::OpenCompletionWindow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScriptCompletionWindow* window = TScriptCompletionWindow::Instance();
  return window && window->TextField() == this && window->HasNativeWindow() ? window : nullptr;
}

void TMultilineScriptTextField::HideHover() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TScriptHoverWindow* window = OpenHoverWindow()) {
    const TPtr<TScriptHoverWindow> keep = window;
    window->DestroyNativeWindow();
    // Reset only when a window was really closed; the cancel mark below is set in any case, to
    // cover a hover that has not appeared yet.
    mMouseMoved = false;
    mLastHoverPosition = TTextPosition::None();
  }
  mHoverCancelled = true;
}

void TMultilineScriptTextField::HideCompletion() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TScriptCompletionWindow* window = OpenCompletionWindow()) {
    const TPtr<TScriptCompletionWindow> keep = window;
    window->DestroyNativeWindow();
  }
  // Set even when no list is open, so that a request still under way is marked as cancelled as
  // well.
  mCompletionCancelled = true;
}

void TMultilineScriptTextField::OnHoverTimer() { PollHover(false); }

void TMultilineScriptTextField::UpdateDefinitionWord(int x, int y, bool controlHeld) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Starting from no position and no word means that releasing Control, or a service that is not
  // ready, clears the previous mark. The field is redrawn only on a change, since this runs on
  // every mouse move.
  TTextPosition position = TTextPosition::None();
  TString word;
  if (controlHeld && IsServiceReady() && SupportsDefinitionLookup()) {
    position = PositionAtPoint(x, y);
    word = WordAtPosition(position);
  }
  if (position != mDefinitionWordPosition || word != mDefinitionWord) {
    mDefinitionWordPosition = position;
    mDefinitionWord = word;
    Invalidate();
  }
}

// ---- edit copy

TMultilineTextField* TMultilineScriptTextField::CreateEditCopy() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTextList* list = Paragraphs().List();
  if (!list) {
    return nullptr;
  }
  // The copy is built on the same list of paragraphs, so both fields show one text and there is
  // nothing to copy back.
  auto* copy = new TMultilineScriptTextField(*list, TCopyOf{*this});
  mEditCopy = copy;
  return copy;
}

// Brings a new copy in line with this field's looks and switches. The base does its part first,
// and a field of another type gets no more than that.
void TMultilineScriptTextField::InitEditCopy(TMultilineTextField& base) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultilineTextField::InitEditCopy(base);
  auto* copy = dynamic_cast<TMultilineScriptTextField*>(&base);
  if (!copy) {
    return;
  }
  if (copy->mColouring.SetSeparators(mColouring.Separators())) {
    copy->Invalidate();
  }
  copy->SetKeywords(mColouring.Keywords());
  copy->mKeyBindingScopeName = mKeyBindingScopeName;
  // Assigned directly because HideLineNumbers can only turn the numbers off. It has to come before
  // SetGutterLabels, which turns them off for a field with a label.
  if (AssignIfChanged(copy->mShowLineNumbers, mShowLineNumbers)) {
    copy->Invalidate();
  }
  copy->mHoverAllowed = mHoverAllowed;
  copy->mCompletionAllowed = mCompletionAllowed;
  // A pop-up already open in the copy has to go as well, since the switch alone does not close it.
  if (!mHoverAllowed) {
    copy->HideHover();
  }
  if (!mCompletionAllowed) {
    copy->HideCompletion();
  }
  // Without a label here the copy's empty one is equal, so the call returns early and the numbers
  // set above stay. With a label, the empty second argument makes all the copy's rows show that
  // same label.
  copy->SetGutterLabels(mGutterLabel, TString());
  copy->SetMarkedLines(mMarkedLines);
}
