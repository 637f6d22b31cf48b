#pragma once

// TMultilineScriptConsoleTextField: the multi-line field a script's output is shown in. Its
// owner writes the lines and makes it read-only; each paragraph is coloured by how it begins:
// "*** " messages, ">>> " and "... " prompts, everything else plain output, so all visual lines
// of a wrapped paragraph share one colour. It never draws a caret, and its context menu holds
// "Copy", "Select All" and "Clear" only.
//
//   TPtr<TMultilineScriptConsoleTextField> console = new TMultilineScriptConsoleTextField(lines);
//   console->mReadOnly = true;
//
// Colours: on a skin whose "Main_Back" sums to 384 or more (light) output (0, 0, 0), prompts
// (0, 96, 0), messages (143, 79, 31); on a darker one (240, 240, 240), (0, 128, 0) and
// (128, 128, 128); they follow skin changes. The "Code" font. GUI thread only.

#include "base/values/Color.h"
#include "gui/widgets/multiline/MultilineTextField.h"

class TMultilineScriptConsoleTextField : public TMultilineTextField {
public:
  explicit TMultilineScriptConsoleTextField(TTextList& text);

  // The colour a paragraph of the text is drawn in.
  const TColor& ColourOfParagraph(const TString& paragraph) const;
  const TColor& OutputColour() const { return mOutputColour; }
  const TColor& PromptColour() const { return mPromptColour; }
  const TColor& MessageColour() const { return mMessageColour; }
  void UpdateColors();

  // "Copy" (with a selection), "Select All" and "Clear" (with text), the last after a separator.
  TMenuEntries ConsoleMenuEntries();

  void OnSkinChanged() override;
  void OnFontsChanged() override;
  void DrawLine(TSurface& port, int row, int paragraph, const TString& text, int selectionStart, int selectionEnd,
                int cursorColumn, bool caretShown) override;
  void ShowContextMenu(int x, int y) override;

private:
  TColor mOutputColour{0, 0, 0};
  TColor mPromptColour{0, 96, 0};
  TColor mMessageColour{143, 79, 31};
};
