#pragma once

// What every panel built in code does to its views: a child appended after its siblings, and a
// view held at one size (its size set and both axes fixed to it, so that no layout changes it).
//
//   TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
//   FixViewSize(*box, 54, 18);
//   AppendChildView(*row, box.Get());
//
// GUI thread only.

class TView;

void AppendChildView(TView& parent, TView* child);
void FixViewSize(TView& view, int width, int height);
