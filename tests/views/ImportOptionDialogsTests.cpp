/*
 * Drives the import option dialogs with made-up mouse and key input and checks what reaches the
 * file handler, the song and the saved preferences. A dialog edits its own copy of the defaults;
 * Load hands that copy to the handler as working options, and it reaches the saved preferences
 * only while "Use as default" is on. A sample load started from a dialog ends later, so the tests
 * pump the GUI role before they look at the sample. The fixture builds the singletons, one song
 * and a temporary folder, and releases the song before the services beneath it.
 */
#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "formats/documents/import/MidiImporter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/pattern/PatternSequence.h"
#include "tests/audio_io/MidiIOTestSupport.h"
#include "tests/formats/documents/import/MidiFixtureSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/FileHandlerReadsTestSupport.h"
#include "views/files/FileHandler.h"
#include "views/files/ImportOptionDialogs.h"
#include "views/files/ImportOptionViews.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PanelContainers.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

// The dialogs over the fake window system, with the instance's song (one instrument of one
// sample), file handler, song views preferences and a MIDI device layer of made-up outputs.
class ImportOptionDialogsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The widgets' pictures, plain grey squares.
    for (const char* name : {"ArrowLeft", "ArrowRight", "ArrowDown", "ArrowUp", "SwitchOn", "SwitchOff"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 8, 8, [](int, int) { return 128; });
    }
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a string literal. The slash added behind the result lets the tests append a bare file
    // name to mFolder.
    char pattern[] = "/tmp/lumbo-import-dialogs-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongTestClasses();
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    CreateAudioDeviceManager()->OnCreated();
    // The run mode is set before the MIDI singleton is made and goes back to 0 only after it is
    // destroyed. CreateInstanceOf puts the test class behind TMidiIO::Instance(), which is how the
    // popup test reaches it.
    SetMidiRunMode(kMidiRunModeInternalPorts);
    TSingleton<TMidiIO>::CreateInstanceOf<TTestMidiIO>()->OnCreated();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    TFileHandler::CreateInstance()->OnCreated();
    TFileHandler::SetPluginMode(true);
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->SampleGenerator().InsertSample(0);
    mSong->Instruments().AppendNode(instrument.Get());
    // A borrowed pointer: the sample belongs to the instrument, which the song's list still holds
    // when the local pointer goes. It is good only as long as mSong is, so TearDown clears the two
    // together.
    mSample = instrument->SampleGenerator().Samples().At(0);
  }
  void TearDown() override {
    // A load still running has the song's sample as its target, so it is drained before the song
    // goes. The null check covers a SetUp that stopped before the handler was made.
    while (TFileHandler::Instance() && TFileHandler::Instance()->IsLoadingSample()) {
      PumpRole(kThreadRoleGui);
    }
    RemoveImportOptionDialogs();
    // The MIDI test installs a reader through this static call; taking it out here keeps it from
    // serving a later test.
    TFileHandler::SetFormatReader(TFileHandler::kReaderMidiFile, nullptr);
    mSample = nullptr;
    mSong = nullptr;
    TFileHandler::DestroyInstance();
    TKorvaneSongViewsPrefs::DestroyInstance();
    // Runs what the objects destroyed so far may have left queued, while the MIDI and audio
    // singletons still exist.
    PumpUntilIdle();
    TMidiIO::DestroyInstance();
    SetMidiRunMode(0);
    TAudioIO::DestroyInstance();
    PumpUntilIdle();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    std::filesystem::remove_all(mFolder);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  TDirectory Folder() const { return TDirectory(TString(mFolder.c_str())); }
  static TKorvaneSongViewsPrefs& Defaults() { return *TKorvaneSongViewsPrefs::Instance(); }
  static TFileHandler& Handler() { return *TFileHandler::Instance(); }

  // A 500-frame mono WAV file with a forward loop over frames 10 to 99.
  void WriteLoopedWave(const std::string& name) const {
    const TPtr<TWaveFile> file(new TWaveFile());
    // The loop lies inside the 500 frames. It gives the tests their signal: a sample that ends
    // with loop mode off after loading this file shows that the loop option was off.
    file->SetLoop(kAudioLoopForward, 10, 99);
    file->Create(TString((mFolder + name).c_str()), 44100, kSampleFormatInt16, 1);
    std::vector<float> frames(500, 1000.0f);
    float* channels[] = {frames.data()};
    file->Stream()->WriteFloatFrames({channels, 1}, 500);
    file->Close();
  }
  // Serves the GUI role until the file handler's read has ended.
  void FinishLoading() {
    while (Handler().IsLoadingSample()) {
      PumpRole(kThreadRoleGui);
      std::this_thread::yield();
    }
    // One more round after the flag has dropped, for work queued between the last pump and the
    // check.
    PumpRole(kThreadRoleGui);
  }

  // The view under `root` whose test holds, depth first.
  static TView* FindView(TView& root, const std::function<bool(TView&)>& test) {
    // The root is tested before its children and the first match ends the search, so of two nested
    // matches the outer one wins. Null means that no view passed.
    if (test(root)) {
      return &root;
    }
    for (int i = 0; i < root.ChildCount(); ++i) {
      if (TView* found = FindView(*root.ChildAt(i), test)) {
        return found;
      }
    }
    return nullptr;
  }
  static TSwitchButtonViewPair<bool>* SwitchPair(TView& root, const char16_t* label) {
    // FindView returns a plain TView, so the cast is made twice: in the test, to pass over other
    // views, and on the result, to give the caller the typed pair. Without a match the outer cast
    // gets null and returns null.
    return dynamic_cast<TSwitchButtonViewPair<bool>*>(FindView(root, [label](TView& view) {
      auto* pair = dynamic_cast<TSwitchButtonViewPair<bool>*>(&view);
      return pair && pair->Label()->Text() == TString(label);
    }));
  }
  static TViewPair* LabelPair(TView& root, const char16_t* label) {
    return dynamic_cast<TViewPair*>(FindView(root, [label](TView& view) {
      auto* pair = dynamic_cast<TViewPair*>(&view);
      // The label view is checked before its text is read, so a pair without one is passed over.
      return pair && pair->Label() && pair->Label()->Text() == TString(label);
    }));
  }
  static void Click(TDialog& dialog, const TView& view, bool right = false) {
    // The frame is fitted before the centre is taken, so that the press goes to where the view
    // lies after fitting.
    FitFrame(dialog);
    const TPointT<int> at = CentreOf(view);
    TMouseDriver mouse(*dialog.Frame());
    if (right) {
      mouse.RightPress(at.mX, at.mY);
      mouse.Send(at.mX, at.mY, kMouseRightUp);
    } else {
      mouse.Press(at.mX, at.mY);
      mouse.Release(at.mX, at.mY);
    }
  }

  std::string mFolder;
  TPtr<TKorvaneSong> mSong;
  TSample* mSample = nullptr;
};

