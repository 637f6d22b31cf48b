// The "Convolver" view: loading through the view's one road (missing files refused with the
// view's text, broken files by the device), stepping through the folder in natural order,
// reload, drops, the name's tool tip, the loading LED on a driven pending counter, the mode
// field, undo of loads, the registration and the look.

#include "views/devices/delay_reverb/ConvolverDeviceView.h"

#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentByteBag.h"
#include "document/UndoChain.h"
#include "gui/core/DragContent.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "tests/support/CommandOutput.h"
#include "tests/views/OwnFileDialogTestSupport.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/devices/FilterDeviceHeaderView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Drives the Convolver view with real files that sox writes into a temporary impulse folder, and
// compares the device's data, the view's widgets and the undo history after each action. The
// fixture plugs a scripted file dialog and a status recorder into global hooks, so a test can
// choose the dialog's answer beforehand and read the reported messages afterwards. Loads and drops
// go through helpers that act like a user, while the view opens the undo step itself. Many tests
// clear the undo history just before the action, so that whatever can be undone afterwards comes
// from that action alone.
class TConvolverTestDialogs : public TSystemDialogs {
public:
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mRequests.push_back(request);
    // An empty answer plays the cancelled dialog: the request is still recorded, but paths and
    // filterIndex stay untouched. A test that sets no answer therefore gets a cancel.
    if (mAnswer.empty()) {
      return false;
    }
    paths = {TString(mAnswer.c_str(), TString::kEncodingUtf8)};
    filterIndex = 1;
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return -1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}

  std::string mAnswer;
  std::vector<TFileDialogRequest> mRequests;
};

