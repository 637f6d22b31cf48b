// The sample navigator's load and save dialogs with the system dialogs stubbed: what they ask,
// what a save writes (checked with the flac and sox tools), a load as one undo step, and the
// failures reported by the file handler and the sample writer.

#include "views/common/SampleFileDialogs.h"

#include "base/desktop/FileDialogs.h"
#include "base/folders/KnownFolders.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/instrument/Sample.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/views/FileHandlerReadsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Answers every file dialog with the path the test set (empty: cancelled) and keeps the
// requests.
class TStubbedFileDialogs : public TSystemDialogs {
public:
  // The stub is in force from construction to destruction. As a member of the fixture it is
  // replaced for each test, and it deregisters itself before the base fixture's destructor runs.
  TStubbedFileDialogs() { SetSystemDialogs(this); }
  ~TStubbedFileDialogs() override { SetSystemDialogs(nullptr); }

  // The request is stored before the answer is looked at, so a cancelled dialog can be examined
  // too. On cancel `paths` is left as the caller passed it; otherwise it is replaced by a list of
  // exactly one path.
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mRequests.push_back(request);
    filterIndex = 0;
    if (mAnswer.empty()) {
      return false;
    }
    paths = TStringDeque{TString(mAnswer.c_str(), TString::kEncodingUtf8)};
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}

  // Stays set from one dialog to the next, so a test that wants a cancel after an answer has to
  // clear it.
  std::string mAnswer;
  std::vector<TFileDialogRequest> mRequests;
};

std::string Utf8Of(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

std::vector<std::string> Utf8List(const TStringDeque& texts) {
  std::vector<std::string> list;
  for (const TString& text : texts) {
    list.push_back(Utf8Of(text));
  }
  return list;
}

class SampleFileDialogsTest : public FileHandlerReadsTest {
protected:
  // Looks the sample up again at each call, so it follows the song's current selection after a
  // load or an undo. The song must have a selected sample, since the result is dereferenced
  // unchecked.
  TSample& Selected() const { return *mSong->GetSelectedSample(); }
  // Returns void because ASSERT_EQ needs it. A failing command marks the test as failed but leaves
  // only this function, so the calling test goes on.
  void Tool(const std::string& line) const {
    ASSERT_EQ(std::system(("cd '" + mFolder + "' && " + line + " >/dev/null 2>&1").c_str()), 0) << line;
  }
  // The first line a tool prints on its standard output.
  std::string ToolOutput(const std::string& line) const {
    // Stays empty when the pipe cannot be opened or the tool prints nothing, which then shows up
    // as a mismatch in the caller's comparison.
    std::string output;
    if (FILE* pipe = ::popen(("cd '" + mFolder + "' && " + line + " 2>/dev/null").c_str(), "r")) {
      char buffer[256];
      if (std::fgets(buffer, sizeof buffer, pipe)) {
        output = buffer;
      }
      ::pclose(pipe);
    }
    // Strips the line end, so "48000\n" compares equal to "48000".
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
      output.pop_back();
    }
    return output;
  }
  // A sample of the selected instrument read from a file the sox tool made.
  void LoadSelected(const std::string& soxArguments) {
    // The arguments stand before the output name, so sox takes them as the format of the file it
    // writes. The name is fixed: repeated calls overwrite one file, which is why four cases leave
    // a single folder entry.
    Tool("sox -n " + soxArguments + " Source.wav synth 0.01 sine 440");
    // Loads directly on the sample and not through the file handler, so there is nothing to wait
    // for. Clearing the history and the messages afterwards lets a test count undo steps and
    // compare messages from zero.
    Selected().LoadFromFile(TString(PathOf("Source.wav").c_str()), false);
    mSong->ClearUndoHistory();
    TakeStatusMessages();
  }
  void LetTheLoadFinish() {
    // The load completes through work run on the GUI role, so the test has to pump that role
    // itself. The extra pump after the loop runs what was queued by the time the flag dropped.
    while (Handler().IsLoadingSample()) {
      PumpRole(kThreadRoleGui);
    }
    PumpRole(kThreadRoleGui);
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
      // The log is written when it first has something to say.
      if (entry.path().filename() == "Log.txt") {
        continue;
      }
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets two listings be compared as vectors.
    std::sort(names.begin(), names.end());
    return names;
  }

  TStubbedFileDialogs mDialogs;
};