// Both options start on, so one click turns each off. The first load therefore runs without loops
// and leaves the default alone; the second leaves "Use as default" on and changes it.
TEST_F(ImportOptionDialogsTest, TheAudioDialogLoadsWithItsChoicesAndStoresThemOnlyAsDefaultWhenAsked) {
  WriteLoopedWave("loop.wav");
  TPtr<TWavImportDialog> dialog = new TWavImportDialog(Folder(), TString(u"loop.wav"));
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(dialog->Title().Value(), TString(u"Audio file Import Options"));
  EXPECT_TRUE(dialog->Options().mImportLoops.Value()) << "a copy of the saved defaults";
  Click(*dialog, *SwitchPair(*dialog->Frame(), u"Import loop settings from files")->Switch());
  Click(*dialog, *SwitchPair(*dialog->Frame(), u"Use as default")->Switch());
  EXPECT_FALSE(dialog->Options().mImportLoops.Value());
  EXPECT_FALSE(dialog->UseAsDefault().Value());
  EXPECT_TRUE(Defaults().WavImportPrefs().mImportLoops.Value()) << "the dialog edits its own copy";
  // A name the load cannot produce, so that the undo below has a recognisable value to return to.
  mSample->mName = TString(u"Before");
  {
    // The press in a GUI frame of its own, as the editor runs it.
    const TManeuverScope frame(mSong.Get());
    Click(*dialog, *dialog->LoadButton());
  }
  FinishLoading();
  EXPECT_FALSE(dialog->HasNativeWindow()) << "Load closes the dialog";
  // The file does hold a forward loop; the mode is off because the dialog's choice travelled with
  // the load.
  EXPECT_EQ(mSample->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeOff));
  EXPECT_EQ(mSample->mName.Value(), TString(u"loop"));
  EXPECT_TRUE(Defaults().WavImportPrefs().mImportLoops.Value());
  EXPECT_FALSE(Handler().WavImportPrefs().mImportLoops.Value()) << "the load's working options";
  EXPECT_EQ(mSong->UndoChain().UndoName(), TString(u"Load Sample 'loop.wav'"));
  mSong->Undo();
  EXPECT_EQ(mSample->mName.Value(), TString(u"Before"));
  EXPECT_TRUE(Defaults().WavImportPrefs().mImportLoops.Value()) << "preferences are never undone";

  // With "Use as default" on, Return loads and the choice becomes the default of later loads.
  dialog = new TWavImportDialog(Folder(), TString(u"loop.wav"));
  Click(*dialog, *SwitchPair(*dialog->Frame(), u"Import loop settings from files")->Switch());
  EXPECT_TRUE(Key(*dialog, kReturn));
  FinishLoading();
  EXPECT_FALSE(dialog->HasNativeWindow());
  EXPECT_FALSE(Defaults().WavImportPrefs().mImportLoops.Value());
  // The working options are set against the saved default, and the sample is given a loop. If this
  // load kept the working options, the file's forward loop would come in; only the default, off
  // since Return was pressed, ends in loop mode off. The mode is read straight after the call, so
  // this load is expected to be complete when it returns.
  Handler().WavImportPrefs().mImportLoops = true;
  mSample->mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  ASSERT_TRUE(Handler().LoadFile(Folder(), TString(u"loop.wav"), TFileHandlerHook::kFileKindSample,
                                 TFileHandler::kDefaultOptions, false, false));
  EXPECT_EQ(mSample->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeOff));

  // Escape and the c key cancel: nothing loads, nothing is stored.
  Defaults().WavImportPrefs().mImportLoops = true;
  // Each round starts from a default of true and clicks the dialog's copy to false. A cancel that
  // stored its choice would thus show up in the last check of the round.
  for (const bool escape : {true, false}) {
    mSample->mName = TString(u"untouched");
    dialog = new TWavImportDialog(Folder(), TString(u"loop.wav"));
    Click(*dialog, *SwitchPair(*dialog->Frame(), u"Import loop settings from files")->Switch());
    EXPECT_TRUE(escape ? Key(*dialog, kEscape) : Character(*dialog, u'c'));
    EXPECT_FALSE(dialog->HasNativeWindow());
    EXPECT_FALSE(Handler().IsLoadingSample());
    EXPECT_EQ(mSample->mName.Value(), TString(u"untouched"));
    EXPECT_TRUE(Defaults().WavImportPrefs().mImportLoops.Value());
  }
}