// Owns the impulse folder, the recorded messages and the scripted dialogs for one test. The global
// hooks point into this object, so they must not outlive it.
class ConvolverDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    // Writes diagonal stripes: pixel (2, 3) gets 255 because 2 + 3 divides by 5, pixel (1, 1) gets
    // 0. The picture has to be on disk before a test body shows its view.
    WriteGreyBmp("Skin/Icons/Browser_Rescan.bmp", 12, 12, [](int x, int y) { return (x + y) % 5 == 0 ? 255 : 0; });
    // The handler is a plain function pointer, so the fixture travels along as the context and
    // RecordStatus casts it back.
    SetStatusHandler(&RecordStatus, this);
    SetSystemDialogs(&mDialogs);
    // The closing slash is part of the value: file paths are made by plain concatenation, and the
    // dialog test compares the initial folder with this exact text.
    mFolder = mResources + "Impulses/";
    std::filesystem::create_directories(mFolder);
    mFrame->SetSize(700, 200);
  }
  void TearDown() override {
    // Both hooks are released before the base class tears down, since they refer to members of
    // this fixture that are about to be destroyed.
    SetSystemDialogs(nullptr);
    SetStatusHandler(nullptr, nullptr);
    EffectDeviceViewTest::TearDown();
  }
  // Stores severity and text as one string, such as "2 The file ...", so one comparison checks
  // both. ConvolverMissingMessage builds its expectation in the same form.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<ConvolverDeviceViewTest*>(context)->mStatus.push_back(std::to_string(severity) + " " + Text(text));
  }

  // A sine of the given shape, written by sox; the path.
  std::string SoxFile(const std::string& relativePath, int rate = 44100, int channels = 2, int frames = 300) {
    const std::string path = mFolder + relativePath;
    // Lets a test name a file in a subfolder, such as "one/single.wav", without making the folder
    // first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The input is the null file (-n), so the sound comes from synth alone. The "s" after the
    // number makes the length a count of samples: 300 gives a file of exactly 300 frames, which
    // tests compare with the loaded buffer.
    const std::string command = "sox -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                " -n -b 16 '" + path + "' synth " + std::to_string(frames) +
                                "s sine 440 > /dev/null 2>&1";
    // A failing sox is reported with its command line, but the test runs on, so later failures in
    // the same test may just follow from this one.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  static TString Path(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }
  // Copies the bytes out of the device, so that a snapshot taken before a load can still be
  // compared after the device's own data was replaced.
  static std::vector<uint8_t> LeftBytes(const TConvolverDevice& device) {
    return {device.ImpulseDataLeft().Data(), device.ImpulseDataLeft().Data() + device.ImpulseDataLeft().Size()};
  }
  // The view's road, as one user action (the view opens its own undo step).
  void UserLoad(TConvolverDeviceView& view, const std::string& path) {
    LetTimePass();
    view.LoadImpulseFile(Path(path));
    // The toolkit's update pass re-reads the enable conditions.
    mFrame->RefreshLinkedValues();
  }
  // The view's list as plain strings in the view's order; the comparisons in the tests depend on
  // that order, not just on the content.
  static std::vector<std::string> Names(const TConvolverDeviceView& view) {
    std::vector<std::string> names;
    for (const TString& name : view.FolderFileNames()) {
      names.push_back(Text(name));
    }
    return names;
  }
  // An empty list is allowed and gives a file drag without files, which the view has to refuse.
  // The drag source is a fixture member because the content is handed just its raw pointer.
  TPtr<TDragContent> FileDrag(const std::vector<std::string>& paths) {
    std::vector<TString> own;
    for (const std::string& path : paths) {
      own.push_back(Path(path));
    }
    return TPtr<TDragContent>(new TFileDragContent(mDragSource.Get(), {}, own));
  }
  // The drop as the mouse routing makes it: the target under the point, then the drop.
  bool UserDrop(TConvolverDeviceView& view, const std::vector<std::string>& paths) {
    const TPtr<TDragContent> content = FileDrag(paths);
    const TPointT<int> at = CentreOf(view);
    TView* target = FindDropTarget(mFrame.Get(), at.mX, at.mY, content.Get(), kDragCopy);
    // A refused drag ends here: the view is not the target, OnDrop is not called and the caller
    // sees false. This covers the routing as well as the view's own AcceptsDrop.
    if (target != &view) {
      return false;
    }
    LetTimePass();
    // As the mouse routing drops: outside any gesture.
    view.OnDrop(at.mX, at.mY, content.Get(), kDragCopy);
    return true;
  }
  // Reads the LED's colour from a real drawing instead of from its Colour(), so a state that
  // changed without reaching the screen is noticed. The frame is drawn into a canvas of the view's
  // size, so the LED's centre has to lie within that area.
  TColor LedPixel(TConvolverDeviceView& view) {
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    const TPointT<int> centre = CentreOf(*view.Led());
    return PixelAt(*canvas, centre.mX, centre.mY);
  }

  std::string mFolder;
  std::vector<std::string> mStatus;
  TConvolverTestDialogs mDialogs;
  TPtr<TView> mDragSource = new TView();
};

const std::string kConvolverMissingText = "The file '%s' does no longer exist or can not be accessed. Loading failed.";

// Puts the path in place of the two characters "%s" and adds the severity in front, as
// RecordStatus does. For "/a/x.wav" the result starts with "2 The file '/a/x.wav' does no longer
// exist".
std::string ConvolverMissingMessage(const std::string& path) {
  std::string text = kConvolverMissingText;
  text.replace(text.find("%s"), 2, path);
  return "2 " + text;
}

// ---- stepping

