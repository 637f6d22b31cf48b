#pragma once

// TPhraseScriptInputParameterViews: the input parameters of a phrase script as a wrapping grid
// of small labelled widgets, one column per parameter, each widget bound to its parameter so
// that an edit changes the script's input (one undo step of the device, as any device widget):
//
//   TPtr<TPhraseScriptInputParameterViews> views = new TPhraseScriptInputParameterViews();
//   views->SetParameters(parameters);        // the device's input parameters, in list order
//   views->SetSize(408, 60);                 // four 96-pixel columns fit a row
//
// A switch parameter shows a switch, a quantized one a pop-up of its value names or, without
// names, a number box, any other a slider reduced to its 88-pixel value box. Every column is
// the parameter's name over its widget, 88 pixels wide inside margins of 4. The script editor
// reads the measurements of the last set to size the panel it places the grid in. GUI thread
// only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

#include <vector>

class TInstrumentPhraseScriptParameter;
class TRowRack;

class TPhraseScriptInputParameterViews : public TView {
public:
  static constexpr int kWidgetWidth = 88;
  static constexpr int kWidgetHeight = 18;
  static constexpr int kLabelHeight = 14;
  static constexpr int kColumnMargin = 4;
  static constexpr int kColumnGap = 8;
  static constexpr int kRowGap = 4;

  TPhraseScriptInputParameterViews();

  void OnResized() override;

  // Replaces every widget: the old columns leave first, then one column per parameter.
  void SetParameters(const std::vector<TInstrumentPhraseScriptParameter*>& parameters);

  int ParameterCount() const { return mParameterCount; }
  int WidestColumn() const { return mWidestColumn; }
  int TallestColumn() const { return mTallestColumn; }
  TRowRack& Rack() const { return *mRack; }

private:
  TPtr<TRowRack> mRack;
  int mParameterCount = 0;
  int mWidestColumn = 0;
  int mTallestColumn = 0;
};
