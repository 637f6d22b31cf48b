// The edit on/off box: one toggle per real release (the repeated releases of a held button are
// ignored), a release outside the press gesture does nothing, hover follows the pointer, and an
// edit mode change from elsewhere redraws it in the other colours.

#include "views/phrase/InstrumentPhraseEditorEditOnOffBoxView.h"

#include "tests/views/phrase/PhraseEditorTestSupport.h"

namespace {

using EditOnOffBoxTest = PhraseEditorViewTest;

}  // namespace

TEST_F(EditOnOffBoxTest, EachRealReleaseTogglesOnceAndHeldRepeatsAreIgnored) {
  const TPtr<TInstrumentPhraseEditorEditOnOffBoxView> box =
      PlaceView(new TInstrumentPhraseEditorEditOnOffBoxView(mSong.Get()), {40, 30, 26, 26});
  ASSERT_FALSE(EditMode().Value());
  Press(50, 40);
  for (int repeat = 0; repeat < 3; ++repeat) {
    EXPECT_TRUE(mMouse->Send(50, 40, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld));
  }
  EXPECT_FALSE(EditMode().Value()) << "repeated releases of the held button";
  Release(50, 40);
  EXPECT_TRUE(EditMode().Value());
  Press(50, 40);
  Release(52, 42);
  EXPECT_FALSE(EditMode().Value());
  // A release without the press (no capture) leaves the mode.
  Release(50, 40);
  EXPECT_FALSE(EditMode().Value());
}

TEST_F(EditOnOffBoxTest, HoverBrightensAndAChangeFromElsewhereRedrawsInTheOtherColours) {
  const TPtr<TInstrumentPhraseEditorEditOnOffBoxView> box =
      PlaceView(new TInstrumentPhraseEditorEditOnOffBoxView(mSong.Get()), {40, 30, 26, 26});
  const TColor off = box->FillColour();
  const TColor offText = box->TextColour();
  EXPECT_EQ(offText, TColor(255 - off.mRed, 255 - off.mGreen, 255 - off.mBlue));
  ClearDirty();
  // The key binding's toggle goes through the song's flag, as any other change does.
  EditMode().SetValue(true);
  EXPECT_TRUE(Dirty(*box));
  EXPECT_EQ(box->FillColour(), TColor(180, 30, 0));
  EXPECT_EQ(box->TextColour(), TColor(220, 220, 220));

  mMouse->Move(50, 40);
  EXPECT_TRUE(box->IsHovering());
  EXPECT_EQ(box->FillColour(), TColor(180, 30, 0) * 1.1f);
  mMouse->Move(200, 200);
  EXPECT_FALSE(box->IsHovering());

  // Drawn: the text lines sit on the fill.
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->Invalidate();
  mFrame->PaintDirtyRects(*surface);
  EXPECT_EQ(PixelAt(*surface, 42, 53), TColor(180, 30, 0));
}
