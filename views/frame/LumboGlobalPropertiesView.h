#pragma once

// TLumboGlobalPropertiesView: the bar of instrument-wide controls at the top of the editor frame.
// It stays visible in compact mode; its "Editor" toggle shows and hides the rest of the editor.
// The toggle shows the product preference the frame hands over and writes through the frame's
// request, which lets the window negotiate its new size first. layoutChangedBang tells the
// frame (code 3) that the bar's content height changed.
//
//   TPtr<TLumboGlobalPropertiesView> bar = new TLumboGlobalPropertiesView(song, reveal, shown, request);
//
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "gui/core/View.h"

#include <functional>

class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterDeviceParameter;
class TKorvaneSong;
template <class T>
class TSwitchButton;

class TLumboGlobalPropertiesView : public TView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kToggleWidth = 70;
  static constexpr int kToggleHeight = 18;

  // editorShown answers whether the editor is shown; requestEditorShown asks for a change.
  TLumboGlobalPropertiesView(TKorvaneSong* song, TRevealParameter revealParameter,
                             std::function<bool()> editorShown, std::function<void(bool)> requestEditorShown);
  ~TLumboGlobalPropertiesView() override;

  void OnResized() override;

  TObservableBang& LayoutChangedBang() { return mLayoutChangedBang; }
  TDynamicRowLayoutView& ControlRow() const { return *mpControlRow; }
  TDynamicColumnLayoutView& MainColumn() const { return *mpMainColumn; }
  TSwitchButton<bool>& EditorToggle() const { return *mpEditorToggle; }
  // The bar's height as its content wants it.
  int ContentHeight() const;

private:
  bool IsEditorShown() const { return mEditorShown && mEditorShown(); }
  void RequestEditorShown(bool shown);

  TPtr<TKorvaneSong> mpSong;
  TRevealParameter mRevealParameter;
  std::function<bool()> mEditorShown;
  std::function<void(bool)> mRequestEditorShown;
  TPtr<TDynamicColumnLayoutView> mpMainColumn;
  TPtr<TDynamicRowLayoutView> mpControlRow;
  TPtr<TSwitchButton<bool>> mpEditorToggle;
  TObservableBang mLayoutChangedBang;
};
