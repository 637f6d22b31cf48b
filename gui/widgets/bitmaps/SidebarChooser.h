#pragma once

// TSidebarChooser: a column of icon buttons, each an icon with a caption below it, that selects
// one page out of several by writing the page's index into an integer value. The highlighted
// button follows the value, also when it is set from outside; the wheel over the column steps
// through the pages without leaving them.
//
//   TPtr<TSidebarChooser> sidebar = new TSidebarChooser(&prefs->mLastShownPane);
//   sidebar->Build({generalIcon, audioIcon}, {TString(u"General"), TString(u"Audio")});
//
// Both keep only weak links to the value. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"

#include <vector>

class TBitmap;
class TObservable;
class TRecolorableBitmapView;
class TUniformedColumnRack;

class TSidebarChooserIconView : public TView {
public:
  // Looks: 0 skin buttons, 2 selection box over an inner body box, 3 a rounded selection
  // fill only on the selected button, any other a selection box over a rounded box.
  TSidebarChooserIconView(TObservableBaseType<int>* selection, int index, TBitmap* icon, const TString& caption,
                          int style = 2);
  ~TSidebarChooserIconView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnSkinChanged() override;

  // The caption and icon colours for the selection, hover and style.
  void UpdateColors();
  void SetStyle(int style);
  void SetEmphasised(bool emphasised);

  bool IsSelected() const;
  bool IsHovered() const { return mHovered; }
  int Index() const { return mIndex; }
  int Style() const { return mStyle; }
  const TString& Caption() const { return mCaption; }
  const TColor& TextColor() const { return mTextColour; }
  const TColor& IconForeground() const { return mIconForeground; }
  const TColor& IconBackground() const { return mIconBackground; }
  TRecolorableBitmapView* BitmapView() const { return mBitmapView.Get(); }

  // The font role of the caption.
  int mFontId = 0;

private:
  void OnSelectionChanged();
  void Select();

  TWeakPtr<TObservableBaseType<int>> mSelection;
  int mIndex;
  TString mCaption;
  TPtr<TRecolorableBitmapView> mBitmapView;
  TColor mTextColour;
  TColor mIconForeground;
  TColor mIconBackground;
  bool mHovered = false;
  bool mEmphasised = false;
  int mStyle;
};

class TSidebarChooser : public TView {
public:
  explicit TSidebarChooser(TObservableBaseType<int>* selection);

  // Always handled: one page up (down) while there is one.
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;

  // One button per page (icon i, caption i) into the rack; the chooser takes the rack's size.
  void Build(const std::vector<TBitmap*>& icons, const std::vector<TString>& captions, int style = 2);

  const std::vector<TSidebarChooserIconView*>& IconViews() const { return mIconViews; }
  TUniformedColumnRack* Rack() const { return mRack.Get(); }

private:
  std::vector<TSidebarChooserIconView*> mIconViews;
  TWeakPtr<TObservableBaseType<int>> mSelection;
  TPtr<TUniformedColumnRack> mRack;
};