TEST_F(ConvolverDeviceViewTest, TheFolderIsListedInNaturalOrderAndTheStepsWrap) {
  for (const char* name : {"ir2.wav", "IR10.wav", "ir1.wav"}) {
    SoxFile(name);
  }
  std::ofstream(mFolder + "notes.txt") << "not listed";
  // A folder with an audio file's ending: the list has to look at the kind of entry, not just at
  // its name.
  std::filesystem::create_directories(mFolder + "folder.wav");
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  // The list is filled by a load, not by showing the view, so before the first load there is
  // nothing to step through.
  EXPECT_TRUE(view.FolderFileNames().empty());
  EXPECT_FALSE(view.StepButtons()->IsEnabled());

  UserLoad(view, mFolder + "ir1.wav");
  ASSERT_EQ(Text(device.mSampleName.Value()), "ir1.wav");
  EXPECT_EQ(Names(view), (std::vector<std::string>{"ir1.wav", "ir2.wav", "IR10.wav"}));
  EXPECT_TRUE(view.StepButtons()->IsEnabled());

  struct TStep {
    bool mNext;
    const char* mExpected;
  };
  // Three steps forward from ir1.wav pass the end and return to the start; the first step back
  // then wraps the other way, from ir1.wav to IR10.wav. Each step relies on the file the previous
  // one loaded.
  const TStep steps[] = {{true, "ir2.wav"},  {true, "IR10.wav"}, {true, "ir1.wav"},
                         {false, "IR10.wav"}, {false, "ir2.wav"}, {false, "ir1.wav"}};
  for (const TStep& step : steps) {
    TRecolorableBitmapView* arrow =
        step.mNext ? view.StepButtons()->IncrementArrow() : view.StepButtons()->DecrementArrow();
    UserClick(*arrow);
    EXPECT_EQ(Text(device.mSampleName.Value()), step.mExpected) << (step.mNext ? "next" : "previous");
  }
  EXPECT_TRUE(mStatus.empty());
}

// Covers two reasons for a step to do nothing: a list with a single name, and a loaded file whose
// name the list does not contain.
TEST_F(ConvolverDeviceViewTest, StepsDoNothingWithOneFileOrANameNotInTheList) {
  SoxFile("one/single.wav");
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  UserLoad(view, mFolder + "one/single.wav");
  EXPECT_EQ(Names(view), (std::vector<std::string>{"single.wav"}));
  EXPECT_FALSE(view.CanStepFiles());
  EXPECT_FALSE(view.StepButtons()->IsEnabled());
  // The load above left a step in the history. With that cleared, an undoable step after the
  // direct calls would mean that they loaded the same file again.
  mSong->ClearUndoHistory();
  // Called directly because the buttons are disabled here; the methods have to hold back by
  // themselves.
  view.LoadNextFile();
  view.LoadPreviousFile();
  EXPECT_FALSE(mSong->CanUndo());

  for (const char* name : {"ir1.wav", "ir2.wav"}) {
    SoxFile(name);
  }
  // This file lies in another folder than single.wav, so the load replaces the list with the names
  // of the new folder.
  UserLoad(view, mFolder + "ir1.wav");
  ASSERT_EQ(Names(view), (std::vector<std::string>{"ir1.wav", "ir2.wav"}));
  // Made after the list, in the same folder: the list does not change with the load.
  struct TCase {
    const char* mWhat;
    std::string mLoaded;
  };
  // The list now still holds ir2.wav, which is gone, and lacks renamed.wav, which exists.
  std::filesystem::rename(mFolder + "ir2.wav", mFolder + "renamed.wav");
  // Differs from the listed ir1.wav in case alone. It must not be taken for that entry, although
  // the sorting ignores case.
  SoxFile("IR1.wav");
  for (const TCase& test : {TCase{"renamed", "renamed.wav"}, TCase{"case only", "IR1.wav"}}) {
    SCOPED_TRACE(test.mWhat);
    UserLoad(view, mFolder + test.mLoaded);
    ASSERT_EQ(Text(device.mSampleName.Value()), test.mLoaded);
    EXPECT_EQ(Names(view), (std::vector<std::string>{"ir1.wav", "ir2.wav"}));
    // The buttons depend on the number of names, which is still two. They stay enabled, and the
    // step itself finds no starting place for the loaded name.
    EXPECT_TRUE(view.StepButtons()->IsEnabled());
    mSong->ClearUndoHistory();
    UserClick(*view.StepButtons()->IncrementArrow());
    UserClick(*view.StepButtons()->DecrementArrow());
    // One click each way could cancel out and leave the right name by chance, so the next check
    // also asks that no undo step was made.
    EXPECT_EQ(Text(device.mSampleName.Value()), test.mLoaded);
    EXPECT_FALSE(mSong->CanUndo());
  }
  EXPECT_TRUE(mStatus.empty());
}

