#pragma once

// TMultilineScriptTextField: the multi-line text field for source text. It colours its rows by
// language (SyntaxColouring.h), shows line numbers or a label and error-line markers in a
// gutter left of the text, and offers a text-size control over an observable the creator
// keeps (the editor preferences' font sizes), so that every field showing that value follows a
// change.
//
//   TPtr<TMultilineScriptTextField> field = new TMultilineScriptTextField(
//       script->mLines, kScriptKindLuaScript, settings, TString(), &prefs->mPhraseScriptEditorFontSize);
//   field->SetMarkedLines({4});                   // the line of a reported error
//
// The kind (0 Lua script, 1 Lua snippet, 2 XML, 3 Markdown, 4 plain text) is fixed at
// construction. A Lua script field given language-server settings talks to the service of
// their root folder (TLspService::Acquire): it keeps the server's copy of its document in step
// (an edit inside a paragraph sends that paragraph, a structural change the whole text), asks
// for completion while typing (after "." and ":" and letters; "(", ")", "[", "]" and blanks
// close the list) or on Control + Space, and for a hover tip once the mouse rested 500 ms on a
// word. Until a service is ready it sends nothing, and its hover and completion entries and
// keys are absent. Replies arrive on the service's event thread and reach the field through
// the GUI role's queue, by a weak pointer: a reply for a field that is gone is dropped, one
// that cannot be read is logged under "ScriptEditor".
//
// A chosen completion is inserted as one undo step: the item's text edit (its range held to
// the text) or the typed word is replaced; snippet placeholders ("$1", "${1:default}") become
// their defaults and the caret goes to the first one. An edit copy works on its original's
// open document: it sends requests but never opens or closes it.
//
// Text size: a stored value below 5 shows at 4 points, one above 36 at 36; the stored value
// stays. "Increase Text Size" and "Decrease Text Size" (Control + I and Control + U, or the
// numpad's plus and minus with Control) step it within 8..36, "Reset Text Size" sets 11.
// Without a value the field uses the "Code" font and has no text-size entries or keys.
//
// The palette is the dark one on a skin whose "Main_Back" sums below 384, and follows skin
// changes. GUI thread only.

#include "base/system/Clock.h"
#include "gui/text/SyntaxColouring.h"
#include "gui/text/lsp/LspProtocol.h"
#include "gui/text/lsp/LspService.h"
#include "gui/widgets/multiline/MultilineTextField.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TLspClient;
class TScriptCompletionWindow;
class TScriptHoverWindow;

class TMultilineScriptTextField : public TMultilineTextField {
public:
  using TSettings = TLspService::TSettings;

  // What inserting a completion text does with its snippet placeholders: the text to insert
  // and the part before the first placeholder, where the caret goes (empty: at the end). A text
  // longer than 1024 bytes is taken as written.
  struct TSnippetText {
    std::string mText;
    std::string mHead;
  };
  static TSnippetText ExpandSnippetPlaceholders(const std::string& text);
  // How well a completion label fits the typed prefix (lower is better): the edit distance
  // that drops leading characters of the prefix for free.
  static int CompletionScore(const TString& prefix, const std::string& label);

  static constexpr int kHoverRestMilliseconds = 500;
  static constexpr int kHoverRecentMilliseconds = 250;

  static constexpr int kMinimumShownTextSize = 4;
  static constexpr int kMaximumShownTextSize = 36;
  static constexpr int kMinimumTextSize = 8;
  static constexpr int kMaximumTextSize = 36;
  static constexpr int kDefaultTextSize = 11;

  // textSize: null for none; the creator keeps it alive as long as the field.
  TMultilineScriptTextField(TTextList& text, int32_t kind, std::optional<TSettings> settings,
                            const TString& documentName, TObservableBaseType<int>* textSize);
  // A field that only shows code: read-only, without line numbers, language service, document
  // URI or text size (the script text views).
  static TPtr<TMultilineScriptTextField> MakeCodeView(TTextList& text, int32_t kind);
  ~TMultilineScriptTextField() override;