// Follows two choices into the song: 64 lines less one click makes patterns of 63 lines, and the
// second instrument keeps channel 0 although the file plays on channel 9. A single Undo has to
// take back tracks and instruments alike, while the saved default of 63 is a preference and not
// part of that step.
TEST_F(ImportOptionDialogsTest, TheMidiDialogImportsTheFileWithItsChoicesAsOneUndoStep) {
  ASSERT_TRUE(WriteMidiFixture("two-channels", mFolder + "tune.mid"));
  // The reader the API start-up installs: the MIDI import with the handler's working options.
  TFileHandler::SetFormatReader(TFileHandler::kReaderMidiFile, [](const TDirectory& folder,
                                                                   const TString& fileName, int, bool) {
    return ImportMidiFile(folder, fileName, TFileHandler::Instance()->MidiImportPrefs());
  });
  mSong->PatternPool().SetNumberOfPatterns(1);
  mSong->PatternSequence().SetSongLength(1);
  TPtr<TMidiImportDialog> dialog = new TMidiImportDialog(Folder(), TString(u"tune.mid"));
  EXPECT_EQ(dialog->Title().Value(), TString(u"MIDI file Import Options"));
  // One line less per pattern, and instruments without the file's MIDI settings.
  auto* lines = dynamic_cast<TValueBox<int>*>(LabelPair(*dialog->Frame(), u"Lines per pattern")->Second());
  ASSERT_NE(lines, nullptr);
  Click(*dialog, *lines->ArrowPair()->DecrementArrow());
  Click(*dialog, *SwitchPair(*dialog->Frame(), u"Create instruments")->Switch());
  {
    // The braces end the scope before the song is checked, so the import and its undo entry are
    // read after the frame has closed.
    const TManeuverScope frame(mSong.Get());
    Click(*dialog, *dialog->LoadButton());
  }
  EXPECT_FALSE(dialog->HasNativeWindow()) << "Load closes the dialog";
  ASSERT_EQ(mSong->GetSequencerTrackCount(), 2) << "channels 0 and 9";
  EXPECT_EQ(mSong->PatternPool().NumberOfLinesInPattern(1), 63);
  ASSERT_EQ(mSong->Instruments().Count(), 2);
  EXPECT_EQ(mSong->Instruments().At(1)->MidiGenerator().mChannel.Value(), 0) << "channel 9 not taken over";
  EXPECT_EQ(Defaults().MidiImportPrefs().mLinesPerPattern.Value(), 63) << "\"Use as default\" was on";
  EXPECT_EQ(mSong->UndoChain().UndoName(), TString(u"Import MIDI file"));
  mSong->Undo();
  EXPECT_EQ(mSong->GetSequencerTrackCount(), 0);
  EXPECT_EQ(mSong->Instruments().Count(), 1);
}

