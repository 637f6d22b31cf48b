// The script editor field and its language server: the document kept in step with the
// server's copy, completion requests and their insertion, hover tips and definition lookup.
// Replies are read on the service's event thread and handed to the field through the GUI
// role's queue.

#include "gui/text/MultilineScriptTextField.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/fonts/Font.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/text/ScriptCompletionWindow.h"
#include "gui/text/ScriptHoverWindow.h"
#include "gui/text/lsp/DocumentUri.h"
#include "gui/text/lsp/LspClient.h"
#include "gui/text/lsp/LspMessageHandler.h"
#include "gui/widgets/multiline/TextEditScope.h"

#include <algorithm>
#include <regex>
#include <utility>
#include <vector>

using json = nlohmann::json;

namespace {

// Checked when a manual request brings back a single proposal: one of this kind still opens the
// list, where another kind is inserted at once.
constexpr int kSnippetItemKind = 15;
// The standard library's regular expressions recurse once per character they match, so a long
// server text would run the thread out of stack: longer texts are inserted as written.
constexpr size_t kMaximumSnippetLength = 1024;
constexpr const char16_t* kEditorCategory = u"ScriptEditor";

void LogEditor(const char16_t* messageTemplate, const char* detail) {
  WriteLogEntry(TString(kEditorCategory),
                FormatWithString(TString(messageTemplate), TString(detail, TString::kEncodingUtf8)));
}

TString FromUtf8(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// Paragraph and line are the same zero-based number on both sides, so one paragraph must stay one
// line of the server's document. The texts sent therefore put a single newline between paragraphs.
lsp::Position ToPosition(const TTextPosition& position) { return {position.Paragraph, position.Character}; }

TTextPosition ToTextPosition(const lsp::Position& position) { return {position.line, position.character}; }

// A server position held to the text: before its start is its start, past its last paragraph
// its end.
TTextPosition ClampToText(const TMultilineTextField& field, const lsp::Position& position) {
  // This test must come first: with no paragraphs, the next branch would ask for the end of
  // paragraph -1.
  if (field.ParagraphCount() == 0 || position.line < 0) {
    return {};
  }
  if (position.line >= field.ParagraphCount()) {
    return field.EndOfParagraph(field.ParagraphCount() - 1);
  }
  TTextPosition clamped = ToTextPosition(position);
  // The paragraph is known to exist by now, so the character is what may still lie outside it.
  field.ClampPosition(clamped);
  return clamped;
}

// Callers are on the event thread. Without a communicator the function is dropped rather than run
// here, because it would touch the field from the wrong thread.
void PostToGui(std::function<void()> function) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostFunction(kThreadRoleGui, std::move(function));
  }
}

}  // namespace

// ---- snippets and scores

TMultilineScriptTextField::TSnippetText TMultilineScriptTextField::ExpandSnippetPlaceholders(const std::string& text) {
  // Both patterns are built once, on first use. This one cannot match "${1:x}", since it wants a
  // digit directly after the dollar sign.
  static const std::regex plain("\\$([0-9]+)", std::regex::ECMAScript);
  static const std::regex withDefault("\\$\\{([0-9]+):([^\\}]*)\\}", std::regex::ECMAScript);
  const auto expand = [&](const std::string& part) {
    // In the replacement string "$2" is the regex's second capture, the default text, and not a
    // snippet placeholder. "print(${1:value})" becomes "print(value)".
    return std::regex_replace(std::regex_replace(part, plain, ""), withDefault, "$2");
  };
  // A placeholder of the form $n is looked for before one with a default; the caret goes to the
  // first found. Any other snippet syntax stays as it is written.
  if (text.size() > kMaximumSnippetLength) {
    // The empty head leaves the caret where the insertion put it, after the text.
    return {text, std::string()};
  }
  std::smatch match;
  std::string head;
  // The head is expanded too, because earlier defaults shift the caret. In "for ${1:i} in $2" the
  // plain "$2" is found at offset 14; the 14 characters before it become "for i in ", so the caret
  // goes 9 characters into the inserted text.
  if (std::regex_search(text, match, plain) || std::regex_search(text, match, withDefault)) {
    head = expand(text.substr(0, size_t(match.position(0))));
  }
  return {expand(text), head};
}

