/*
 * Draws a small two-line switch and flips the song's edit mode when the left button is released
 * while the box holds the mouse capture. The mode is not kept here: it is read through the weak
 * song pointer whenever it is needed, so without a song the box shows "off" and a click changes
 * nothing. A click only writes the observable; the notifier then invalidates the box and the next
 * Draw reads the new mode, the same path a change from elsewhere takes. The hover flag is the one
 * piece of state the mouse handlers share with the colours.
 */
#include "views/phrase/InstrumentPhraseEditorEditOnOffBoxView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

namespace {

constexpr float kDimmedBodyFactor = 0.6896551f;
const TColor kEditOnFill{180, 30, 0};
const TColor kEditOnText{220, 220, 220};

}  // namespace

TColor PhraseEditorDimmedBodyColour() {
  const TSkinColors* colours = TSkinColors::Instance();
  return (colours ? colours->mBody_Back.Value() : TColor()) * kDimmedBodyFactor;
}

TInstrumentPhraseEditorEditOnOffBoxView::TInstrumentPhraseEditorEditOnOffBoxView(TKorvaneSong* song) : mSong(song) {
  if (song) {
    song->GlobalSongData().GetEditMode().AddNotifier(this, &TInstrumentPhraseEditorEditOnOffBoxView::OnEditModeChanged,
                                                 TObservable::kDeliverDirect);
  }
}

TInstrumentPhraseEditorEditOnOffBoxView::~TInstrumentPhraseEditorEditOnOffBoxView() {
  if (TKorvaneSong* song = mSong.Get()) {
    song->GlobalSongData().GetEditMode().RemoveNotifier(this, &TInstrumentPhraseEditorEditOnOffBoxView::OnEditModeChanged);
  }
}

bool TInstrumentPhraseEditorEditOnOffBoxView::EditMode() const {
  const TKorvaneSong* song = mSong.Get();
  return song && song->GlobalSongData().GetEditMode().Value();
}

void TInstrumentPhraseEditorEditOnOffBoxView::OnEditModeChanged(TObservable*, int) { Invalidate(); }

void TInstrumentPhraseEditorEditOnOffBoxView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // OnMouseEnter ignores an enter during a capture, so hover is worked out again from the point of
  // release.
  mHover = ContainsPoint(x, y);
  Invalidate();
}

bool TInstrumentPhraseEditorEditOnOffBoxView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A held button sends repeated releases: only the real one toggles.
  if (HasMouseCapture() && (modifiers & kMouseAutoRepeat) == 0) {
    if (TKorvaneSong* song = mSong.Get()) {
      TObservableBaseType<bool>& mode = song->GlobalSongData().GetEditMode();
      mode.SetValue(!mode.Value());
    }
  }
  return true;
}

void TInstrumentPhraseEditorEditOnOffBoxView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a view holds the capture, passing over this box must not light it.
  if (IsEnabled() && !MouseCaptureView()) {
    mHover = true;
  }
  Invalidate();
}

void TInstrumentPhraseEditorEditOnOffBoxView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnabled()) {
    mHover = false;
  }
  Invalidate();
}

TColor TInstrumentPhraseEditorEditOnOffBoxView::FillColour() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor fill = EditMode() ? kEditOnFill : PhraseEditorDimmedBodyColour();
  // Hover brightens either fill by a tenth: the edit-on red 180, 30, 0 becomes 198, 33, 0.
  return mHover ? fill * 1.1f : fill;
}

TColor TInstrumentPhraseEditorEditOnOffBoxView::TextColour() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (EditMode()) {
    return kEditOnText;
  }
  // The inverse is taken of the plain dimmed body, not of FillColour, so the text keeps its colour
  // on hover.
  const TColor body = PhraseEditorDimmedBodyColour();
  return TColor(255 - body.mRed, 255 - body.mGreen, 255 - body.mBlue);
}

void TInstrumentPhraseEditorEditOnOffBoxView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> box = AbsoluteRect();
  const TColor fill = FillColour();
  if (TSkin* skin = TSkin::Current()) {
    skin->FillRoundedFrame(port, box, fill, fill * 0.95f);
  } else {
    port.FillRect(box, fill, 1.0f);
  }
  TGraphPort* graphPort = TGraphPort::Instance();
  const TPtr<TFont> font = graphPort ? graphPort->Font(4) : TPtr<TFont>();
  if (!font) {
    return;
  }
  const TString text(EditMode() ? u"edit\non" : u"edit\noff");
  const TColor colour = TextColour();
  // The height is measured for both lines together to centre them as one block. With a box 30 high
  // and text 20 high, the lines start 5 and 15 below the box's top.
  int top = box.mY + (box.mHeight - font->TextHeight(port, text)) / 2;
  for (const TString& line : {TString(u"edit"), TString(EditMode() ? u"on" : u"off")}) {
    font->DrawText(port, {box.mX + (box.mWidth - font->TextWidth(port, line)) / 2, top}, line, colour);
    top += 10;
  }
}
