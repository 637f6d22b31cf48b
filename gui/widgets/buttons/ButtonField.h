#pragma once

// TButtonField: a row (or column) of push buttons that reports clicks by button index. The
// buttons share the field's length along its axis (the last takes the remainder) and its
// full cross size, or take their natural lengths after SizeToContent until the field is
// resized from outside.
//
//   TPtr<TButtonField> field = new TButtonField(0, false);
//   field->SetButtonTexts({TString(u"Off"), TString(u"On")});
//   field->mClickCallback = [this](int index) { Choose(index); };
//
// Spacing 2 lets neighbours touch; each further unit leaves one pixel between them.
// GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/Control.h"

#include <functional>
#include <vector>

class TBitmap;
class TButton;

class TButtonField : public TControl {
public:
  using TIndexCallback = std::function<void(int index)>;

  // Buttons labelled "1" to count; sized count × 18 along the axis and 18 across.
  TButtonField(int count, bool vertical);

  void OnResized() override;
  void OnFontsChanged() override;
  void OnEnabledChanged() override;
  void DrawOverlay(TSurface& port) override;

  // ---- slots, in order
  // After SetButtonTexts.
  virtual void OnButtonsChanged() {}

  int ButtonCount() const { return static_cast<int>(mButtons.size()); }
  TButton* ButtonAt(int index) const { return mButtons[size_t(index)].Get(); }
  bool IsVertical() const { return mVertical; }
  bool IsAutoSized() const { return mAutoSizeMode; }

  // Adds or removes buttons at the end to match, then gives every button its text (and no
  // bitmaps).
  void SetButtonTexts(const std::vector<TString>& texts);
  // Per button (the index must be below the count).
  void SetButtonText(int index, const TString& text);
  void SetButtonBitmaps(int index, TBitmap* pressed, TBitmap* raised, bool clearText);
  void SetButtonHighlight(int index, bool highlight);
  // A marked button tells that what it opens holds something: a small mark in its top right
  // corner, its caption and icon keeping their plain colours (the highlight colour of a caption
  // reads as a disabled button on the light button face).
  void SetButtonMarker(int index, bool marked);
  bool ButtonMarker(int index) const { return mMarkers[size_t(index)]; }
  void SetButtonToolTip(int index, const TString& text);
  void SetButtonKeyBindingAction(int index, TKeyBindingAction::TFunction function);

  void SetFontRole(int role);
  int FontRole() const { return mFontRole; }
  void SetSpacing(int spacing);
  int Spacing() const { return mSpacing; }
  // Every button at its natural length along the axis, the field as thick as given across.
  void SizeToContent(int thickness);
  // The index of the button that holds the mouse capture, or -1.
  int CapturedButtonIndex() const;

  TIndexCallback mClickCallback;
  TIndexCallback mRightClickCallback;

private:
  void LayoutButtons();
  void OnButtonClicked();
  void OnButtonRightClicked();
  int NaturalLength(TButton& button) const;

  bool mInAutoSize = false;
  bool mAutoSizeMode = false;
  int mThickness = 18;
  bool mVertical;
  std::vector<TPtr<TButton>> mButtons;
  std::vector<bool> mMarkers;
  int mFontRole = 0;
  int mTextAlignment = 2;
  int mSpacing = 2;
};