// Edit distance by dynamic programming, holding two rows of the table at a time. The result is not
// symmetric: extra characters at the front of the prefix cost nothing, while each label character
// left unmatched costs 1.
int TMultilineScriptTextField::CompletionScore(const TString& prefix, const std::string& label) {
  // D(0, j) = j, D(i, 0) = 0: leading characters of the prefix may be dropped for free. Label
  // bytes are compared as signed bytes, so the bytes of a multi-byte character match nothing.
  const int n = prefix.Length();
  const int m = int(label.size());
  std::vector<int> previous(size_t(m) + 1);
  std::vector<int> current(size_t(m) + 1);
  // The row for an empty prefix: matching nothing against j label characters costs j. An empty
  // prefix thus scores the label's length.
  for (int j = 0; j <= m; ++j) {
    previous[size_t(j)] = j;
  }
  for (int i = 1; i <= n; ++i) {
    // This zero is what makes leading prefix characters free. An ordinary edit distance would have
    // i here.
    current[0] = 0;
    for (int j = 1; j <= m; ++j) {
      const int differs = int(prefix[i - 1]) != int(static_cast<signed char>(label[size_t(j - 1)])) ? 1 : 0;
      // The choices are match or replace, add a label character, or drop a prefix character. For
      // prefix "xpr" and label "pri" the rows end as 0 1 2 3, then 0 0 1 2, then 0 1 0 1: the x is
      // free and the missing i costs 1.
      current[size_t(j)] = std::min({previous[size_t(j - 1)] + differs, current[size_t(j - 1)] + 1, previous[size_t(j)] + 1});
    }
    // After the swap the finished row is in previous, which is why the result is read from there.
    // That also holds when the prefix is empty and the loop never runs.
    std::swap(previous, current);
  }
  return previous[size_t(m)];
}

// ---- the document

void TMultilineScriptTextField::StartLanguageService() {
  if (Kind() != kScriptKindLuaScript || !mSettings) {
    return;
  }
  mService = TLspService::Acquire(*mSettings);
  // The notifiers may be attached before the document is open, and on an edit copy too: both
  // handlers return at once while mDocumentOpen is false.
  if (TTextList* list = Paragraphs().List()) {
    list->ElementChangedObservable().AddNotifier(this, &TMultilineScriptTextField::OnParagraphChanged);
    list->GetListChangedObservable().AddNotifier(this, &TMultilineScriptTextField::OnParagraphsRearranged);
  }
  // A service shared with another field may be ready already, and then no initialization notice
  // needs awaiting. Otherwise opening waits for that notice, provided there is a client at all.
  if (mService->IsReady()) {
    OpenDocument();
  } else if (mService->Client()) {
    mService->InitializedObservable().AddDidChangeNotifier<&TMultilineScriptTextField::OpenDocumentWhenReady>(
        this);
  }
}

void TMultilineScriptTextField::OpenDocumentWhenReady() {
  // The notice says that the value changed, not that the service is ready, so the state is asked
  // again.
  if (IsServiceReady()) {
    OpenDocument();
  }
}

// The common gate for talking to the server. A non-null result also proves that mService is set,
// which the request methods rely on when they use its message handler without a check.
TLspClient* TMultilineScriptTextField::ReadyClient() const { return IsServiceReady() ? mService->Client() : nullptr; }

std::string TMultilineScriptTextField::DocumentText() const {
  std::string text;
  const TTextList* list = Paragraphs().List();
  for (int index = 0; list && index < list->Count(); ++index) {
    // The newline goes before each paragraph but the first, so "a" and "b" give "a\nb", and an
    // empty or absent list gives an empty text.
    if (index > 0) {
      text += '\n';
    }
    text += list->At(index)->Value().ToStdString(TString::kEncodingUtf8);
  }
  return text;
}

void TMultilineScriptTextField::OpenDocument() {
  TLspClient* client = ReadyClient();
  // An edit copy stops here and its mDocumentOpen stays false, which in turn keeps it from sending
  // changes or a close for its original's document.
  if (!client || !mOwnsDocument || mDocumentOpen) {
    return;
  }
  mDocumentOpen = true;
  client->DidOpen(DocumentUriUtf8(), DocumentText(), "lua");
}