// ---- loading, reloading and failures

TEST_F(ConvolverDeviceViewTest, MissingAndBrokenFilesKeepTheOldImpulse) {
  const std::string first = SoxFile("first.wav", 44100, 2, 400);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  EXPECT_FALSE(view.ReloadButton()->IsEnabled()) << "no impulse";
  UserLoad(view, first);
  EXPECT_TRUE(view.ReloadButton()->IsEnabled());
  const std::vector<uint8_t> before = LeftBytes(device);
  ASSERT_FALSE(before.empty());

  const std::string broken = mFolder + "broken.wav";
  std::ofstream(broken) << "not audio at all";
  const std::string missing = mFolder + "missing.wav";
  struct TCase {
    const char* mWhat;
    std::string mPath;
    std::string mMessageStart;
  };
  // A folder exists on disk but gets the same text as a missing file. The broken file passes the
  // view's check and fails in the device, so its text is another one; just its start is compared,
  // as the path follows.
  const TCase cases[] = {
      {"missing", missing, ConvolverMissingMessage(missing)},
      {"a folder", mFolder, ConvolverMissingMessage(mFolder)},
      {"not audio", broken, "2 The given file is either not a valid audio sample file or failed to load: '"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mWhat);
    mStatus.clear();
    mSong->ClearUndoHistory();
    UserLoad(view, test.mPath);
    ASSERT_EQ(mStatus.size(), 1u);
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
    EXPECT_EQ(mStatus[0].rfind(test.mMessageStart, 0), 0u) << mStatus[0];
    EXPECT_EQ(LeftBytes(device), before);
    EXPECT_EQ(Text(device.mSampleName.Value()), "first.wav");
    // The view opens an undo step for a load; a load that fails must not leave an empty one
    // behind.
    EXPECT_FALSE(mSong->CanUndo());
  }

  // Reload after the file was deleted: the button stays enabled until the next event.
  std::filesystem::remove(first);
  EXPECT_TRUE(view.ReloadButton()->IsEnabled());
  mStatus.clear();
  LetTimePass();
  UserClick(*view.ReloadButton());
  // Reload takes the same road as a first load, so the deleted file is refused with the view's own
  // text.
  EXPECT_EQ(mStatus, (std::vector<std::string>{ConvolverMissingMessage(first)}));
  EXPECT_EQ(LeftBytes(device), before);
  // The state is worked out anew from the disk here. The button goes off although the old impulse
  // is still in the device, because there is no file left to read it from.
  view.UpdateReloadButton();
  EXPECT_FALSE(view.ReloadButton()->IsEnabled());
}

TEST_F(ConvolverDeviceViewTest, TheLoadDialogStartsInTheImpulseFolderAndACancelDoesNothing) {
  const std::string first = SoxFile("first.wav");
  const std::string second = SoxFile("second.flac", 48000, 1, 200);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  UserLoad(view, first);

  // No answer is set yet, so the first click meets a cancelled dialog.
  mSong->ClearUndoHistory();
  UserClick(*view.LoadButton());
  ASSERT_EQ(mDialogs.mRequests.size(), 1u);
  EXPECT_EQ(Text(mDialogs.mRequests[0].mTitle), "Load an Impulse Response sample(s)...");
  // The folder comes from the impulse loaded before, including its closing slash.
  EXPECT_EQ(Text(mDialogs.mRequests[0].mInitialFolder.Path()), mFolder);
  EXPECT_NE(std::u16string(mDialogs.mRequests[0].mFilter).find(u"*.flac"), std::u16string::npos);
  EXPECT_EQ(Text(device.mSampleName.Value()), "first.wav");
  EXPECT_FALSE(mSong->CanUndo());
  EXPECT_TRUE(mStatus.empty());

  // The same dialogs object now confirms with this file, so the second click goes through to a
  // load.
  mDialogs.mAnswer = second;
  UserClick(*view.LoadButton());
  EXPECT_EQ(Text(device.mSampleName.Value()), "second.flac");
  // The rate differs from the 44100 of first.wav, which shows that the buffer was replaced and
  // keeps the rate of its own file.
  EXPECT_EQ(device.CurrentImpulseBuffer()->SampleRate(), 48000);
}

