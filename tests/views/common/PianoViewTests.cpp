/*
 * Checks the on-screen piano: its layout, labels, base note dot, mouse playing, key lighting and
 * drawing. Show builds a piano over the fixture's song and puts it in the frame. Notes played with
 * the mouse leave by one of two paths, each with a recorder at its end: the live input, read from
 * mNotes, or MIDI when mSendsMidi is set, read through RoutedMidi. In the other direction keys are
 * lit by Trigger, which sends note notifications, and by a source of sounding notes that is asked
 * on Update. The singletons behind both paths are created in SetUp and taken down in TearDown.
 */
#include "views/common/PianoView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/midi/MidiRunMode.h"
#include "document/DocumentRoot.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "tests/audio_io/MidiIOTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/EditorDoorsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The live input as the piano reaches it: every note it is handed, as "on 48" or "off 48".
class TPianoLiveInput : public TNoteOnOffInputHandler {
public:
  // Only the note number is kept, so the tests see pitch and order but neither instrument nor
  // velocity.
  void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                  int sampleOffset) override {
    mNotes.push_back("on " + std::to_string(note));
  }
  void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) override {
    mNotes.push_back("off " + std::to_string(note));
  }
  std::vector<std::string> mNotes;
};

// Records the circles drawn, to see where the dot goes.
class TCircleRecordingSurface : public THeadlessSurface {
public:
  TCircleRecordingSurface(int width, int height) : THeadlessSurface(width, height, 32, kPixelFormatBgra32) {}
  // Records the circle and passes it on, so the picture is still drawn in full.
  void FillCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha) override {
    mCircles.push_back({centre, radius});
    THeadlessSurface::FillCircle(centre, radius, colour, alpha);
  }
  struct TCircle {
    TPointT<float> mCentre;
    float mRadius = 0.0f;
  };
  std::vector<TCircle> mCircles;
};

// Writes status and both data bytes as hex pairs: note 48 switched on at velocity 127 reads "90 30
// 7F".
std::string PianoMidiText(const TMidiMessage& message) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02X %02X %02X", message.mStatus, message.mData1, message.mData2);
  return text;
}

