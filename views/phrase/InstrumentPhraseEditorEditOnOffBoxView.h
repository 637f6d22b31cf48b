#pragma once

// The phrase editor's edit mode switch: a small square that shows the song's edit mode (red
// "edit on" while the computer keyboard writes into the phrase, dimmed "edit off" while it only
// plays notes) and toggles it on a click. It follows the mode however it changes (key binding,
// another view) and redraws.
//
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/widgets/Control.h"

class TKorvaneSong;
class TObservable;

// The skin's body colour dimmed, as the phrase editor's switch and outline draw it.
TColor PhraseEditorDimmedBodyColour();

class TInstrumentPhraseEditorEditOnOffBoxView : public TControl {
public:
  explicit TInstrumentPhraseEditorEditOnOffBoxView(TKorvaneSong* song);
  ~TInstrumentPhraseEditorEditOnOffBoxView() override;

  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  bool IsHovering() const { return mHover; }
  // The colours the box draws with now.
  TColor FillColour() const;
  TColor TextColour() const;

private:
  void OnEditModeChanged(TObservable* sender, int code);
  bool EditMode() const;

  bool mHover = false;
  TWeakPtr<TKorvaneSong> mSong;
};