// Here the dialog is a window that stays open after the click, so the load happens later, when the
// answer arrives, and must still end up as a single undo step.
TEST_F(ConvolverDeviceViewTest, TheLoadButtonReturnsWithTheOwnDialogOpenAndLoadsTheChosenImpulseAsOneStep) {
  const std::string first = SoxFile("first.wav");
  const std::string second = SoxFile("second.flac", 48000, 1, 200);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  UserLoad(view, first);
  mSong->ClearUndoHistory();

  // Has to exist before the click, and lives to the end of the test. The dialog is then found
  // through OpenOwnFileDialog instead of being answered by mDialogs within the click.
  const TOwnFileDialogWindows windows;
  UserClick(*view.LoadButton());
  TPtr<TOpenFileDialog> dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Text(device.mSampleName.Value()), "first.wav") << "the click returned before the user chose";
  AnswerOwnFileDialog(*dialog, second);
  EXPECT_EQ(Text(device.mSampleName.Value()), "second.flac");
  EXPECT_EQ(device.CurrentImpulseBuffer()->SampleRate(), 48000);
  ASSERT_TRUE(mSong->CanUndo());
  // One undo has to lead straight back to first.wav. If the history held more, opening or
  // answering the dialog would have added a step of its own.
  mSong->Undo();
  EXPECT_EQ(Text(device.mSampleName.Value()), "first.wav");
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

// ---- drops and undo

TEST_F(ConvolverDeviceViewTest, OneReadableAudioFileDropsAndLoadsAsOneUndoStep) {
  const std::string first = SoxFile("first.wav", 44100, 2, 300);
  const std::string flac = SoxFile("dropped.flac", 48000, 1, 500);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  UserLoad(view, first);
  const std::vector<uint8_t> before = LeftBytes(device);

  // The archives are plain text files with an archive's ending. A path that continues below one
  // ends like an audio file but names no file on disk. The capitals in XKVI bring in the other
  // spelling of an ending.
  std::ofstream(mFolder + "Song.xkvs") << "an archive";
  std::ofstream(mFolder + "Piano.XKVI") << "an archive";
  std::ofstream(mFolder + "notes.txt") << "text";
  struct TCase {
    const char* mWhat;
    std::vector<std::string> mPaths;
  };
  const TCase refused[] = {
      {"two files", {flac, first}},
      {"no audio", {mFolder + "notes.txt"}},
      {"inside a song", {mFolder + "Song.xkvs/SampleData/dropped.flac"}},
      {"inside an instrument", {mFolder + "Piano.XKVI/SampleData/dropped.flac"}},
      {"none", {}},
  };
  for (const TCase& test : refused) {
    SCOPED_TRACE(test.mWhat);
    const TPtr<TDragContent> content = FileDrag(test.mPaths);
    // Asks the view directly, then UserDrop repeats the question through the target search, so
    // both roads have to refuse.
    EXPECT_FALSE(view.AcceptsDrop(0, 0, content.Get(), kDragCopy));
    EXPECT_FALSE(UserDrop(view, test.mPaths));
  }
  const TPtr<TView> other = new TView();
  // A drag of another kind, with an identifier and no files, must be refused as well.
  const TPtr<TDragContent> deviceDrag(new TDragContent(other.Get(), TString(u"ExistingFilterDevice"), {}));
  EXPECT_FALSE(view.AcceptsDrop(0, 0, deviceDrag.Get(), kDragCopy));

  mSong->ClearUndoHistory();
  ASSERT_TRUE(UserDrop(view, {flac}));
  EXPECT_EQ(Text(device.mSampleName.Value()), "dropped.flac");
  // The lengths differ on purpose, 500 frames against 300, so the count tells which of the two
  // files is in the buffer, here and after the undo.
  EXPECT_EQ(device.CurrentImpulseBuffer()->FrameCount(), 500);
  EXPECT_NE(LeftBytes(device), before);
  EXPECT_EQ(Text(mSong->UndoChain().UndoName()), "Change Impulse Data");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  // Undo has to bring back the bytes, the name and the decoded buffer together; the buffer follows
  // the restored data without a new load.
  EXPECT_EQ(LeftBytes(device), before);
  EXPECT_EQ(Text(device.mSampleName.Value()), "first.wav");
  EXPECT_EQ(device.CurrentImpulseBuffer()->FrameCount(), 300);

  // Accepted while it was there, deleted before the drop: the view's text, the old impulse.
  const std::string gone = SoxFile("gone.wav");
  // One content object serves both calls, so the file disappears between the acceptance and the
  // drop, as it can during a real drag.
  const TPtr<TDragContent> content = FileDrag({gone});
  EXPECT_TRUE(view.AcceptsDrop(0, 0, content.Get(), kDragCopy));
  std::filesystem::remove(gone);
  mStatus.clear();
  view.OnDrop(0, 0, content.Get(), kDragCopy);
  EXPECT_EQ(mStatus, (std::vector<std::string>{ConvolverMissingMessage(gone)}));
  EXPECT_EQ(LeftBytes(device), before);
}

