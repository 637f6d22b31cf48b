#pragma once

// TInstrumentEditorPlaceholderView: an instrument editor part that shows only its name, centred,
// until the part's own controls are built. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

class TTextView;

class TInstrumentEditorPlaceholderView : public TView {
public:
  explicit TInstrumentEditorPlaceholderView(const TString& name);
  ~TInstrumentEditorPlaceholderView() override;

  void OnResized() override;

private:
  TPtr<TTextView> mpName;
};
