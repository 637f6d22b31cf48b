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

class TDynamicColumnLayoutView;
class TString;
class TTextView;
class TUniformedColumnRack;

// On the inner body background, 4 pixels of margin on every side, children without gaps.
TPtr<TUniformedColumnRack> NewSectionRack();
// No margins, 4 pixels between children.
TPtr<TUniformedColumnRack> NewPlainColumnRack();
// A column layout without margins, 4 pixels between children.
TPtr<TDynamicColumnLayoutView> NewColumnLayout();
// The text, 330 pixels wide and as high as the text view makes it.
TPtr<TTextView> NewDescriptionTextView(const TString& text);

inline constexpr int kDescriptionTextWidth = 330;
