/*
 * Builds the zero-separated filter lists that dialog requests carry, reads the patterns back out
 * of them, and lets the asynchronous dialog forms fall back on the modal ones.
 */
#include "base/desktop/SystemDialogs.h"

namespace {

void AppendFilterEntry(std::u16string& filter, const TString& patterns) {
  for (int copy = 0; copy < 2; ++copy) {
    filter.append(patterns.Chars(), static_cast<std::size_t>(patterns.Length()));
    filter.push_back(u'\0');
  }
}

std::u16string FinishFilter(std::u16string filter, const TStringDeque& patterns) {
  for (const TString& pattern : patterns) {
    AppendFilterEntry(filter, pattern);
  }
  AppendFilterEntry(filter, TString(u"*.*"));
  filter.push_back(u'\0');
  return filter;
}

}  // namespace

// ---- the dialogs' defaults

void TSystemDialogs::RunAsync(const TFileDialogRequest& request, TRunDone done) {
  // The callback runs before this returns, so a caller has to be ready for the answer before it
  // makes the call.
  TStringDeque paths;
  int filterIndex = 0;
  const bool confirmed = Run(request, paths, filterIndex);
  done(confirmed, paths, filterIndex);
}

void TSystemDialogs::AskYesNoCancelAsync(const TString& text, const TString& caption, TNativeWindowHandle owner,
                                         TAnswerDone done) {
  done(AskYesNoCancel(text, caption, owner));
}

// ---- filter lists

std::u16string BuildOpenDialogFilter(const TStringDeque& patterns) {
  std::u16string filter;
  // A single pattern gets no joined entry, which would only repeat it.
  if (patterns.size() >= 2) {
    AppendFilterEntry(filter, TString::Join(patterns, TString(u"; ")));
  }
  return FinishFilter(std::move(filter), patterns);
}

std::u16string BuildSaveDialogFilter(const TStringDeque& patterns) { return FinishFilter(std::u16string(), patterns); }

// Keeps the second text of each pair, so "*.*" stored twice is answered once. The extra zero
// stands where a text would start and ends the loop; a last text without its zero is dropped.
TStringDeque DialogFilterPatterns(const std::u16string& filter) {
  TStringDeque texts;
  std::size_t start = 0;
  bool shownText = true;
  while (start < filter.size() && filter[start] != u'\0') {
    const std::size_t end = filter.find(u'\0', start);
    if (end == std::u16string::npos) {
      break;
    }
    if (!shownText) {
      texts.push_back(TString(filter.data() + start, static_cast<int>(end - start)));
    }
    shownText = !shownText;
    start = end + 1;
  }
  return texts;
}