// Owns the song, the router and the piano on show. mInput is a plain pointer to the live input
// singleton and is dangling once TearDown has destroyed that.
class PianoViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    // The thread holds the GUI role for as long as the objects created below exist; TearDown gives
    // it back after they are gone.
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    for (const char* name : {"Keyboard_Fullnote_Pressed", "Keyboard_Fullnote_Unpressed", "Keyboard_Halfnote_Pressed",
                             "Keyboard_Halfnote_Unpressed"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 12, 40, [](int x, int y) { return 40 + 4 * y; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    CreateAudioDeviceManager()->OnCreated();
    // The run mode is chosen before the MIDI object is created, and TearDown sets it back only
    // after that object is destroyed.
    SetMidiRunMode(kMidiRunModeInternalPorts);
    TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
    TMidiIO::Instance()->SetInputRouter(mRouter.Get());
    mInput = static_cast<TPianoLiveInput*>(TSingleton<TNoteOnOffInputHandler>::CreateInstanceOf<TPianoLiveInput>());
    mSong = new TKorvaneSong(4);
    // Two instruments let a test trigger one that isn't selected. Each gets a sample at index 0,
    // whose mapping holds the value that BaseNote returns.
    for (int i = 0; i < 2; ++i) {
      const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
      instrument->SampleGenerator().InsertSample(0);
      mSong->Instruments().AppendNode(instrument.Get());
    }
    mSong->SetSelectedInstrumentIndex(0);
    mSong->ClearUndoHistory();
    // Wide enough for the widest piano of the tests, 1213 pixels placed at x = 10.
    mFrame->SetSize(1300, 200);
  }
  // Takes things down from the user to the used: first the piano, which was built on the song and
  // the live input, then the song, then the singletons. The router is detached from the MIDI
  // object while both still exist, and the message queue is run empty before MIDI is destroyed and
  // again after the audio object has gone.
  void TearDown() override {
    if (mPiano) {
      mFrame->RemoveChild(mPiano.Get());
    }
    mPiano = nullptr;
    mSong = nullptr;
    TNoteOnOffInputHandler::DestroyInstance();
    TMidiIO::Instance()->SetInputRouter(nullptr);
    PumpUntilIdle();
    TMidiIO::DestroyInstance();
    SetMidiRunMode(0);
    TAudioIO::DestroyInstance();
    PumpUntilIdle();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  // Returns the model's own observable, so assigning to the result changes the sample and notifies
  // whoever watches it.
  TObservableBaseType<int>& BaseNote() const {
    return mSong->SelectedInstrument()->SampleGenerator().Samples().At(0)->Mapping().mBaseNote;
  }
  // The octave range includes both ends: {0, 9} gives the notes 0 to 119 and {4, 5} gives 48 to
  // 71. A second call replaces the piano, so references from an earlier call must not be used
  // afterwards. Without a bound value there is no note for the dot or the right button to work on.
  TPianoView& Show(const TRange<int>& octaves, int width, int height, TValue<int>* bound = nullptr) {
    if (mPiano) {
      mFrame->RemoveChild(mPiano.Get());
    }
    const TEditorDoors doors = RegisteredEditorDoors();
    mPiano =
        new TPianoView(mSong.Get(), bound, octaves, doors.mPlayPositions, doors.mLiveInput, doors.mMidiInput);
    mPiano->SetPosition(10, 20);
    mPiano->SetSize(width, height);
    mFrame->InsertChild(mPiano.Get(), mFrame->ChildCount());
    return *mPiano;
  }
  TPointT<int> Centre(int note) const { return CentreOf(*mPiano->NoteView(note)); }
  // A point of the white key below the black keys.
  TPointT<int> LowerPart(int note) const {
    const TRectT<int> r = mPiano->NoteView(note)->AbsoluteRect();
    return {r.mX + r.mWidth / 2, r.mY + r.mHeight - 3};
  }
  // Runs the queue first so that messages still under way arrive. The list isn't emptied between
  // calls: each result holds everything routed since SetUp, as port name, routing bits and message
  // bytes.
  std::vector<std::string> RoutedMidi() {
    PumpUntilIdle();
    std::vector<std::string> texts;
    for (const TRoutedMidi& routed : mRouter->Received()) {
      texts.push_back(routed.mPortName + " " + std::to_string(routed.mRoutingBits) + " " +
                      PianoMidiText(routed.mMessage));
    }
    return texts;
  }
  // Plays the part of the engine reporting a note, the opposite way to the mouse notes that the
  // piano posts.
  void Trigger(int instrument, int note, bool on) {
    TNoteOnOffInputHandler::Instance()->NotifyNoteTrigger(instrument, note, 100, on);
  }
  void Update() { mFrame->RefreshLinkedValues(); }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TRecordingMidiRouter> mRouter{new TRecordingMidiRouter()};
  TPianoLiveInput* mInput = nullptr;
  TPtr<TKorvaneSong> mSong;
  TPtr<TPianoView> mPiano;
};

TEST_F(PianoViewTest, OctavesAndKeysTileAnyWidthWithoutGaps) {
  // 600 divides evenly by ten octaves, the other two widths don't. At 601 pixels ten octaves of 60
  // would leave one pixel bare, so single octaves have to come out wider.
  for (int width : {600, 601, 1213}) {
    TPianoView& piano = Show({0, 9}, width, 80);
    ASSERT_NE(piano.NoteView(119), nullptr);
    EXPECT_EQ(piano.NoteView(120), nullptr);
    int end = 0;
    for (int octave = 0; octave <= 9; ++octave) {
      const TPianoView::TOctaveView& view = *piano.OctaveView(octave);
      EXPECT_EQ(view.Position().mX, end) << width << " octave " << octave;
      end = view.Position().mX + view.Width();
      int keyEnd = 0;
      // The white keys of an octave, C to B. They alone tile the width; the black keys lie on top
      // of them.
      for (int index : {0, 2, 4, 5, 7, 9, 11}) {
        const TPianoView::TNoteView& key = *view.Key(index);
        EXPECT_EQ(key.Position().mX, keyEnd) << width << " key " << key.Note();
        EXPECT_EQ(key.Height(), 80);
        keyEnd = key.Position().mX + key.Width();
      }
      EXPECT_EQ(keyEnd, view.Width()) << width << " octave " << octave;
      EXPECT_EQ(view.Key(1)->Height(), 54) << "trunc(80 × 0.675)";
    }
    EXPECT_EQ(end, width);
    // Rounds to the nearest whole number in integers: 1213 gives 2436 / 20 = 121.
    EXPECT_EQ(piano.OctaveWidth(), (width * 2 + 10) / 20) << "R(w / 10)";
  }
  // 601 px: octave edges at 0, 60, 120, 180, 240, 301 (300.5 rounds up), 361 ...
  TPianoView& piano = Show({0, 9}, 601, 80);
  EXPECT_EQ(piano.OctaveView(5)->Position().mX, 301);
  // A position in the middle of an octave goes to the right: 30 lies between 0 and 60 and gives
  // 60, and 331 lies between 301 and 361 and gives 361. In the last octave, which starts at 541,
  // position 542 already gives the right end at 601.
  const struct {
    int mX;
    int mBoundary;
  } cases[] = {{0, 0}, {29, 0}, {30, 60}, {31, 60}, {299, 301}, {330, 301}, {331, 361}, {541, 541}, {542, 601}};
  for (const auto& c : cases) {
    EXPECT_EQ(piano.NearestOctaveBoundary(c.mX), c.mBoundary) << c.mX;
  }
}

TEST_F(PianoViewTest, TheCKeyLabelDependsOnItsWidth) {
  // Below 9 pixels there is no room for a label, from 9 the octave number is shown and from 33 the
  // full name. Note 48 is in octave 48 / 12 = 4.
  const struct {
    int mWidth;
    const char* mLabel;
  } byWidth[] = {{8, ""}, {9, "4"}, {32, "4"}, {33, "C-4"}};
  for (const auto& c : byWidth) {
    EXPECT_EQ(TPianoView::TNoteView::LabelForWidth(48, c.mWidth), TString(c.mLabel)) << c.mWidth;
  }
  // Octave widths whose C keys (5/36 of the octave) come out 8, 9, 32 and 33 px wide.
  const struct {
    int mOctaveWidth;
    int mKeyWidth;
    const char* mLabel;
  } laidOut[] = {{58, 8, ""}, {65, 9, "4"}, {230, 32, "4"}, {238, 33, "C-4"}};
  for (const auto& c : laidOut) {
    // Two octaves at twice the width give each octave exactly the width under test. For 238 pixels
    // the C key is 238 × 5 / 36 = 33.06, so 33 pixels wide.
    TPianoView& piano = Show({4, 5}, 2 * c.mOctaveWidth, 100);
    const TPianoView::TNoteView& key = *piano.NoteView(48);
    ASSERT_EQ(key.Width(), c.mKeyWidth) << c.mOctaveWidth;
    EXPECT_EQ(key.LabelText(), TString(c.mLabel)) << c.mKeyWidth;
    EXPECT_EQ(piano.NoteView(50)->LabelText(), TString()) << "only C keys are labelled";
  }
  // At 400 pixels this C key would be wide enough for the full name, so it is the octave count
  // that takes the label away.
  EXPECT_EQ(Show({4, 4}, 400, 100).NoteView(48)->LabelText(), TString()) << "a single octave has no labels";
}

TEST_F(PianoViewTest, TheBoundNoteHasADotThatMovesUpOnShortWhiteKeys) {
  BaseNote() = 48;
  // The piano's height, the distance of the dot's centre from the bottom of the key, and whether
  // the label is still shown. The C key is 33 pixels wide in both rows, so it is the height that
  // removes the label.
  const struct {
    int mHeight;
    int mDistance;
    bool mLabel;
  } cases[] = {{100, 16, true}, {60, 7, false}};
  for (const auto& c : cases) {
    TPianoView& piano = Show({4, 5}, 476, c.mHeight, &BaseNote());
    const TPianoView::TNoteView& key = *piano.NoteView(48);
    ASSERT_TRUE(key.HasDot());
    EXPECT_EQ(key.DotRadius(), 5) << "octaves of 238 px";
    TPtr<TCircleRecordingSurface> surface = new TCircleRecordingSurface(600, 200);
    mFrame->DrawTree(*surface);
    ASSERT_EQ(surface->mCircles.size(), 1u);
    // The piano sits at (10, 20) and circles arrive in frame coordinates: 20 + 100 − 16 = 104 for
    // the tall keys and 20 + 60 − 7 = 73 for the short ones.
    EXPECT_FLOAT_EQ(surface->mCircles[0].mCentre.mY, float(20 + c.mHeight - c.mDistance)) << c.mHeight;
    EXPECT_FLOAT_EQ(surface->mCircles[0].mCentre.mX, float(10 + key.Width() / 2.0f));
    EXPECT_EQ(key.LabelText().IsEmpty(), !c.mLabel) << c.mHeight;
  }
  // The dot follows the value, and a right click binds the clicked key, undoably.
  BaseNote() = 50;
  EXPECT_FALSE(mPiano->NoteView(48)->HasDot());
  EXPECT_TRUE(mPiano->NoteView(50)->HasDot());
  // Emptied after the note was set to 50, so that Undo takes back the right click and nothing
  // earlier.
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    const TPointT<int> at = LowerPart(53);
    RightPress(at.mX, at.mY);
    Release(at.mX, at.mY, kMouseRightUp);
  }
  EXPECT_EQ(BaseNote().Value(), 53);
  EXPECT_TRUE(mPiano->NoteView(53)->HasDot());
  EXPECT_TRUE(mInput->mNotes.empty()) << "the right button plays nothing outside plain mode";
  mSong->Undo();
  EXPECT_EQ(BaseNote().Value(), 50);
  EXPECT_TRUE(mPiano->NoteView(50)->HasDot());
  EXPECT_FALSE(mPiano->NoteView(53)->HasDot());
}

TEST_F(PianoViewTest, TheRightButtonPlaysOnlyInPlainModeWhichTakesNoFocus) {
  Show({4, 5}, 476, 100);
  mPiano->mPlainMode = true;
  const TPointT<int> at = LowerPart(52);
  RightPress(at.mX, at.mY);
  EXPECT_TRUE(mPiano->NoteView(52)->IsDrawnPressed());
  Release(at.mX, at.mY, kMouseRightUp);
  EXPECT_FALSE(mPiano->NoteView(52)->IsDrawnPressed());
  Press(at.mX, at.mY);
  Release(at.mX, at.mY);
  // The first pair comes from the right button, the second from the left.
  EXPECT_EQ(mInput->mNotes, (std::vector<std::string>{"on 52", "off 52", "on 52", "off 52"}));
  EXPECT_FALSE(mPiano->HasFocus()) << "clicks in plain mode leave the focus where it is";
  // Outside plain mode the right button only binds, and without a bound value does nothing.
  mPiano->mPlainMode = false;
  mInput->mNotes.clear();
  RightPress(at.mX, at.mY);
  Release(at.mX, at.mY, kMouseRightUp);
  EXPECT_TRUE(mInput->mNotes.empty());
  // The right press takes the focus here even though it neither plays nor binds.
  EXPECT_TRUE(mPiano->HasFocus());
}

TEST_F(PianoViewTest, MouseNotesGoOutAsMidiWithOneNoteOffAfterDraggingOff) {
  TPianoView& piano = Show({0, 9}, 1213, 80);
  piano.mSendsMidi = true;
  const TPointT<int> at = LowerPart(48);
  Press(at.mX, at.mY);
  // The text holds the port, the routing bits 32 and a note-on: status 90, note hex 30 = 48,
  // velocity hex 7F = 127. The note-off expected below has status 80 and velocity 0.
  EXPECT_EQ(RoutedMidi(), std::vector<std::string>{"Korvane Screen Keyboard 32 90 30 7F"});
  EXPECT_TRUE(piano.NoteView(48)->IsDrawnPressed());
  // Off the key and over others: the note keeps sounding, no other key plays.
  const TPointT<int> other = LowerPart(55);
  Drag(other.mX, other.mY);
  Drag(at.mX + 300, at.mY + 200);
  EXPECT_EQ(RoutedMidi().size(), 1u);
  // Released outside the piano, yet the note-off has to name key 48, where the press began.
  // Otherwise that note would hang.
  Release(at.mX + 300, at.mY + 200);
  EXPECT_EQ(RoutedMidi(), (std::vector<std::string>{"Korvane Screen Keyboard 32 90 30 7F",
                                                    "Korvane Screen Keyboard 32 80 30 00"}));
  EXPECT_FALSE(piano.NoteView(48)->IsDrawnPressed());
  EXPECT_TRUE(mInput->mNotes.empty()) << "nothing went to the live input";
  // Without MIDI the same click is live input; a black key over a white one wins the press.
  piano.mSendsMidi = false;
  const TPointT<int> black = Centre(49);
  Press(black.mX, black.mY);
  Release(black.mX, black.mY);
  EXPECT_EQ(mInput->mNotes, (std::vector<std::string>{"on 49", "off 49"}));
}

TEST_F(PianoViewTest, TriggeredKeysWaitForTheirNoteOffAndPlayingKeysFollowThePlayer) {
  TPianoView& piano = Show({0, 9}, 1213, 80);
  std::vector<int> sounding;
  // The source holds the local list by reference, so the piano may ask it only while this test
  // body runs. It reports notes for instrument 0, the selected one, and an empty list for others.
  piano.SetSoundingNotesSource([&sounding](std::vector<int>& notes, int instrument) {
    notes = instrument == 0 ? sounding : std::vector<int>{};
  });
  // Only the selected instrument's shown notes light.
  for (int note : {120, 127, -1}) {
    Trigger(0, note, true);
  }
  Trigger(1, 60, true);
  Trigger(0, 60, true);
  for (int note = 0; note < 120; ++note) {
    EXPECT_EQ(piano.NoteView(note)->SoundingState(),
              note == 60 ? TPianoView::TNoteView::kTriggered : TPianoView::TNoteView::kIdle)
        << note;
  }
  // Playing notes are off by default; with them, the player lights B-9 but leaves the
  // triggered key to its note-off.
  sounding = {60, 119};
  Update();
  EXPECT_EQ(piano.NoteView(119)->SoundingState(), TPianoView::TNoteView::kIdle);
  piano.SetHighlightModes(TPianoView::kShowTriggeredNotes | TPianoView::kShowPlayingNotes);
  EXPECT_EQ(piano.NoteView(60)->SoundingState(), TPianoView::TNoteView::kIdle) << "a mode change resets";
  // Needed again because the change of modes put all keys back to idle.
  Trigger(0, 60, true);
  Update();
  EXPECT_EQ(piano.NoteView(119)->SoundingState(), TPianoView::TNoteView::kPlaying);
  EXPECT_TRUE(piano.NoteView(119)->IsDrawnPressed());
  // The player falls silent. Key 119 was lit by it and goes out, while key 60 was lit by a trigger
  // and waits for its own note-off.
  sounding = {};
  Update();
  EXPECT_EQ(piano.NoteView(119)->SoundingState(), TPianoView::TNoteView::kIdle);
  EXPECT_EQ(piano.NoteView(60)->SoundingState(), TPianoView::TNoteView::kTriggered) << "the player stopped it";
  Trigger(0, 60, false);
  EXPECT_EQ(piano.NoteView(60)->SoundingState(), TPianoView::TNoteView::kIdle);
  // A hidden piano ignores notifications; turning visible again starts from idle.
  mPiano->SetVisible(false);
  Trigger(0, 62, true);
  EXPECT_EQ(piano.NoteView(62)->SoundingState(), TPianoView::TNoteView::kIdle);
  mPiano->SetVisible(true);
  sounding = {62};
  Update();
  // The playing state also shows that the highlight modes outlast hiding the piano.
  EXPECT_EQ(piano.NoteView(62)->SoundingState(), TPianoView::TNoteView::kPlaying);
}

TEST_F(PianoViewTest, HighlightedAndDimmedSetsAndTheBitmapCache) {
  TPianoView& piano = Show({4, 5}, 476, 100);
  piano.SetHighlightedNotes({48, 52, 55});
  piano.SetDimmedNotes({49});
  for (int note = 48; note < 72; ++note) {
    EXPECT_EQ(piano.NoteView(note)->IsHighlighted(), note == 48 || note == 52 || note == 55) << note;
    EXPECT_EQ(piano.NoteView(note)->IsDimmed(), note == 49) << note;
  }
  // Painting empties the list of dirty rectangles, whatever the surface's size, so anything found
  // there afterwards comes from the next call.
  mFrame->PaintDirtyRects(*THeadlessSurface::Make(1, 1));
  piano.SetHighlightedNotes({48, 52, 55});
  EXPECT_TRUE(mFrame->DirtyRects().empty()) << "the same notes in the same order change nothing";
  // A new set replaces the old one rather than adding to it, so key 48 goes dark.
  piano.SetHighlightedNotes({60});
  EXPECT_FALSE(piano.NoteView(48)->IsHighlighted());
  EXPECT_TRUE(piano.NoteView(60)->IsHighlighted());

  // Every key has its pictures at its size; the cache keeps three sizes per picture.
  const TPianoView::TNoteView& c = *piano.NoteView(48);
  ASSERT_NE(c.UnpressedBitmap(), nullptr);
  EXPECT_EQ(c.UnpressedBitmap()->Size(), c.Size());
  EXPECT_TRUE(c.UnpressedBitmap()->IsColorKeyEnabled()) << "white keys key out black";
  EXPECT_FALSE(piano.NoteView(49)->UnpressedBitmap()->IsColorKeyEnabled());
  const TString white(u"Icons/Keyboard_Fullnote_Unpressed.bmp");
  // Together with the first height of 100 these make five sizes of one picture, more than the
  // cache keeps, so older ones must be dropped.
  for (int height : {90, 80, 70, 60}) {
    piano.SetSize(476, height);
    EXPECT_LE(piano.CachedBitmapCount(white), 3);
  }
  EXPECT_EQ(piano.NoteView(48)->UnpressedBitmap()->Size(), (TPointT<int>{33, 60}));
  // Asking for a size in use must return the very same bitmap, not an equal copy.
  const TPtr<TStretchableBitmap> same = piano.GetStretchedBitmap(white, {33, 60}, true);
  EXPECT_EQ(same.Get(), piano.NoteView(48)->UnpressedBitmap());
}

TEST_F(PianoViewTest, KeysAreDrawnWithTheSkinPictures) {
  // The pictures the program ships, in place of the test's grey ones.
  for (const char* name : {"Keyboard_Fullnote_Pressed", "Keyboard_Fullnote_Unpressed", "Keyboard_Halfnote_Pressed",
                           "Keyboard_Halfnote_Unpressed"}) {
    const std::string file = std::string("Skin/Icons/") + name + ".bmp";
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/" + file, mResources + file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Drops the grey pictures already loaded; without this the keys could still be drawn with them
  // after the files have changed.
  ReleaseAllBitmapImages();
  BaseNote() = 55;
  TPianoView& piano = Show({4, 5}, 476, 100, &BaseNote());
  // Each state gets keys of its own so that the picture shows them side by side: the dot on 55,
  // highlights on white 52 and black 61, dimming on white 50 and black 66, a triggered 60 and a
  // pressed 64.
  piano.SetHighlightedNotes({52, 61});
  piano.SetDimmedNotes({50, 66});
  Trigger(0, 60, true);
  const TPointT<int> at = LowerPart(64);
  Press(at.mX, at.mY);
  TPtr<TSurface> surface = Canvas(500, 130);
  mFrame->DrawTree(*surface);
  // Released only after drawing, since the picture has to show key 64 held down.
  Release(at.mX, at.mY);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/PianoKeys");
}

}  // namespace