TEST_F(ImportOptionDialogsTest, TheDialogsLayTheirOptionsOutAboveTheButtonRow) {
  TPtr<TMidiImportDialog> midi = new TMidiImportDialog(Folder(), TString(u"song.mid"));
  FitFrame(*midi);
  TDialogBackgroundView& background = *midi->Frame()->Background();
  // The rectangles are read after FitFrame and in the same absolute coordinates, so the
  // background's bottom edge less the button's gives the margin directly.
  const TRectT<int> load = midi->LoadButton()->AbsoluteRect();
  const TRectT<int> area = background.AbsoluteRect();
  EXPECT_EQ(load.mWidth, 80);
  EXPECT_EQ(load.mHeight, 22);
  EXPECT_EQ(area.mY + area.mHeight - (load.mY + load.mHeight), 8) << "the row's bottom margin";
  const TPointT<int> size = midi->Frame()->Size();
  const TPtr<TSurface> surface = Canvas(size.mX, size.mY);
  midi->Frame()->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/MidiImportDialog",
                                  "the compact MIDI options, \"Use as default\", Load and Cancel (DejaVu)");
  midi->Cancel();
}

// A right click on an arrow steps by ten and a left click by one, and a step past the end stops at
// the limit. So 1020 + 10 gives 1024, 5 - 10 gives 0, 1 - 1 stays 1 and 510 + 10 gives 512.
TEST_F(ImportOptionDialogsTest, ValueBoxesRefuseValuesOutsideTheirRanges) {
  TPtr<TRawImportDialog> raw = new TRawImportDialog(Folder(), TString(u"data.raw"));
  auto* skip = dynamic_cast<TValueBox<int>*>(LabelPair(*raw->Frame(), u"Skip header bytes")->Second());
  ASSERT_NE(skip, nullptr);
  raw->Options().mSkipHeaderBytes = 1020;
  Click(*raw, *skip->ArrowPair()->IncrementArrow(), true);
  EXPECT_EQ(raw->Options().mSkipHeaderBytes.Value(), 1024) << "1030 is refused";
  raw->Options().mSkipHeaderBytes = 5;
  Click(*raw, *skip->ArrowPair()->DecrementArrow(), true);
  EXPECT_EQ(raw->Options().mSkipHeaderBytes.Value(), 0);
  EXPECT_EQ(raw->Title().Value(), TString(u"Raw Audio file Import Options"));
  raw->Cancel();

  TPtr<TMidiImportDialog> midi = new TMidiImportDialog(Folder(), TString(u"song.mid"));
  auto* lines = dynamic_cast<TValueBox<int>*>(LabelPair(*midi->Frame(), u"Lines per pattern")->Second());
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(midi->Options().mLinesPerPattern.Value(), 64);
  midi->Options().mLinesPerPattern = 1;
  Click(*midi, *lines->ArrowPair()->DecrementArrow());
  EXPECT_EQ(midi->Options().mLinesPerPattern.Value(), 1) << "0 is refused";
  midi->Options().mLinesPerPattern = 510;
  Click(*midi, *lines->ArrowPair()->IncrementArrow(), true);
  EXPECT_EQ(midi->Options().mLinesPerPattern.Value(), 512);
  midi->Cancel();
}

