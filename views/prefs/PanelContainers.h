#pragma once

// The standard containers of the preference panes and the import option dialogs, so that every
// pane has the same margins, gaps and description width. Each makes a new view and hands it to
// the caller, who inserts it and owns it from then on.
//
//   TPtr<TUniformedColumnRack> section = NewSectionRack();
//   section->InsertChild(NewDescriptionTextView(TString(u"WAV Import")).Get(), 0);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"

#include <vector>

class TDynamicColumnLayoutView;
class TString;
class TTextView;
class TUniformedColumnRack;
class TViewPair;
template <class T>
class TSwitchButtonViewPair;

// On the inner body background, 4 pixels of margin on every side, children without gaps.
TPtr<TUniformedColumnRack> NewSectionRack();
// An empty section that takes all the room left in both directions (the end of a pane's column).
TPtr<TUniformedColumnRack> NewFillerSectionRack();
// No margins, 4 pixels between children.
TPtr<TUniformedColumnRack> NewPlainColumnRack();
// A column layout without margins, 4 pixels between children.
TPtr<TDynamicColumnLayoutView> NewColumnLayout();
// The text, 330 pixels wide and as high as the text view makes it.
TPtr<TTextView> NewDescriptionTextView(const TString& text);
// An 18 x 18 check box bound to the value, its label right of it (a click on the label toggles).
TPtr<TSwitchButtonViewPair<bool>> NewLabelledSwitch(TObservableBaseType<bool>& value, const TString& label);

// The width of a column of labels beside their controls: `minimum`, or more where the skin's
// font draws a label wider, so that every text keeps a gap before its control. The widths the
// panes are laid out with leave some labels no room in the fonts the program ships.
int LabelColumnWidth(const std::vector<TString>& labels, int fontRole, int minimum);
// Puts the labels of the pairs (label first) into one such column and arranges the pairs again.
void FitLabelColumn(const std::vector<TViewPair*>& pairs, int minimum);

inline constexpr int kDescriptionTextWidth = 330;
// The room between a label's text and its control.
inline constexpr int kLabelColumnGap = 4;