void TMultilineScriptTextField::CloseDocument() {
  TLspClient* client = ReadyClient();
  if (client && mDocumentOpen) {
    client->DidClose(DocumentUriUtf8());
  }
  // Cleared even when no close could be sent, so the field does not go on believing in an open
  // document after the service has gone.
  mDocumentOpen = false;
}

void TMultilineScriptTextField::SendChange(const lsp::TextDocumentContentChangeEvent& change) {
  if (TLspClient* client = ReadyClient(); client && mDocumentOpen) {
    client->DidChange(DocumentUriUtf8(), {change}, std::nullopt);
  }
}

void TMultilineScriptTextField::OnParagraphChanged(TObservable* sender, int code) {
  // The sender itself carries which element changed; a sender of another type is ignored.
  const auto* event = dynamic_cast<TObservableListElementEvent*>(sender);
  TTextList* list = Paragraphs().List();
  // Nothing is built for a server that is gone.
  if (code != TObservable::kDidChange || !event || !list || !mDocumentOpen || !IsServiceReady()) {
    return;
  }
  // The index is looked up afresh because the event names the element, not its place. An element
  // no longer in the list gives a negative index and sends nothing.
  const int index = list->IndexOfElement(event->Element());
  if (index < 0) {
    return;
  }
  lsp::TextDocumentContentChangeEvent change;
  // The range runs from the start of this line to the start of the next, so it takes in the line's
  // newline. For paragraph 3 that is 3:0 to 4:0. The newline added to the text puts it back;
  // without it the line would run into the following one.
  change.range = lsp::Range{{index, 0}, {index + 1, 0}};
  change.text = list->At(index)->Value().ToStdString(TString::kEncodingUtf8) + "\n";
  SendChange(change);
}

void TMultilineScriptTextField::OnParagraphsRearranged(TObservable*, int code) {
  const TTextList* list = Paragraphs().List();
  if (code != TObservable::kDidChange || !list || !mDocumentOpen || !IsServiceReady()) {
    return;
  }
  // No range is set, which in the protocol means that the text replaces the whole document.
  // Insertions, removals and moves therefore need no working out of what changed.
  lsp::TextDocumentContentChangeEvent change;
  for (int index = 0; index < list->Count(); ++index) {
    change.text += list->At(index)->Value().ToStdString(TString::kEncodingUtf8) + "\n";
  }
  SendChange(change);
}

// ---- completion

void TMultilineScriptTextField::RequestCompletion(bool manual) {
  TLspClient* client = ReadyClient();
  if (!client || !mCompletionAllowed) {
    return;
  }
  // Both flags are set before sending, so that a cancel made while the request is under way is
  // still seen when the reply arrives.
  mCompletionRequestPending = true;
  mCompletionCancelled = false;
  // The prefix is captured now, because the user may have typed on by the time the reply is
  // ranked.
  const std::string prefix = WordPartsAtCursor().first.ToStdString(TString::kEncodingUtf8);
  // The callback runs on the event thread, so it gets the shared holder and not the field. Copying
  // the holder there does not touch the weak pointer inside, which is read on the GUI thread.
  const TSelf self = mSelf;
  client->Completion(DocumentUriUtf8(), ToPosition(CursorPosition()), std::nullopt,
                     {mService->MessageHandler(), [self, prefix, manual](const json& result) {
                        OnCompletionResult(self, result, prefix, manual);
                      }});
}