// ---- the name's tool tip

TEST_F(ConvolverDeviceViewTest, TheToolTipTellsChannelsRateAndFramesAsSoxiDoes) {
  // One channel, 22050 Hz and 777 frames differ from one another and from the helper's defaults,
  // so swapped or stale values show up.
  const std::string mono = SoxFile("mono.wav", 22050, 1, 777);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  // The device's placeholder name alone.
  EXPECT_EQ(Text(view.NameView()->ResolveTooltipText()), Text(device.mSampleName.Value()));
  UserLoad(view, mono);
  EXPECT_EQ(Text(view.NameView()->CurrentText()), "mono.wav");
  // soxi reads the same file on its own: -c gives the channels, -r the rate and -s the number of
  // samples per channel.
  const std::string expected = "mono.wav\nChannels: " + CommandOutput("soxi -c '" + mono + "'") +
                               "\nSampleRate: " + CommandOutput("soxi -r '" + mono + "'") +
                               "\nFrames: " + CommandOutput("soxi -s '" + mono + "'");
  EXPECT_EQ(Text(view.NameView()->ResolveTooltipText()), expected);
  // Fixes the text itself too, so that empty or changed soxi output cannot pass as an expectation.
  EXPECT_EQ(expected, "mono.wav\nChannels: 1\nSampleRate: 22050\nFrames: 777");

  // Without an impulse: the name alone.
  {
    // The change to the document is made inside a maneuver, and the braces close it before the
    // buffer is updated.
    const TManeuverScope step(mSong.Get());
    device.ClearImpulseData();
  }
  device.UpdateImpulseBuffer();
  EXPECT_EQ(Text(view.NameView()->ResolveTooltipText()), Text(device.mSampleName.Value()));
  EXPECT_FALSE(view.ReloadButton()->IsEnabled());
}

// ---- the LED

TEST_F(ConvolverDeviceViewTest, TheLedFollowsThePendingCounterAndCatchesUpWhenShownAgain) {
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  const TColor green(30, 90, 0);
  const TColor red(180, 80, 40);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(LedPixel(view), green);

  // Nothing happens on the store itself; the LED reads the counter on the next update pass.
  device.PendingUpdates().store(2);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(view.Led()->Colour(), red);
  EXPECT_EQ(LedPixel(view), red);

  // Hidden (the device minimised, another tab): no updates.
  view.RightColumn()->SetVisible(false);
  device.PendingUpdates().store(0);
  mFrame->RefreshLinkedValues();
  // Even a direct update must leave the colour alone while the column is hidden, so the LED is
  // still red although the counter is back at zero.
  view.Led()->OnUpdate();
  EXPECT_EQ(view.Led()->Colour(), red);
  view.RightColumn()->SetVisible(true);
  // The first update after the column is shown reads the current counter, so the stale red
  // disappears without the counter changing again.
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(view.Led()->Colour(), green);
  EXPECT_EQ(LedPixel(view), green);
}