TEST_F(ImportOptionDialogsTest, TheMidiDevicePopupFollowsTheDeviceListAndKeepsAVanishedName) {
  const TPtr<TFakeMidiOutPort> synth = new TFakeMidiOutPort(u"Synth", false);
  const TPtr<TFakeMidiOutPort> drums = new TFakeMidiOutPort(u"Drums", false);
  TMidiIO& midi = *TMidiIO::Instance();
  midi.SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(synth.Get()), TPtr<TMidiOutDevice>(drums.Get())});
  PumpUntilIdle();
  ASSERT_EQ(midi.NumOutputDevices(), 2);
  // The popup gets a pointer to this name and writes its choice through it, so the options are
  // declared first and outlive the popup.
  TMidiImportPrefs options;
  options.mMidiDeviceName = TString(u"Drums");
  TPtr<TMidiDevicePopup> popup =
      new TMidiDevicePopup(&options.mMidiDeviceName, RegisteredEditorDoors().mMidiOutputs);
  EXPECT_EQ(popup->Entries(), (std::vector<TString>{TString(u"None"), TString(u"Synth"), TString(u"Drums")}));
  EXPECT_EQ(popup->SelectedEntry().Value(), 2);

  popup->Choose(1, 0);
  EXPECT_EQ(options.mMidiDeviceName.Value(), TString(u"Synth"));
  options.mMidiDeviceName = TString(u"Drums");
  // The name was changed behind the popup's back: the selected entry follows the name and is not a
  // stored index. "None" takes entry 0, so device n is entry n + 1 and "Drums", the second device,
  // is 2.
  EXPECT_EQ(popup->SelectedEntry().Value(), 2);

  // The chosen device goes away: the entries are rebuilt, "None" shows, the name stays.
  midi.SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(synth.Get())});
  PumpUntilIdle();
  EXPECT_EQ(popup->Entries(), (std::vector<TString>{TString(u"None"), TString(u"Synth")}));
  EXPECT_EQ(popup->SelectedEntry().Value(), 0);
  EXPECT_EQ(options.mMidiDeviceName.Value(), TString(u"Drums"));
  // It comes back and is shown again.
  midi.SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(drums.Get()), TPtr<TMidiOutDevice>(synth.Get())});
  PumpUntilIdle();
  // The devices return in the other order, so "Drums" is entry 1 now where it was 2 before; it is
  // found again by its name.
  EXPECT_EQ(popup->SelectedEntry().Value(), 1);

  // Choosing "None" stores the empty name, also while "None" already showed a vanished one.
  popup->Choose(0, 0);
  EXPECT_EQ(options.mMidiDeviceName.Value(), TString());
  options.mMidiDeviceName = TString(u"Gone");
  EXPECT_EQ(popup->SelectedEntry().Value(), 0);
  // Entry 0 is already the selected one here, yet choosing it has to write the name. A popup that
  // skipped a choice equal to the shown entry would keep "Gone".
  popup->Choose(0, 0);
  EXPECT_EQ(options.mMidiDeviceName.Value(), TString());
  popup = nullptr;
}