void TMultilineScriptTextField::OnCompletionResult(const TSelf& self, const json& result, const std::string& prefix,
                                                   bool manual) {
  // The items read before a broken one are kept.
  std::deque<lsp::CompletionItem> items;
  // The protocol allows a bare array, an object with "items", or null. Null fits neither branch
  // and ends as an empty list, which closes an open one.
  try {
    if (result.is_array()) {
      for (const json& item : result) {
        items.push_back(item.get<lsp::CompletionItem>());
      }
    } else if (result.is_object()) {
      if (const auto incomplete = result.find("isIncomplete"); incomplete != result.end()) {
        // The value is not used. The call is here to throw when the member is not a boolean, so
        // that such a reply is logged and its items are not read.
        incomplete->get<bool>();
      }
      if (const auto list = result.find("items"); list != result.end()) {
        if (!list->is_array()) {
          // Likewise called for its exception: iterating over something other than an array would
          // not report the malformed reply.
          list->get<std::vector<json>>();
        }
        for (const json& item : *list) {
          items.push_back(item.get<lsp::CompletionItem>());
        }
      }
    }
  } catch (const json::exception& exception) {
    LogEditor(u"Failed to parse completion result: %s", exception.what());
  }
  // Posted after a parse failure as well, so the field still gets what was read, or closes its
  // list. The lambda is mutable so that the items can be moved on.
  PostToGui([self, items = std::move(items), prefix, manual]() mutable {
    if (TMultilineScriptTextField* field = self->Get()) {
      if (items.empty()) {
        field->HideCompletion();
      } else {
        field->ShowCompletionItems(FromUtf8(prefix), std::move(items), manual);
      }
    }
  });
}

void TMultilineScriptTextField::ShowCompletionItems(const TString& prefix, std::deque<lsp::CompletionItem> items,
                                                    bool manual) {
  // The reply comes some time after the request. The field may have been hidden, left its frame or
  // stopped editing since, or the user may have cancelled.
  if (!IsVisibleInTree() || !MainFrame() || !IsEditing() || mCompletionCancelled) {
    return;
  }
  mCompletionRequestPending = false;
  // A sole answer to an explicit request needs no choosing and is inserted without a list.
  if (manual && items.size() == 1 && items.front().kind != kSnippetItemKind) {
    ApplyCompletionItem(items.front());
    return;
  }
  if (items.empty()) {
    return;
  }
  if (!prefix.IsEmpty()) {
    std::vector<std::pair<int, lsp::CompletionItem>> scored;
    for (lsp::CompletionItem& item : items) {
      // The score must be taken before the next line moves the item away, label included.
      const int score = CompletionScore(prefix, item.label);
      scored.emplace_back(score, std::move(item));
    }
    // The stable sort keeps the server's order among equal scores. With an empty prefix there is
    // no sort, and that order stands throughout.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [score, item] : scored) {
      items.push_back(std::move(item));
    }
  }
  // An open list is refilled in place. The new items go in first, and the window is then moved and
  // resized in one call to suit them.
  if (TScriptCompletionWindow* window = OpenCompletionWindow()) {
    const TPtr<TScriptCompletionWindow> keep = window;
    if (TScriptCompletionWindowMainFrameView* content = window->Content()) {
      content->UpdateItems(items);
      TPointT<int> position;
      window->ComputePosition(position);
      if (TWindowImpl* native = window->NativeWindow()) {
        native->SetPositionAndSize(position, content->Size());
      }
    }
    return;
  }
  const TPointT<int> cursor = CursorPixelPosition();
  // The cursor's pixels are relative to the field, so the field's absolute position is added: a
  // field at (100, 40) with the cursor at (30, 60) gives (130, 100).
  const TPointT<int> anchor{AbsolutePosition().mX + cursor.mX, AbsolutePosition().mY + cursor.mY};
  const int lineHeight = (Font() ? Font()->LineHeight() : 0) + 2;
  // The window's callback may be called when the field no longer exists, so it holds the field
  // weakly.
  const TWeakPtr<TMultilineScriptTextField> weak(this);
  const TPtr<TScriptCompletionWindow> window =
      new TScriptCompletionWindow(this, items, anchor, lineHeight, [weak](const lsp::CompletionItem& item) {
        if (TMultilineScriptTextField* field = weak.Get()) {
          field->ApplyCompletionItem(item);
        }
      });
}

