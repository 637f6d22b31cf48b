#pragma once

// TFindAndReplacePanel: the one-row bar a multi-line text field shows along its bottom edge
// while the user searches it. Left to right: a close button, an options button, the "Find
// what" box with its "Next" button, the "Replace with" box with "Next" and "All":
//
//   field->ShowFindPanel();                         // the field makes, places and focuses it
//   panel->FindBox()->BeginEditing();               // typing searches at once
//
// The boxes edit the field's FindWhat and ReplaceWith as they are typed. In a box, Return
// finds the next match (replaces it in the replace box), Tab and Shift + Tab go to the other
// box, Escape closes the panel (the field takes the focus back); their releases are swallowed.
// The options menu switches "Case Sensitive" and "Match Whole Word", the toolkit preferences
// every field of the instance searches with.
//
// Narrow panels drop controls: below a width of 296 the replace controls go, below 132 the
// find box and its button too. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

#include <vector>

class TButton;
class TKeyboardKey;
class TMenuEntry;
class TMultilineTextField;
class TRowRack;
class TTextField;

class TFindAndReplacePanel : public TView {
public:
  static constexpr int kControlHeight = 18;
  static constexpr int kMargin = 4;
  static constexpr int kSpacing = 2;
  static constexpr int kHeight = kControlHeight + 2 * kMargin;
  static constexpr int kIconWidth = 18;
  static constexpr int kBoxWidth = 60;
  static constexpr int kButtonWidth = 40;
  // What the five fixed controls, the gaps and the margins take of the width.
  static constexpr int kFixedWidth = 176;
  // What the close, options and find "Next" buttons, their gaps and the margins take.
  static constexpr int kNarrowFixedWidth = 92;

  explicit TFindAndReplacePanel(TMultilineTextField* field);

  void OnResized() override;

  TTextField* FindBox() const { return mFindBox.Get(); }
  TTextField* ReplaceBox() const { return mReplaceBox.Get(); }
  TButton* CloseButton() const { return mCloseButton.Get(); }
  TButton* OptionsButton() const { return mOptionsButton.Get(); }
  TButton* FindNextButton() const { return mFindNextButton.Get(); }
  TButton* ReplaceNextButton() const { return mReplaceNextButton.Get(); }
  TButton* ReplaceAllButton() const { return mReplaceAllButton.Get(); }
  TRowRack* Row() const { return mRow.Get(); }
  // One of the two boxes is being edited.
  bool IsEditing() const;

  // The key callback of box 0 (find) or 1 (replace): true when handled.
  bool HandleBoxKey(int box, const TKeyboardKey& key, bool released);
  // Removes the panel from its field; the panel lives until the call returned.
  void Close();
  // "Case Sensitive" and "Match Whole Word", ticked as the options stand; each switches its
  // option as it stands when chosen.
  std::vector<TPtr<TMenuEntry>> OptionsMenuEntries() const;
  // The menu of the two search options, below the options button.
  void OpenOptionsMenu();

private:
  TPtr<TButton> MakeButton(const char16_t* text, const char16_t* bitmap, int width);

  TWeakPtr<TMultilineTextField> mField;
  TPtr<TRowRack> mRow;
  TPtr<TTextField> mFindBox;
  TPtr<TTextField> mReplaceBox;
  TPtr<TButton> mCloseButton;
  TPtr<TButton> mOptionsButton;
  TPtr<TButton> mFindNextButton;
  TPtr<TButton> mReplaceNextButton;
  TPtr<TButton> mReplaceAllButton;
};