// ---- the mode field and the parameters

TEST_F(ConvolverDeviceViewTest, TheModeFieldAndTheParameterControlsEditAsUndoSteps) {
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  TSwitchButtonField<bool>& mode = *view.ModeField();
  EXPECT_EQ(ButtonTexts(mode), (std::vector<std::string>{"Mono", "Stereo"}));
  EXPECT_EQ(mode.Size(), TPointT<int>(86, 18));
  EXPECT_EQ(LitButton(mode), device.mStereo.Value() ? 1 : 0);

  // Both targets are tried, so whichever mode the device starts in, at least one click changes the
  // value. Starting from stereo, the first round switches to mono and the second back.
  for (const bool target : {false, true}) {
    mSong->ClearUndoHistory();
    const bool before = device.mStereo.Value();
    UserClick(*mode.ButtonAt(target ? 1 : 0));
    EXPECT_EQ(device.mStereo.Value(), target);
    EXPECT_EQ(LitButton(mode), target ? 1 : 0);
    // A click on the button that is already lit need not make a step, so undo is tested for real
    // changes alone.
    if (before != target) {
      ASSERT_TRUE(mSong->CanUndo());
      mSong->Undo();
      EXPECT_EQ(device.mStereo.Value(), before);
      EXPECT_EQ(LitButton(mode), before ? 1 : 0) << "undo moves the selection";
      // Restores the clicked value, so the next round starts from this round's target.
      mSong->Redo();
    }
  }

  ExpectEverySliderEditsOneUndoStep(*view.LeftColumn(), 4);
  std::vector<std::string> names;
  for (TFilterDeviceSlider* slider : SlidersIn(*view.LeftColumn())) {
    names.push_back(Text(slider->Parameter()->DisplayName().Value()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Predelay", "Color", "Dry Mix", "Wet Mix"}));
  ExpectEveryMiniSliderEditsOneUndoStep(*view.RightColumn(), 4);
}

TEST_F(ConvolverDeviceViewTest, TheColumnsSitBesideEachOtherAndTheKindMakesTheView) {
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(NewEffect<TConvolverDevice>());
  const int left = view.LeftColumn()->Width();
  // The two columns do not fill the content: 6 pixels remain beside them.
  EXPECT_EQ(view.ContentWidth(), left + view.RightColumn()->Width() + 6);
  EXPECT_EQ(view.LeftColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.RightColumn()->Position(), TPointT<int>(left, 24));
  EXPECT_EQ(view.LoadButton()->Size(), TPointT<int>(35, 18));
  EXPECT_EQ(view.ReloadButton()->Size(), TPointT<int>(27, 18));
  EXPECT_TRUE(view.ReloadButton()->Text().IsEmpty());
  EXPECT_EQ(view.NameView()->Size(), TPointT<int>(180, 18));
  EXPECT_EQ(view.Led()->Size(), TPointT<int>(12, 12));
  // Neighbours of the top row overlap by one pixel.
  EXPECT_EQ(view.ReloadButton()->Position().mX, view.LoadButton()->Position().mX + 35 - 1);
  EXPECT_EQ(Text(view.LoadButton()->ResolveTooltipText()), "Load impulse response sample.");

  ExpectKindMakesView<TConvolverDeviceView, TConvolverDevice>(u"TConvolverDevice");
}

TEST_F(ConvolverDeviceViewTest, TheViewWithAnImpulseMatchesItsGoldenImage) {
  const std::string path = SoxFile("Hall.wav", 44100, 2, 300);
  TConvolverDevice& device = NewEffect<TConvolverDevice>();
  TConvolverDeviceView& view = ShowView<TConvolverDeviceView>(device);
  UserLoad(view, path);
  // Brings the enabled states and the LED up to date before the picture is taken; the image would
  // otherwise depend on earlier updates.
  mFrame->RefreshLinkedValues();
  ExpectViewMatchesGoldenImage(view, "ConvolverDeviceView");
}

}  // namespace