void TMultilineScriptTextField::ApplyCompletionItem(const lsp::CompletionItem& item) {
  const TPtr<TMultilineScriptTextField> keep = this;
  {
    // The selection, the replacement and the caret are one undo step.
    const TTextEditScope step(Paragraphs().List(), TString(u"Replace Selection"));
    // The first non-empty text wins: the text edit's, then the insert text, then the label.
    const std::string& text = !item.textEdit.newText.empty() ? item.textEdit.newText
                              : !item.insertText.empty()     ? item.insertText
                                                             : item.label;
    const lsp::Range& range = item.textEdit.range;
    // A range of 0:0 to 0:0 counts as none given, and the word typed before the cursor is replaced
    // instead.
    if (range.start != lsp::Position{} || range.end != lsp::Position{}) {
      SetSelection(ClampToText(*this, range.start), ClampToText(*this, range.end));
    } else if (const TString typed = WordPartsAtCursor().first; !typed.IsEmpty()) {
      const TTextPosition cursor = CursorPosition();
      // With the cursor at character 12 after typing "pri", characters 9 to 12 are selected, so
      // the proposal replaces the typed part rather than following it.
      SetSelection({cursor.Paragraph, std::max(0, cursor.Character - typed.Length())}, cursor);
    }
    const TSnippetText snippet = ExpandSnippetPlaceholders(text);
    // Read after the selection is set and before it is replaced, since the replacement moves it.
    // The caret is counted from here.
    const TTextPosition start = SelectionStart();
    ReplaceSelection(FromUtf8(snippet.mText), false);
    if (!snippet.mHead.empty()) {
      // The head is measured after conversion from UTF-8, because positions count characters and
      // not bytes.
      const TStringDeque lines = FromUtf8(snippet.mHead).SplitLines();
      const int last = lines.empty() ? 0 : lines.back().Length();
      if (lines.size() <= 1) {
        // On one line the head adds to the start column: "print(" inserted at paragraph 4,
        // character 6 puts the caret at character 12.
        SetCursorPosition({start.Paragraph, start.Character + last});
      } else {
        // Over several lines the column counts from the last line's own start. The head "if x
        // then\n  " inserted at paragraph 4 gives paragraph 5, character 2, whatever the start
        // column was.
        SetCursorPosition({start.Paragraph + int(lines.size()) - 1, last});
      }
    }
  }
  // Closed last, once the item is no longer read: the reference may lead into the list's own
  // window.
  HideCompletion();
}

// ---- hover tips

void TMultilineScriptTextField::PollHover(bool fromMouseMove) {
  // Mouse moves and the timer share this method. A move can close a tip and restarts the rest
  // clock at the end; only a timer call sends a request.
  if (!IsServiceReady() || !mHoverAllowed) {
    return;
  }
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  if ((prefs && !prefs->mScriptingEditorHoverTips.Value()) || CurrentDragContent()) {
    HideHover();
    return;
  }
  TMainFrameView* frame = MainFrame();
  if (!IsVisibleInTree() || !frame) {
    HideHover();
    return;
  }
  const bool open = OpenHoverWindow() != nullptr;
  TWindow* under = TWindow::WindowUnderMouse();
  const bool underIsTip = dynamic_cast<TScriptHoverWindow*>(under) != nullptr;
  // A tip is a window of its own. Going on to its parent lets a mouse resting on the tip still
  // count as being over the field's window.
  if (under && under->Kind() == TWindow::kTransientWindow) {
    under = under->Parent();
  }
  if (!under || !under->HasKeyboardFocus() || under != frame->FrameWindow()) {
    return;
  }
  const TTextPosition position = PositionAtPoint(LastMousePosition().mX, LastMousePosition().mY);
  // With Control down or during a drag that began in this field, tips stay away. The early return
  // also skips the bookkeeping at the end, so such moves do not restart the rest clock.
  if ((ModifierState() & TKeyboardKey::kControlModifier) != 0 || MouseCaptureView() == this) {
    HideHover();
    mLastHoverPosition = position;
    return;
  }
  if (open && position == TTextPosition::None()) {
    // Forgetting the text lets the same tip appear again when the mouse comes back to the word.
    mLastHoverText = TString();
    HideHover();
  } else if (mMouseMoved && !fromMouseMove) {
    // Keeps the timer from repeating itself. While a tip is open or a request is pending for 2:5,
    // further ticks at 2:5 ask nothing, but a move to 2:20 counts as new.
    const bool isNew = position != TTextPosition::None() &&
                       (!(open || mHoverRequestPending) || position != mLastHoverPosition);
    if (isNew) {
      const bool rested = mSinceMouseMoved.ElapsedMilliseconds() > float(kHoverRestMilliseconds);
      // Going from one word to the next soon after a tip was up skips the 500 ms rest: within 250
      // ms the next word is asked for at once.
      const bool recent = mSinceHoverShown.ElapsedMilliseconds() < float(kHoverRecentMilliseconds);
      if (!underIsTip && (rested || recent)) {
        if (TLspClient* client = ReadyClient()) {
          mLastHoverPosition = position;
          mHoverRequestPending = true;
          mHoverCancelled = false;
          const TSelf self = mSelf;
          client->Hover(DocumentUriUtf8(), ToPosition(position),
                        {mService->MessageHandler(), [self](const json& result) { OnHoverResult(self, result); }});
        }
      }
    } else if (position == TTextPosition::None() &&
               !((open || mHoverRequestPending) && mLastHoverPosition == TTextPosition::None())) {
      mLastHoverText = TString();
    }
  }
  // Restarted on each poll while a tip is open, so the 250 ms count from when it was last seen
  // open, not from when it appeared.
  if (OpenHoverWindow()) {
    mSinceHoverShown.Restart();
  }
  if (fromMouseMove) {
    mMouseMoved = true;
    mSinceMouseMoved.Restart();
  }
}