  int32_t Kind() const { return mColouring.Kind(); }
  const TSyntaxPalette& Colours() const { return mColours; }
  const TSyntaxColouring& Colouring() const { return mColouring; }
  const TKeywordSet& Keywords() const { return mColouring.Keywords(); }
  const std::vector<char16_t>& CompletionTriggers() const { return mCompletionTriggers; }
  const std::vector<char16_t>& CompletionClosers() const { return mCompletionClosers; }
  const std::optional<TSettings>& Settings() const { return mSettings; }
  const TString& DocumentUri() const { return mDocumentUri; }
  // The key-binding category (a scope's table, "Phrase Script Editor") whose bound commands the
  // context menu lists at its end with their current keys, so that the keys that act in the
  // field can be seen and run from it; empty for none.
  void SetKeyBindingScopeName(const TString& name) { mKeyBindingScopeName = name; }
  const TString& KeyBindingScopeName() const { return mKeyBindingScopeName; }

  // Invalidates when the set differs.
  void SetKeywords(const TKeywordSet& keywords);
  // Invalidates when the set differs, then passes it on to the edit copy of an open edit
  // window (and so down the chain of copies).
  void SetMarkedLines(const std::set<int>& lines);
  const std::set<int>& MarkedLines() const { return mMarkedLines; }
  // A new label turns the line numbers off.
  void SetGutterLabels(const TString& label, const TString& followingLabel);
  bool ShowsLineNumbers() const { return mShowLineNumbers; }
  // A gutter with neither numbers nor labels (reference texts).
  void HideLineNumbers();
  const TString& GutterLabel() const { return mGutterLabel; }
  const TString& FollowingLinesLabel() const { return mFollowingLinesLabel; }

  // ---- text size
  bool HasTextSize() const { return mTextSize.Get() != nullptr; }
  // The stored value, -1 without one.
  int TextSize() const;
  // The size the font is made at: the stored value within 4..36.
  int ShownTextSize() const;
  void ApplyTextSize();
  void IncreaseTextSize();
  void DecreaseTextSize();
  void ResetTextSize();

  void UpdateColors();

  // ---- language service
  // A service exists and reports ready.
  bool IsServiceReady() const;
  TLspService* Service() const { return mService.Get(); }
  // Whether this field announced its document to the server (and will close it).
  bool IsDocumentOpen() const { return mDocumentOpen; }
  // The whole text as the server gets it: paragraphs joined with "\n", UTF-8.
  std::string DocumentText() const;
  // Asks the server for completion at the cursor (ready service and completion allowed only).
  void RequestCompletion(bool manual);
  // The server's proposals for the prefix typed when they were asked for.
  void ShowCompletionItems(const TString& prefix, std::deque<lsp::CompletionItem> items, bool manual);
  // Inserts the proposal as one undo step and closes the list.
  void ApplyCompletionItem(const lsp::CompletionItem& item);
  bool IsCompletionRequestPending() const { return mCompletionRequestPending; }
  void ShowHover(const TString& text, bool markdown);
  bool IsHoverRequestPending() const { return mHoverRequestPending; }
  TTextPosition LastHoverPosition() const { return mLastHoverPosition; }
  void RequestDefinition();
  void GoToLocation(const lsp::Location& location);
  void HideHover();
  void HideCompletion();
  // The pop-ups of this field, when open.
  TScriptHoverWindow* OpenHoverWindow() const;
  TScriptCompletionWindow* OpenCompletionWindow() const;
  // The hover poll of the 100 ms timer and of mouse moves.
  void PollHover(bool fromMouseMove);
  void UpdateDefinitionWord(int x, int y, bool controlHeld);
  TTextPosition DefinitionWordPosition() const { return mDefinitionWordPosition; }
  bool IsHoverCancelled() const { return mHoverCancelled; }
  bool IsCompletionCancelled() const { return mCompletionCancelled; }

  virtual bool SupportsDefinitionLookup() const { return false; }
  virtual void OpenDefinitionInOtherDocument(const TString& uri, const lsp::Range& range) {}

  // The runs each visible row got at the last redraw, by row.
  const std::vector<std::vector<TColouredRun>>& DrawnRuns() const { return mDrawnRuns; }

  // ---- overrides of the view
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void OnStateChanged(int state) override;
  void OnRemovedFromParent() override;
  void OnVisibilityChanged() override;
  void OnSkinChanged() override;
  void OnFontsChanged() override;
  void OnResized() override;

