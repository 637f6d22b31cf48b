#pragma once

// TTooltipPresenter: the one tooltip window of a plug-in instance, as the mouse routing sees
// it: show a text for a view at a point (a shown tooltip is retargeted), close, and what is
// shown. The tooltip window installs itself for its instance; without one no tooltip shows.
// Not owned: the installer uninstalls before it dies. GUI thread only.

#include "base/text/String.h"
#include "base/values/Point.h"

class TView;
class TWindow;

class TTooltipPresenter {
public:
  virtual ~TTooltipPresenter() = default;
  // The point is in the coordinates of the view's window.
  virtual void ShowTooltip(TView* target, const TString& text, const TPointT<int>& point) = 0;
  virtual void CloseTooltip() = 0;
  virtual bool IsTooltipShown() const = 0;
  virtual TView* TooltipTarget() const = 0;
  virtual TString TooltipText() const = 0;
  // The tooltip's own window (it stands for its parent under the pointer), or null.
  virtual TWindow* TooltipWindow() const = 0;
};

void InstallTooltipPresenter(TTooltipPresenter* presenter);
TTooltipPresenter* InstalledTooltipPresenter();