TEST_F(ImportOptionDialogsTest, TheOpenerOpensTheDialogOfTheKindAndWithoutItLoadsTakeTheDefaults) {
  WriteLoopedWave("loop.wav");
  // Set against the file's forward loop, so that loop mode off after the load shows that the
  // default was used.
  Defaults().WavImportPrefs().mImportLoops = false;
  // Without an opener (and without a window to open one over) the defaults apply at once.
  InstallImportOptionDialogs();
  ASSERT_TRUE(Handler().LoadFile(Folder(), TString(u"loop.wav"), TFileHandlerHook::kFileKindSample,
                                 TFileHandler::kAskForOptions, false, false));
  EXPECT_EQ(mSample->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeOff));
  EXPECT_EQ(TopmostDialog(), nullptr);
  RemoveImportOptionDialogs();
}

TEST_F(ImportOptionDialogsTest, PanelContainersKeepTheirMarginsAndWidths) {
  TPtr<TUniformedColumnRack> section = NewSectionRack();
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(400, 200);
  frame->InsertChild(section.Get(), 0);
  section->AddEmptyView({50, 20});
  section->AddEmptyView({80, 10});
  EXPECT_EQ(section->ChildAt(section->ChildCount() - 2)->Position(), TPointT<int>(4, 4));
  EXPECT_EQ(section->ChildAt(section->ChildCount() - 1)->Position(), TPointT<int>(4, 24)) << "no gap";
  // Four pixels of margin on each side: the width is the widest child, 4 + 80 + 4 = 88, and the
  // height is the sum of the children, 4 + 20 + 10 + 4 = 38. The second child starts at 4 + 20 =
  // 24.
  EXPECT_EQ(section->Size(), TPointT<int>(88, 38));
  EXPECT_EQ(section->BackgroundStyle(), 6);

  // One text far shorter than the line and one far longer: the width must stay 330 for both, so a
  // long description has to wrap and not widen its section.
  for (const std::u16string& text : {std::u16string(3, u'a'), std::u16string(300, u'a')}) {
    TPtr<TTextView> description = NewDescriptionTextView(TString(text.c_str()));
    EXPECT_EQ(description->Width(), 330) << text.size();
    EXPECT_GT(description->Height(), 0);
  }
  // The titled option views are sections headed by their title.
  TWavImportPrefs wav;
  TPtr<TUniformedColumnRack> titled = CreateWavImportOptionsView(false, wav);
  // The search runs depth first, so the text found is the first in the rack, where the title has
  // to be.
  auto* title = dynamic_cast<TTextView*>(
      FindView(*titled, [](TView& view) { return dynamic_cast<TTextView*>(&view); }));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Text(), TString(u"WAV Import"));
  EXPECT_EQ(titled->BackgroundStyle(), 6);
  EXPECT_EQ(SwitchPair(*titled, u"Autoset \"Beatsync\" length")->Tooltip(),
            TString(u"Automatically deduces a good setting for the sample's Sync property."));
  // The first argument selects the compact form, which has no section background: style 0 where
  // the titled form has 6.
  EXPECT_EQ(CreateWavImportOptionsView(true, wav)->BackgroundStyle(), 0);

  TPtr<TUniformedColumnRack> plain = NewPlainColumnRack();
  plain->AddEmptyView({10, 10});
  plain->AddEmptyView({10, 10});
  // The plain rack has no margin but a gap: the second view starts at 10 + 4 = 14, with x at 0.
  EXPECT_EQ(plain->ChildAt(plain->ChildCount() - 1)->Position(), TPointT<int>(0, 14));
}

}  // namespace