void TMultilineScriptTextField::OnHoverResult(const TSelf& self, const json& result) {
  lsp::Hover hover;
  try {
    if (result.is_object()) {
      if (const auto contents = result.find("contents"); contents != result.end()) {
        contents->get_to(hover.contents);
      }
      // The range is optional in the protocol, and some servers send it as null, which must not
      // count as a parse error.
      if (const auto range = result.find("range"); range != result.end() && !range->is_null()) {
        hover.range = range->get<lsp::Range>();
      }
    }
  } catch (const json::exception& exception) {
    LogEditor(u"Failed to parse hover result: %s", exception.what());
  }
  // Posted whatever the reply held, since the pending flag is cleared there. A null or broken
  // reply can arrive with empty text, which closes the tip.
  PostToGui([self, text = hover.contents.value, markdown = hover.contents.kind == lsp::Markdown] {
    TMultilineScriptTextField* field = self->Get();
    if (!field) {
      return;
    }
    field->mHoverRequestPending = false;
    const TString shown = FromUtf8(text);
    // The same text in a tip that is still up is left alone instead of being set again.
    if (shown == field->mLastHoverText && TScriptHoverWindow::Instance()) {
      return;
    }
    field->mLastHoverText = shown;
    field->ShowHover(shown, markdown);
  });
}

void TMultilineScriptTextField::ShowHover(const TString& text, bool markdown) {
  if (text.IsEmpty()) {
    HideHover();
    return;
  }
  TMainFrameView* frame = MainFrame();
  if (!IsVisibleInTree() || !frame || mHoverCancelled) {
    return;
  }
  const TWindow* window = frame->FrameWindow();
  // The mouse is read anew because it may have left the field while the request was under way; the
  // tip appears only if it is still inside.
  const TPointT<int> mouse = window ? window->ScreenToWindow(TCursor::ScreenPosition()) : TPointT<int>{-1, -1};
  if (!ContainsPoint(mouse.mX, mouse.mY)) {
    return;
  }
  const int kind = markdown ? lsp::Markdown : lsp::PlainText;
  // There is one tip at a time, shared by the fields. One that still has its native window is
  // taken over with this field as its new owner; otherwise a new one is made.
  if (TScriptHoverWindow* tip = TScriptHoverWindow::Instance(); tip && tip->HasNativeWindow()) {
    const TPtr<TScriptHoverWindow> keep = tip;
    tip->SetContent(this, text, kind);
  } else {
    const TPtr<TScriptHoverWindow> shown = new TScriptHoverWindow(this, text, kind, TextSize());
  }
  mSinceHoverShown.Restart();
}

// ---- definitions

void TMultilineScriptTextField::RequestDefinition() {
  TLspClient* client = ReadyClient();
  // The base class answers false to SupportsDefinitionLookup, so only a subclass that overrides it
  // ever sends this request.
  if (!client || !SupportsDefinitionLookup() || mDefinitionWord.IsEmpty()) {
    return;
  }
  const TSelf self = mSelf;
  client->Definition(DocumentUriUtf8(), ToPosition(mDefinitionWordPosition),
                     {mService->MessageHandler(), [self](const json& result) { OnDefinitionResult(self, result); }});
}

