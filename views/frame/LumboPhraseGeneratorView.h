#pragma once

// TLumboPhraseGeneratorView: the phrase page of the editor frame. Collapsed (below the sample
// editors, and in compact mode) it is CompactHeight high; on the Phrases tab it fills the editor
// area. CompactHeightChanged tells the frame (code 3) that the collapsed height changed.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "views/instrument/InstrumentEditorPlaceholderView.h"

#include <vector>

class TFilterDeviceParameter;
class TFocusRootView;
class TKorvaneSong;

class TLumboPhraseGeneratorView : public TInstrumentEditorPlaceholderView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;

  TLumboPhraseGeneratorView(TKorvaneSong* song, TRevealParameter revealParameter);
  ~TLumboPhraseGeneratorView() override;

  int CompactHeight() const { return 0; }
  TObservableBang& CompactHeightChanged() { return mCompactHeightChanged; }
  // The view that takes the keyboard focus when the phrase page comes to front, or null.
  TFocusRootView* FocusTargetView() const { return nullptr; }
  void FocusableViews(std::vector<TFocusRootView*>& views) const {}

private:
  TPtr<TKorvaneSong> mpSong;
  TRevealParameter mRevealParameter;
  TObservableBang mCompactHeightChanged;
};