TEST_F(SampleFileDialogsTest, TheSaveDialogProposesAFileNameAndThePatternsTheDepthAllows) {
  struct TCase {
    const char16_t* mName;
    const char* mSox;
    const char* mProposed;
    std::vector<std::string> mPatterns;
  };
  // Each forbidden character becomes its own underscore, so the five in "Hat?*<>|" give
  // "Hat_____". An empty name becomes "Untitled", and 32-bit samples lose the flac pattern.
  const TCase cases[] = {
      {u"Kick:1", "-r 44100 -b 16 -c 1", "Kick_1", {"*.wav", "*.flac"}},
      {u"", "-r 48000 -b 24 -c 2", "Untitled", {"*.wav", "*.flac"}},
      {u"Hat?*<>|", "-r 44100 -b 32 -e signed-integer -c 1", "Hat_____", {"*.wav"}},
      {u"a/b\\c", "-r 44100 -b 8 -c 1", "a_b_c", {"*.wav", "*.flac"}},
  };
  for (const TCase& entry : cases) {
    SCOPED_TRACE(entry.mProposed);
    LoadSelected(entry.mSox);
    Selected().mName = TString(entry.mName);
    // Requests pile up over the loop, so they are dropped here for the size check of one to hold
    // in each case. The answer is still empty, which makes every save in this test a cancelled
    // one.
    mDialogs.mRequests.clear();
    SaveSampleWithDialog();
    ASSERT_EQ(mDialogs.mRequests.size(), 1u);
    const TFileDialogRequest& request = mDialogs.mRequests[0];
    EXPECT_EQ(request.mKind, EFileDialogKind::kSaveFile);
    EXPECT_EQ(Utf8Of(request.mTitle), "Save Sample As...");
    EXPECT_EQ(Utf8Of(request.mProposedName), entry.mProposed);
    EXPECT_EQ(Utf8Of(SampleSaveDialogName(Selected())), entry.mProposed);
    const std::vector<std::string> offered = Utf8List(SampleSaveDialogPatterns(Selected()));
    EXPECT_EQ(offered, entry.mPatterns);
    // The filter lists each pattern, then "*.*".
    std::vector<std::string> shown = Utf8List(DialogFilterPatterns(request.mFilter));
    ASSERT_FALSE(shown.empty());
    // Removes the catch-all pattern. The assertion before it matters, as pop_back on an empty
    // vector is undefined.
    shown.pop_back();
    EXPECT_EQ(shown, entry.mPatterns);
  }
  // Cancelled: nothing written, nothing said.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Source.wav"}));
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(SampleFileDialogsTest, ASavedFlacKeepsTheRateAndDepthAndTheWriterSaysSo) {
  LoadSelected("-r 48000 -b 24 -c 2");
  Selected().mName = TString(u"Kick:1");
  // The sample is called "Kick:1", but the file goes to the path the dialog returned.
  mDialogs.mAnswer = PathOf("Kick_1.flac");
  SaveSampleWithDialog();
  const std::string path = PathOf("Kick_1.flac");
  const std::vector<TRecordedStatus> expected{{"Writing the sample file '" + path + "'...", 0},
                                              {"Successfully saved '" + path + "'.", 0}};
  EXPECT_EQ(TakeStatusMessages(), expected);
  // Decodes the whole file, so damaged audio data fails here even if the header read by soxi below
  // is right.
  Tool("flac -t -s Kick_1.flac");
  EXPECT_EQ(ToolOutput("soxi -r Kick_1.flac"), "48000");
  EXPECT_EQ(ToolOutput("soxi -b Kick_1.flac"), "24");
  EXPECT_EQ(ToolOutput("soxi -c Kick_1.flac"), "2");

  // A 32-bit sample, offered WAV only, keeps its depth there.
  LoadSelected("-r 44100 -b 32 -e signed-integer -c 1");
  mDialogs.mAnswer = PathOf("Wide.wav");
  SaveSampleWithDialog();
  EXPECT_EQ(ToolOutput("soxi -t Wide.wav"), "wav");
  EXPECT_EQ(ToolOutput("soxi -b Wide.wav"), "32");
}

TEST_F(SampleFileDialogsTest, AFailedWriteSaysWhyAndLeavesNoFileAndTheModuleFolderIsRefused) {
  Tool("sox -n -r 44100 -b 16 -c 1 Old.wav synth 0.001 sine 440");
  // Old.wav is the file the failing save will aim at. Its size is kept to show later that the save
  // did not replace it.
  const uintmax_t oldSize = std::filesystem::file_size(PathOf("Old.wav"));
  LoadSelected("-r 44100 -b 16 -c 2");
  // Two seconds of 16-bit stereo are 2 * 44100 * 2 * 2 = 352800 bytes, far above the 65536 allowed
  // below, so the write must fail after it has begun.
  Tool("sox -n -r 44100 -b 16 -c 2 Big.wav synth 2 sine 440");
  Selected().LoadFromFile(TString(PathOf("Big.wav").c_str()), false);
  TakeStatusMessages();
  const std::vector<std::string> before = FolderEntries();
  mDialogs.mAnswer = PathOf("Old.wav");
  {
    // The limit is confined to this block: the sox files are made before it and the second save
    // runs after it.
    const TFileSizeLimit limit(64 * 1024);
    SaveSampleWithDialog();
  }
  const std::vector<TRecordedStatus> messages = TakeStatusMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].mSeverity, 2);
  // The text never names the file written beside the chosen one.
  EXPECT_EQ(messages[1].mText.rfind("File I/O error: ", 0), 0u) << messages[1].mText;
  EXPECT_EQ(FolderEntries(), before);
  EXPECT_EQ(std::filesystem::file_size(PathOf("Old.wav")), oldSize);

  const std::string module = Utf8Of(ModuleDirectory().Path());
  // The name is appended without a separator, so this relies on the module path ending in one.
  mDialogs.mAnswer = module + "Refused.wav";
  SaveSampleWithDialog();
  const std::vector<TRecordedStatus> refused = TakeStatusMessages();
  // A single message means the refusal comes before the "Writing the sample file" message that an
  // accepted save reports first.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].mSeverity, 2);
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix; the rest of the text is left open.
  EXPECT_EQ(refused[0].mText.rfind("Cannot save into directory '" + module + "'.", 0), 0u)
      << refused[0].mText;
  EXPECT_FALSE(std::filesystem::exists(module + "Refused.wav"));
}