void TMultilineScriptTextField::OnDefinitionResult(const TSelf& self, const json& result) {
  lsp::Location location;
  try {
    // The server may answer with one location or a list. The first of a list is taken, and an
    // empty list leaves the location blank.
    if (result.is_array()) {
      if (!result.empty()) {
        location = result.front().get<lsp::Location>();
      }
    } else {
      location = result.get<lsp::Location>();
    }
  } catch (const json::exception& exception) {
    LogEditor(u"Failed to parse definition result: %s", exception.what());
  }
  // A blank URI stands for both no definition found and an unreadable reply; neither needs the GUI
  // thread.
  if (location.uri.empty()) {
    return;
  }
  PostToGui([self, location] {
    if (TMultilineScriptTextField* field = self->Get()) {
      field->GoToLocation(location);
    }
  });
}

void TMultilineScriptTextField::GoToLocation(const lsp::Location& location) {
  if (!IsVisibleInTree() || !MainFrame()) {
    return;
  }
  if (lsp::IsSameDocumentUri(DocumentUriUtf8(), location.uri)) {
    // The text may have been edited since the request, so the range is held to what is there now.
    SetSelection(ClampToText(*this, location.range.start), ClampToText(*this, location.range.end));
    ScrollToCursor(true);
  } else {
    // The range is passed on as received, because it belongs to the other document and cannot be
    // clamped against this text. The base class does nothing with it.
    OpenDefinitionInOtherDocument(FromUtf8(lsp::UriToPath(location.uri)), location.range);
  }
}

// ---- menu

void TMultilineScriptTextField::AddLanguageMenuEntries(TMenuEntries& entries) {
  TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  if (!prefs) {
    return;
  }
  const auto choice = [](const char16_t* name, bool checked, std::function<void()> action) {
    TPtr<TMenuEntry> entry = new TMenuEntry(std::move(action));
    entry->mName = TString(name);
    entry->mIsChecked = checked;
    return entry;
  };
  const bool hover = prefs->mScriptingEditorHoverTips.Value();
  TPtr<TMenuEntry> hoverMenu = new TMenuEntry(TMenuEntry::TEntries{
      choice(u"Enabled", hover, [] { TBaseViewsPrefs::Instance()->mScriptingEditorHoverTips.SetValue(true); }),
      choice(u"Disabled", !hover, [] { TBaseViewsPrefs::Instance()->mScriptingEditorHoverTips.SetValue(false); })});
  hoverMenu->mName = TString(u"Hover Hints");
  hoverMenu->mBeginsGroup = true;
  entries.push_back(hoverMenu);

  // Any mode other than manual ticks "While Typing", so exactly one of the two entries is checked.
  const bool manual = prefs->mScriptingEditorCompletionMode.EnumValue() == TBaseViewsPrefs::kCompletionManual;
  const TString manualName =
      FormatWithString(TString(u"Manual (%s)"),
                       TKeyboardKey(key_code::kSpace, TKeyboardKey::kControlModifier).GetDisplayName(true));
  // Built without the choice helper, which takes a fixed name, because this name is put together
  // with the key's display text.
  TPtr<TMenuEntry> manualEntry = new TMenuEntry([] {
    TBaseViewsPrefs::Instance()->mScriptingEditorCompletionMode.SetEnumValue(TBaseViewsPrefs::kCompletionManual);
  });
  manualEntry->mName = manualName;
  manualEntry->mIsChecked = manual;
  TPtr<TMenuEntry> completionMenu = new TMenuEntry(TMenuEntry::TEntries{
      choice(u"While Typing", !manual,
             [] {
               TBaseViewsPrefs::Instance()->mScriptingEditorCompletionMode.SetEnumValue(
                   TBaseViewsPrefs::kCompletionWhileTyping);
             }),
      manualEntry});
  completionMenu->mName = TString(u"Autocomplete");
  entries.push_back(completionMenu);
}
