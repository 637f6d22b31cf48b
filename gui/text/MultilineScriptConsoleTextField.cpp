/*
 * Colours a script's output by paragraph and offers a short context menu for it. UpdateColors
 * works out three colours from the skin's background, at construction and again after each skin or
 * font change; DrawLine then picks one of them through ColourOfParagraph for every row. The
 * colours are kept as members, so drawing does not ask the skin.
 */
#include "gui/text/MultilineScriptConsoleTextField.h"

#include "app/application/MenuEntry.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"

namespace {

constexpr int kConsoleFontRole = 5;
// "Main_Back" summing to this or more is a light skin.
constexpr int kLightSkinBrightness = 384;

}  // namespace

TMultilineScriptConsoleTextField::TMultilineScriptConsoleTextField(TTextList& text) : TMultilineTextField(text) {
  SetFontRole(kConsoleFontRole);
  UpdateColors();
}

void TMultilineScriptConsoleTextField::UpdateColors() {
  const TSkinColors* skin = TSkinColors::Instance();
  const TColor back = skin ? skin->mMain_Back.Value() : TColor(255, 255, 255);
  const bool light = back.mRed + back.mGreen + back.mBlue >= kLightSkinBrightness;
  mOutputColour = light ? TColor(0, 0, 0) : TColor(240, 240, 240);
  mPromptColour = light ? TColor(0, 96, 0) : TColor(0, 128, 0);
  mMessageColour = light ? TColor(143, 79, 31) : TColor(128, 128, 128);
  Invalidate();
}

void TMultilineScriptConsoleTextField::OnSkinChanged() {
  TMultilineTextField::OnSkinChanged();
  UpdateColors();
}

void TMultilineScriptConsoleTextField::OnFontsChanged() {
  TMultilineTextField::OnFontsChanged();
  UpdateColors();
}

const TColor& TMultilineScriptConsoleTextField::ColourOfParagraph(const TString& paragraph) const {
  if (paragraph.StartsWith(TString(u"*** "))) {
    return mMessageColour;
  }
  // The space belongs to the prefix: ">>> x" is a prompt, while ">>>x" falls through to plain
  // output.
  if (paragraph.StartsWith(TString(u">>> ")) || paragraph.StartsWith(TString(u"... "))) {
    return mPromptColour;
  }
  return mOutputColour;
}

void TMultilineScriptConsoleTextField::DrawLine(TSurface& port, int row, int paragraph, const TString& text,
                                                int selectionStart, int selectionEnd, int, bool) {
  // The whole paragraph decides, so every visual line of a wrapped one has its colour; no caret.
  DrawLineText(port, row, text, selectionStart, selectionEnd, ColourOfParagraph(ParagraphText(paragraph)));
}

TMultilineTextField::TMenuEntries TMultilineScriptConsoleTextField::ConsoleMenuEntries() {
  const TWeakPtr<TMultilineScriptConsoleTextField> weak(this);
  TMenuEntries entries;
  const auto add = [&](const char16_t* name, bool enabled, bool beginsGroup,
                       void (*action)(TMultilineScriptConsoleTextField&)) {
    // The entry holds a weak pointer, so choosing it after the field is gone does nothing.
    TPtr<TMenuEntry> entry = new TMenuEntry([weak, action] {
      if (TMultilineScriptConsoleTextField* field = weak.Get()) {
        action(*field);
      }
    });
    entry->mName = TString(name);
    entry->mIsEnabled = enabled;
    entry->mBeginsGroup = beginsGroup;
    entries.push_back(entry);
  };
  add(u"Copy", HasSelection(), false, [](TMultilineScriptConsoleTextField& field) { field.CopySelection(); });
  add(u"Select All", HasText(), false, [](TMultilineScriptConsoleTextField& field) { field.SelectAll(); });
  add(u"Clear", HasText(), true, [](TMultilineScriptConsoleTextField& field) { field.ClearText(); });
  return entries;
}

// The entries are built at each opening, so their enabled state fits the selection and text of
// that moment.
void TMultilineScriptConsoleTextField::ShowContextMenu(int x, int y) {
  // The menu window keeps itself alive while it is open.
  new TContextMenu(this, TString(), ConsoleMenuEntries(), {x, y}, false);
}