TEST_F(SampleFileDialogsTest, ALoadThroughTheDialogIsOneUndoStepAndABadFileChangesNothing) {
  LoadSelected("-r 22050 -b 16 -c 1");
  // The old sample is mono with about 220 frames, the new one stereo with about 2205, so frames
  // and channels both tell which of them is loaded.
  const int64_t oldFrames = Selected().FrameCount();
  Tool("sox -n -r 44100 -b 16 -c 2 Snare.wav synth 0.05 sine 200");

  mDialogs.mAnswer = PathOf("Snare.wav");
  TUndoChain& undo = mSong->UndoChain();
  {
    // The scope closes before the load has finished. The count of 1 below therefore also shows
    // that the late result still lands in this one step.
    const TManeuverScope step(mSong.Get());
    LoadSampleWithDialog();
  }
  LetTheLoadFinish();
  ASSERT_EQ(mDialogs.mRequests.size(), 1u);
  EXPECT_EQ(mDialogs.mRequests[0].mKind, EFileDialogKind::kOpenFile);
  EXPECT_EQ(Utf8Of(mDialogs.mRequests[0].mTitle), "Load a Sample");
  EXPECT_TRUE(mDialogs.mRequests[0].mProposedName.IsEmpty());
  const std::vector<std::string> patterns = Utf8List(DialogFilterPatterns(mDialogs.mRequests[0].mFilter));
  EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.wav"), patterns.end());
  EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.flac"), patterns.end());
  EXPECT_EQ(Selected().ChannelCount(), 2);
  EXPECT_EQ(Utf8Of(Selected().mName.Value()), "Snare");
  EXPECT_EQ(undo.Count(), 1);
  mSong->Undo();
  EXPECT_EQ(Selected().FrameCount(), oldFrames);
  EXPECT_EQ(Selected().ChannelCount(), 1);

  // A file that does not read: the reader's text, the sample as it was.
  WriteBytes("Broken.wav", "RIFF\x04\0\0\0WAVEjunk");
  mDialogs.mAnswer = PathOf("Broken.wav");
  // Drops the messages of the first load and the undo, so an error seen below belongs to the
  // broken file.
  TakeStatusMessages();
  {
    const TManeuverScope step(mSong.Get());
    LoadSampleWithDialog();
  }
  LetTheLoadFinish();
  // Looks for severity 2 among whatever was reported; the number of messages and their wording are
  // not fixed here.
  bool sawError = false;
  for (const TRecordedStatus& status : TakeStatusMessages()) {
    sawError = sawError || status.mSeverity == 2;
  }
  EXPECT_TRUE(sawError);
  EXPECT_EQ(Selected().FrameCount(), oldFrames);
  EXPECT_EQ(Selected().ChannelCount(), 1);

  // Cancelled: no load at all.
  mDialogs.mAnswer.clear();
  LoadSampleWithDialog();
  // Checked without pumping first, so a load that had been started would still be seen.
  EXPECT_FALSE(Handler().IsLoadingSample());
  EXPECT_EQ(Selected().FrameCount(), oldFrames);
}

}  // namespace