  // ---- overrides of the text field
  TString CommentPrefix() const override;
  int GutterWidth() const override;
  void BeforeDrawParagraphs(int firstParagraph) override;
  void DrawLine(TSurface& port, int row, int paragraph, const TString& text, int selectionStart, int selectionEnd,
                int cursorColumn, bool caretShown) override;
  void AddContextMenuEntries(TMenuEntries& entries) override;
  void OnTextMouseDown(int x, int y, int modifiers) override;
  void OnWheelScrolled(int x, int y, int modifiers) override;
  void OnKeyProcessed(const TKeyboardKey& key, bool repeat) override;
  void OnFocusStateChanged() override;
  bool HandleNavigationKeyFirst(const TKeyboardKey& key, bool repeat) override;
  bool HandleShortcutKeyFirst(const TKeyboardKey& key, bool repeat) override;
  TMultilineTextField* CreateEditCopy() override;
  void InitEditCopy(TMultilineTextField& copy) override;

private:
  // The field as the replies find it: made on the GUI thread, read there only.
  using TSelf = std::shared_ptr<TWeakPtr<TMultilineScriptTextField>>;

  struct TCopyOf {
    const TMultilineScriptTextField& mField;
  };
  // The edit copy: the same list, kind, settings, URI and text-size value.
  TMultilineScriptTextField(TTextList& text, TCopyOf original);
  struct TCodeView {};
  TMultilineScriptTextField(TTextList& text, int32_t kind, TCodeView);

  void Construct(TObservableBaseType<int>* textSize);
  // Paragraphs came or went: a gutter that grew or shrank with their count lays the text out
  // again.
  void LayOutForNewGutter();
  void OnHoverTimer();
  // ---- language service (MultilineScriptTextFieldServer.cpp)
  void StartLanguageService();
  void OpenDocumentWhenReady();
  void OpenDocument();
  void CloseDocument();
  void OnParagraphChanged(TObservable* sender, int code);
  void OnParagraphsRearranged(TObservable* sender, int code);
  void SendChange(const lsp::TextDocumentContentChangeEvent& change);
  TLspClient* ReadyClient() const;
  std::string DocumentUriUtf8() const { return mDocumentUri.ToStdString(TString::kEncodingUtf8); }
  void AddLanguageMenuEntries(TMenuEntries& entries);
  // The keyed bindings of the scope's category: the window's bindings, else the main window's.
  void AddKeyBindingMenuEntries(TMenuEntries& entries) const;
  // Run on the event thread: they read the reply and post to the GUI role.
  static void OnCompletionResult(const TSelf& self, const nlohmann::json& result, const std::string& prefix,
                                 bool manual);
  static void OnHoverResult(const TSelf& self, const nlohmann::json& result);
  static void OnDefinitionResult(const TSelf& self, const nlohmann::json& result);
  // Sets the value to the step's result within 8..36 (through the value, so that every field
  // showing it follows).
  void StepTextSize(int delta);
  void HidePopUpsWhenHidden();
  TMultilineScriptTextField* EditCopy() const;
  void DrawGutter(TSurface& port, int row, int paragraph, bool firstRowOfParagraph);
  void DrawRuns(TSurface& port, const TPointT<int>& pen, const TString& text, const std::vector<TColouredRun>& runs);

  TSyntaxPalette mColours{};
  TSyntaxColouring mColouring;
  std::vector<char16_t> mCompletionTriggers;
  std::vector<char16_t> mCompletionClosers;
  TWeakPtr<TObservableBaseType<int>> mTextSize;
  bool mShowLineNumbers = true;
  TString mGutterLabel;
  TString mFollowingLinesLabel;
  std::set<int> mMarkedLines;
  TPtr<TLspService> mService;
  std::optional<TSettings> mSettings;
  TString mKeyBindingScopeName;
  TString mDocumentUri;
  TSelf mSelf;
  // False for an edit copy, which uses its original's document.
  bool mOwnsDocument = true;
  bool mDocumentOpen = false;
  bool mHoverAllowed = true;
  bool mCompletionAllowed = true;
  TTextPosition mLastHoverPosition = TTextPosition::None();
  bool mHoverRequestPending = false;
  bool mHoverCancelled = false;
  bool mMouseMoved = false;
  TString mLastHoverText;
  TTextPosition mDefinitionWordPosition = TTextPosition::None();
  TString mDefinitionWord;
  bool mCompletionRequestPending = false;
  bool mCompletionCancelled = false;
  TStopwatch mSinceHoverShown;
  TStopwatch mSinceMouseMoved;
  // The copy CreateEditCopy made last, for the marked lines.
  TWeakPtr<TMultilineScriptTextField> mEditCopy;
  bool mTimerRegistered = false;
  // The gutter width the text was last laid out beside.
  int mLaidOutGutterWidth = -1;
  std::vector<std::vector<TColouredRun>> mDrawnRuns;
};
