/*
 * Tests the file, folder, overwrite and warning dialogs at two levels. The fixture puts scripted
 * dialogs in place of the system's, so a Show function runs in full while the test supplies the
 * answers and reads back the requests, questions and warnings. The later tests check the argument
 * lists for zenity and kdialog, then run the default dialogs against fake programs in a sandbox.
 * The scripted dialogs, the message pump and the window queries are global, so whoever installs
 * them must take them out again before the next test.
 */
#include "base/desktop/FileDialogs.h"
#include "base/desktop/Shell.h"
#include "base/desktop/ShellDialogs.h"
#include "base/system/OperatingSystem.h"
#include "tests/base/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProcessTestSupport;

namespace {

TStringDeque Patterns(std::initializer_list<const char*> patterns) { return Arguments(patterns); }

// A filter list written out: each text followed by a zero, one more zero at the end.
std::u16string FilterList(std::initializer_list<const char16_t*> texts) {
  // Two texts a and b become a, zero, b, zero, zero. The zeros are pushed one by one because += on
  // a C string stops before its terminator.
  std::u16string list;
  for (const char16_t* text : texts) {
    list += text;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  return list;
}

// System dialogs that record what they were asked and answer as the test says.
class TScriptedDialogs : public TSystemDialogs {
public:
  struct TAnswer {
    bool mConfirmed;
    std::vector<std::string> mPaths;
    int mFilterIndex;
  };

  // Each call uses up one answer from the front, so a test lists them in the order the dialogs
  // will open. The request is recorded first, which lets a test inspect even a call that had no
  // answer left.
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mRequests.push_back(request);
    // Running out of answers counts as a cancel, so a caller that asks again after a refusal does
    // not loop for ever.
    if (mAnswers.empty()) {
      return false;
    }
    const TAnswer answer = mAnswers.front();
    mAnswers.erase(mAnswers.begin());
    // Paths are handed over even when the answer is a cancel; tests use this to show that the
    // caller goes by the return value and not by the paths.
    for (const std::string& path : answer.mPaths) {
      paths.push_back(TString(path.c_str(), TString::kEncodingUtf8));
    }
    filterIndex = answer.mFilterIndex;
    return answer.mConfirmed;
  }
  int AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) override {
    mQuestions.push_back({Utf8(text), Utf8(caption)});
    mQuestionOwners.push_back(owner);
    return mQuestionAnswer;
  }
  void ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) override {
    mWarnings.push_back({Utf8(text), Utf8(caption)});
  }

  std::vector<TAnswer> mAnswers;
  // 1 is the yes that lets a save go ahead; 0 and -1 both stop it. The value is not used up and
  // answers every question until a test changes it.
  int mQuestionAnswer = 1;
  std::vector<TFileDialogRequest> mRequests;
  std::vector<std::pair<std::string, std::string>> mQuestions;
  std::vector<TNativeWindowHandle> mQuestionOwners;
  std::vector<std::pair<std::string, std::string>> mWarnings;
};

// A global, since the pump is installed as a plain function with no object to count in; SetUp sets
// it back to zero.
int gPumps = 0;
EPendingMessage CountPump() {
  ++gPumps;
  return EPendingMessage::kNone;
}

class FileDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemDialogs(&mDialogs);
    SetPendingMessagePump(&CountPump);
    gPumps = 0;
  }
  void TearDown() override {
    SetPendingMessagePump(nullptr);
    // mDialogs is a member of the fixture, so the global pointer to it has to go before the
    // fixture is destroyed.
    SetSystemDialogs(nullptr);
  }

  TSandbox mSandbox;
  TFolderChangeRecorder mGlobals;
  TScriptedDialogs mDialogs;
};

}  // namespace

// ---- filter lists and names

TEST(FileDialogFilterTest, OpenListsTheJoinedPatternsFirstAndSaveDoesNot) {
  EXPECT_EQ(BuildOpenDialogFilter(Patterns({"*.wav", "*.aif"})),
            FilterList({u"*.wav; *.aif", u"*.wav; *.aif", u"*.wav", u"*.wav", u"*.aif", u"*.aif", u"*.*", u"*.*"}));
  // With a single pattern a joined entry would only repeat it, so the list starts with the pattern
  // itself.
  EXPECT_EQ(BuildOpenDialogFilter(Patterns({"*.xkvi"})), FilterList({u"*.xkvi", u"*.xkvi", u"*.*", u"*.*"}));
  EXPECT_EQ(BuildOpenDialogFilter(TStringDeque()), FilterList({u"*.*", u"*.*"}));
  EXPECT_EQ(BuildSaveDialogFilter(Patterns({"*.xkvi", "*.sfz"})),
            FilterList({u"*.xkvi", u"*.xkvi", u"*.sfz", u"*.sfz", u"*.*", u"*.*"}));
  // An entry is a label followed by its pattern, here the same text twice, so eight texts give
  // four patterns back.
  EXPECT_EQ(Texts(DialogFilterPatterns(BuildOpenDialogFilter(Patterns({"*.wav", "*.aif"})))),
            (std::vector<std::string>{"*.wav; *.aif", "*.wav", "*.aif", "*.*"}));
}

TEST(FileDialogFilterTest, TheSaveDialogAppendsTheChosenExtension) {
  struct TCase {
    const char* mPath;
    int mFilterIndex;
    const char* mResult;
  };
  // The filter index counts from 1. With two patterns, 1 and 2 pick their extension, 3 is the *.*
  // entry, which keeps a listed extension and otherwise adds the first, and 0, 4 and -1 match no
  // entry and leave the path alone. An extension is added, not swapped: Drums.sfz under filter 1
  // becomes Drums.sfz.xkvi. Case is ignored when looking for one already there.
  const TCase cases[] = {
      {"/S/Drums", 1, "/S/Drums.xkvi"},          {"/S/Drums.XKVI", 1, "/S/Drums.XKVI"},
      {"/S/Drums.sfz", 1, "/S/Drums.sfz.xkvi"},  {"/S/Drums", 2, "/S/Drums.sfz"},
      {"/S/Drums.sfz", 3, "/S/Drums.sfz"},       {"/S/Drums.Xkvi", 3, "/S/Drums.Xkvi"},
      {"/S/Drums.txt", 3, "/S/Drums.txt.xkvi"},  {"/S/Drums", 3, "/S/Drums.xkvi"},
      {"/S/Drums.txt", 0, "/S/Drums.txt"},       {"/S/Drums", 4, "/S/Drums"},
      {"/S/Drums", -1, "/S/Drums"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Utf8(ApplySaveDialogExtension(TString(c.mPath), Patterns({"*.xkvi", "*.sfz"}), c.mFilterIndex)),
              c.mResult)
        << c.mPath << " with filter " << c.mFilterIndex;
  }
  // Without patterns index 1 is already the *.* entry, and there is no first extension to add.
  EXPECT_EQ(ApplySaveDialogExtension(TString(u"/S/x"), TStringDeque(), 1), TString(u"/S/x"));
}

TEST(FileDialogFilterTest, TheProposedNameIsMadeValidAndCutToTheBuffer) {
  EXPECT_EQ(DialogProposedName(TString(u"a/b:c"), kFileNameBufferSize), TString(u"a_b_c"));
  EXPECT_EQ(DialogProposedName(TString(u"Kick \"01\"?"), kFileNameBufferSize), TString(u"Kick _01__"));
  const std::u16string longName(2000, u'n');
  // One unit less than the buffer, which leaves room for the closing zero.
  EXPECT_EQ(DialogProposedName(TString(longName.c_str()), kFileNameBufferSize).Length(), kFileNameBufferSize - 1);
  // A pair of surrogates that the cut would split goes whole.
  std::u16string withPair(kFileNameBufferSize - 2, u'n');
  // This character takes two UTF-16 units, so the name is exactly kFileNameBufferSize long, one
  // more than fits, and the cut would fall between them.
  withPair += u"\U0001F3B5";
  const TString cut = DialogProposedName(TString(withPair.c_str()), kFileNameBufferSize);
  EXPECT_EQ(cut.Length(), kFileNameBufferSize - 2);
  EXPECT_EQ(cut[cut.Length() - 1], u'n');
}

// ---- the owner window

namespace {

TNativeWindowHandle gForeground = 0;
TNativeWindowHandle gForegroundOwner = 0;
bool gMainVisible = true;
// The queries ignore the handle they are given and answer from the globals, which the table below
// sets for one case at a time.
bool IsVisible(TNativeWindowHandle) { return gMainVisible; }
TNativeWindowHandle Foreground() { return gForeground; }
TNativeWindowHandle OwnerOf(TNativeWindowHandle) { return gForegroundOwner; }
const TDesktopWindowQueries kQueries{&IsVisible, &Foreground, &OwnerOf};

}  // namespace

TEST_F(FileDialogsTest, TheOwnerIsTheMainWindowOrADialogOfOursInFront) {
  struct TCase {
    TNativeWindowHandle mMain;
    bool mMainVisible;
    TNativeWindowHandle mForeground;
    TNativeWindowHandle mForegroundOwner;
    TNativeWindowHandle mOwner;
  };
  // While the main window is visible, another foreground window is taken only if the main window
  // owns it, as 10 owns 20; window 30, owned by 99, is passed over. Once the main window is hidden
  // or 0, whatever is in front becomes the owner, even a foreign window.
  const TCase cases[] = {
      {10, true, 10, 0, 10},   // the main window in front
      {10, true, 20, 10, 20},  // a dialog of ours in front
      {10, true, 30, 99, 10},  // another program's window in front
      {10, false, 30, 99, 30}, // the main window hidden
      {0, true, 30, 0, 30},    // no main window
  };
  SetDesktopWindowQueries(&kQueries);
  for (const TCase& c : cases) {
    SetMainWindowHandle(c.mMain);
    gMainVisible = c.mMainVisible;
    gForeground = c.mForeground;
    gForegroundOwner = c.mForegroundOwner;
    EXPECT_EQ(DialogOwnerWindow(), c.mOwner) << "main " << c.mMain << ", foreground " << c.mForeground;
  }
  SetDesktopWindowQueries(nullptr);
  SetMainWindowHandle(10);
  EXPECT_EQ(DialogOwnerWindow(), 10u) << "without queries the main window";
}

// ---- the dialogs

TEST_F(FileDialogsTest, OpenAsksWithTheFilterAndAnExistingInitialFolder) {
  mSandbox.MakeFolder("S");
  SetMainWindowHandle(77);
  mDialogs.mAnswers = {{true, {"/S/kick.wav"}, 2}};
  EXPECT_EQ(ShowOpenFileDialog(Patterns({"*.wav", "*.aif"}), TDirectory(mSandbox.Path("S/")), TString(u"a/b:c"),
                               TString(u"Load Sample")),
            TString(u"/S/kick.wav"));
  ASSERT_EQ(mDialogs.mRequests.size(), 1u);
  // Refers into mRequests, which may move its elements when the next dialog is recorded, so it is
  // not used after that point.
  const TFileDialogRequest& request = mDialogs.mRequests[0];
  EXPECT_EQ(request.mKind, EFileDialogKind::kOpenFile);
  EXPECT_EQ(request.mOwner, 77u);
  EXPECT_EQ(request.mFilter, BuildOpenDialogFilter(Patterns({"*.wav", "*.aif"})));
  EXPECT_EQ(request.mTitle, TString(u"Load Sample"));
  EXPECT_EQ(request.mInitialFolder, TDirectory(mSandbox.Path("S/")));
  EXPECT_EQ(request.mProposedName, TString(u"a_b_c"));
  EXPECT_EQ(gPumps, 1) << "the windows behind repaint";

  // A folder that does not exist is not handed over; a cancelled dialog gives nothing.
  mDialogs.mAnswers = {{false, {}, 0}};
  EXPECT_TRUE(ShowOpenFileDialog(Patterns({"*.wav"}), TDirectory(mSandbox.Path("gone/")), TString(), TString())
                  .IsEmpty());
  EXPECT_TRUE(mDialogs.mRequests[1].mInitialFolder.IsEmpty());
  // Still 1: a cancelled dialog does not run the pump.
  EXPECT_EQ(gPumps, 1);
}

TEST_F(FileDialogsTest, OpenSeveralReturnsEveryChosenPathInOrder) {
  // Three dialogs: the empty path in the first is dropped, and the last is cancelled although it
  // carries a path, which must not come through.
  mDialogs.mAnswers = {{true, {"/S/a.wav", "", "/S/b.wav"}, 1}, {true, {"/S/one.wav"}, 1}, {false, {"/S/x"}, 1}};
  EXPECT_EQ(Texts(ShowOpenFilesDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString())),
            (std::vector<std::string>{"/S/a.wav", "/S/b.wav"}));
  EXPECT_EQ(Texts(ShowOpenFilesDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString())),
            std::vector<std::string>{"/S/one.wav"});
  EXPECT_TRUE(ShowOpenFilesDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString()).empty());
  EXPECT_EQ(mDialogs.mRequests[0].mKind, EFileDialogKind::kOpenFiles);
}

TEST_F(FileDialogsTest, SaveAppendsTheExtensionAndAsksBeforeItOverwrites) {
  const TStringDeque patterns = Patterns({"*.xkvi", "*.sfz"});
  const std::string drums = mSandbox.Native("Drums").string();
  mDialogs.mAnswers = {{true, {drums}, 1}};
  EXPECT_EQ(Utf8(ShowSaveFileDialog(patterns, TDirectory(), TString(u"Drums"), TString())), drums + ".xkvi");
  EXPECT_EQ(mDialogs.mRequests[0].mKind, EFileDialogKind::kSaveFile);
  EXPECT_EQ(mDialogs.mRequests[0].mFilter, BuildSaveDialogFilter(patterns));
  EXPECT_TRUE(mDialogs.mQuestions.empty()) << "no file there";

  // Only the name with its extension exists, while the dialog answers with Drums alone. The
  // question below therefore shows that the file is looked for after the extension has been added.
  mSandbox.WriteText("Drums.xkvi", "kept");
  SetMainWindowHandle(5);
  struct TCase {
    int mAnswer;
    bool mSaved;
  };
  for (const TCase c : {TCase{0, false}, TCase{-1, false}, TCase{1, true}}) {
    mDialogs.mAnswers = {{true, {drums}, 1}};
    mDialogs.mQuestionAnswer = c.mAnswer;
    // mQuestions is emptied so that its size counts this round only; mQuestionOwners keeps
    // growing, which is why back() is read below.
    mDialogs.mQuestions.clear();
    gPumps = 0;
    const TString path = ShowSaveFileDialog(patterns, TDirectory(), TString(u"Drums"), TString());
    EXPECT_EQ(path.IsEmpty(), !c.mSaved) << c.mAnswer;
    if (c.mSaved) {
      EXPECT_EQ(Utf8(path), drums + ".xkvi");
    }
    ASSERT_EQ(mDialogs.mQuestions.size(), 1u);
    EXPECT_EQ(mDialogs.mQuestions[0].first, "The file already exists.\nWould you like to overwrite it?");
    EXPECT_EQ(mDialogs.mQuestions[0].second, "Overwrite Existing File?");
    EXPECT_EQ(mDialogs.mQuestionOwners.back(), 5u);
    EXPECT_EQ(gPumps, 2) << "after the dialog and after the question";
    EXPECT_EQ(mSandbox.ReadBytes("Drums.xkvi"), std::vector<uint8_t>({'k', 'e', 'p', 't'})) << "nothing written";
  }
  // mQuestionAnswer is still 1 from the last round, so the empty result comes from the cancel and
  // not from a declined question.
  mDialogs.mAnswers = {{false, {drums}, 1}};
  EXPECT_TRUE(ShowSaveFileDialog(patterns, TDirectory(), TString(), TString()).IsEmpty());
}

TEST_F(FileDialogsTest, AFolderThatDoesNotExistIsRefusedAndTheDialogShownAgain) {
  mSandbox.MakeFolder("Samples");
  const std::string samples = mSandbox.Native("Samples").string();
  // The first path was never created, so it draws the warning and a second dialog. The second has
  // no slash at its end, yet the result must equal the folder Samples/.
  mDialogs.mAnswers = {{true, {mSandbox.Native("typo").string()}, 0}, {true, {samples}, 0}};
  EXPECT_EQ(ShowFolderDialog(TDirectory(mSandbox.Path()), TString(u"Choose")), TDirectory(mSandbox.Path("Samples/")));
  ASSERT_EQ(mDialogs.mRequests.size(), 2u);
  EXPECT_EQ(mDialogs.mRequests[0].mKind, EFileDialogKind::kFolder);
  EXPECT_EQ(mDialogs.mRequests[0].mInitialFolder, TDirectory(mSandbox.Path()));
  EXPECT_EQ(mDialogs.mRequests[0].mTitle, TString(u"Choose"));
  EXPECT_EQ(mDialogs.mWarnings, (std::vector<std::pair<std::string, std::string>>{
                                    {"The entered path is not valid.", "Invalid path"}}));

  mDialogs.mAnswers = {{false, {}, 0}};
  EXPECT_TRUE(ShowFolderDialog(TDirectory(), TString()).IsEmpty());
}

// ---- the desktop's dialog programs

TEST(DialogProgramsTest, ZenityGetsEveryTextAsOneArgument) {
  TFileDialogRequest request;
  request.mKind = EFileDialogKind::kOpenFiles;
  request.mFilter = BuildOpenDialogFilter(Patterns({"*.wav", "*.aif"}));
  request.mTitle = TString(u"Load \"Samples\" $(id)");
  request.mInitialFolder = TDirectory(TString(u"/S/My Samples/"));
  request.mProposedName = TString(u"kick.wav");
  // The texts are compared as separate arguments, with quotes, spaces and $(id) unchanged, so no
  // shell quoting is involved. Folder and name join into one --filename. In a filter the label
  // before the bar stays *.wav; *.aif, while after it the patterns are separated by spaces.
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kZenity, request, TDirectory())),
            (std::vector<std::string>{"--file-selection", "--multiple", "--separator=\n",
                                      "--title=Load \"Samples\" $(id)", "--filename=/S/My Samples/kick.wav",
                                      "--file-filter=*.wav; *.aif | *.wav *.aif", "--file-filter=*.wav | *.wav",
                                      "--file-filter=*.aif | *.aif", "--file-filter=*.* | *.*"}));

  request.mKind = EFileDialogKind::kSaveFile;
  request.mFilter = BuildSaveDialogFilter(Patterns({"*.xkvi"}));
  request.mTitle = TString();
  request.mInitialFolder = TDirectory();
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kZenity, request, TDirectory())),
            (std::vector<std::string>{"--file-selection", "--save", "--filename=kick.wav",
                                      "--file-filter=*.xkvi | *.xkvi", "--file-filter=*.* | *.*"}));

  TFileDialogRequest folder;
  folder.mKind = EFileDialogKind::kFolder;
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kZenity, folder, TDirectory())),
            (std::vector<std::string>{"--file-selection", "--directory"}));
  // --no-markup makes zenity show the angle brackets as typed, where it would otherwise read them
  // as formatting.
  EXPECT_EQ(Texts(QuestionProgramArguments(EDialogProgram::kZenity, TString(u"Sure?\n<b>"), TString(u"Caption"), 0)),
            (std::vector<std::string>{"--question", "--title=Caption", "--text=Sure?\n<b>", "--no-markup"}));
  EXPECT_EQ(Texts(WarningProgramArguments(EDialogProgram::kZenity, TString(u"Bad"), TString(u"Invalid path"), 0)),
            (std::vector<std::string>{"--warning", "--title=Invalid path", "--text=Bad", "--no-markup"}));
}

TEST(DialogProgramsTest, KdialogGetsAnAbsoluteStartPathAndItsOwner) {
  TFileDialogRequest request;
  request.mKind = EFileDialogKind::kOpenFile;
  // Passed to --attach in decimal: 0x4a00003 is 77594627.
  request.mOwner = 0x4a00003;
  request.mFilter = BuildOpenDialogFilter(Patterns({"*.wav", "*.aif"}));
  request.mTitle = TString(u"Load");
  // A name that begins with a dash would look like an option on its own; behind the start folder
  // the argument begins with a slash. With no initial folder that start is the last parameter,
  // /home/me/ here.
  request.mProposedName = TString(u"-kick.wav");
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kKdialog, request, TDirectory(TString(u"/home/me/")))),
            (std::vector<std::string>{"--title", "Load", "--attach", "77594627", "--getopenfilename",
                                      "/home/me/-kick.wav", "*.wav *.aif|*.wav; *.aif\n*.wav|*.wav\n*.aif|*.aif\n*.*|*.*"}));
  request.mKind = EFileDialogKind::kOpenFiles;
  // Owner 0 means no window, so --attach is left out.
  request.mOwner = 0;
  request.mTitle = TString();
  request.mInitialFolder = TDirectory(TString(u"/S/"));
  request.mFilter = BuildSaveDialogFilter(Patterns({"*.wav"}));
  // The initial folder now takes the place of the start folder, and --separate-output makes
  // kdialog print one path per line, the form DialogProgramPaths reads.
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kKdialog, request, TDirectory())),
            (std::vector<std::string>{"--getopenfilename", "--multiple", "--separate-output", "/S/-kick.wav",
                                      "*.wav|*.wav\n*.*|*.*"}));
  TFileDialogRequest folder;
  folder.mKind = EFileDialogKind::kFolder;
  EXPECT_EQ(Texts(DialogProgramArguments(EDialogProgram::kKdialog, folder, TDirectory())),
            (std::vector<std::string>{"--getexistingdirectory", "/"}));
  EXPECT_EQ(Texts(QuestionProgramArguments(EDialogProgram::kKdialog, TString(u"Sure?"), TString(u"Caption"), 9)),
            (std::vector<std::string>{"--title", "Caption", "--attach", "9", "--yesnocancel", "Sure?"}));
  EXPECT_EQ(Texts(WarningProgramArguments(EDialogProgram::kKdialog, TString(u"Bad"), TString(u"Invalid"), 0)),
            (std::vector<std::string>{"--title", "Invalid", "--sorry", "Bad"}));
}

TEST(DialogProgramsTest, TheAnswerIsOnePathPerLine) {
  // Lines may end in CR LF, blank lines are skipped, a last line without an end still counts, and
  // the bytes are read as UTF-8. Spaces belong to the path.
  EXPECT_EQ(Texts(DialogProgramPaths("/S/a.wav\n/S/b c.wav\r\n\n/S/Grüße.wav")),
            (std::vector<std::string>{"/S/a.wav", "/S/b c.wav", "/S/Grüße.wav"}));
  EXPECT_TRUE(DialogProgramPaths("").empty());
  EXPECT_TRUE(DialogProgramPaths("\n").empty());
}

TEST(DialogProgramsTest, WithoutADisplayEveryDialogIsCancelledAndNoProgramRuns) {
  TSandbox sandbox;
  TFakeDesktopPrograms programs(sandbox);
  programs.Install("zenity");
  programs.Install("kdialog");
  // Both programs are there and an answer is ready, so the empty results below must come from the
  // absent display.
  programs.Answer({"/S/kick.wav\n"}, "0");
  TScopedVariable display("DISPLAY", nullptr);
  // A variable that is set but empty counts the same as one that is unset, as DISPLAY is here.
  TScopedVariable wayland("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(HasGraphicalDisplay());
  EXPECT_EQ(FindDialogProgram().mKind, EDialogProgram::kNone);
  EXPECT_TRUE(ShowOpenFileDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString()).IsEmpty());
  EXPECT_TRUE(ShowOpenFilesDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString()).empty());
  EXPECT_TRUE(ShowSaveFileDialog(Patterns({"*.xkvi"}), TDirectory(), TString(u"x"), TString()).IsEmpty());
  EXPECT_TRUE(ShowFolderDialog(TDirectory(), TString()).IsEmpty());
  EXPECT_EQ(DesktopDialogPrograms().AskYesNoCancel(TString(u"Overwrite?"), TString(u"Caption"), 0), -1)
      << "nothing is overwritten unasked";
  EXPECT_TRUE(programs.Runs().empty());
}

TEST(DialogProgramsTest, WithADisplayTheDesktopsProgramIsChosen) {
  TSandbox sandbox;
  TFakeDesktopPrograms programs(sandbox);
  TScopedVariable display("DISPLAY", ":7");
  TScopedVariable desktop("XDG_CURRENT_DESKTOP", "GNOME");
  EXPECT_TRUE(HasGraphicalDisplay());
  EXPECT_EQ(FindDialogProgram().mKind, EDialogProgram::kNone) << "neither program there";
  programs.Install("kdialog");
  EXPECT_EQ(FindDialogProgram().mKind, EDialogProgram::kKdialog);
  EXPECT_EQ(Utf8(FindDialogProgram().mPath), programs.ProgramPath("kdialog"));
  programs.Install("zenity");
  EXPECT_EQ(FindDialogProgram().mKind, EDialogProgram::kZenity);
  // KDE is found as one part of the colon-separated list and turns the choice to kdialog although
  // zenity is installed too. The destructor still restores the value from before the test.
  desktop.Set("ubuntu:KDE");
  EXPECT_EQ(FindDialogProgram().mKind, EDialogProgram::kKdialog);
}

TEST(DialogProgramsTest, ZenitysAnswersBecomeTheDialogsResults) {
  TSandbox sandbox;
  TFolderChangeRecorder globals;
  TFakeDesktopPrograms programs(sandbox);
  programs.Install("zenity");
  TScopedVariable display("DISPLAY", ":7");
  TScopedVariable desktop("XDG_CURRENT_DESKTOP", nullptr);
  sandbox.WriteText("Drums.xkvi", "kept");
  const std::string drums = sandbox.Native("Drums").string();

  // An open dialog, a cancelled one, a save onto an existing file declined, and a save that
  // gets the first pattern's extension because zenity does not tell the chosen filter.
  programs.Answer({"/S/kick.wav\n", "", drums + "\n", "", sandbox.Native("Bass").string() + "\n"}, "0,1,0,1,0");
  EXPECT_EQ(ShowOpenFileDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString(u"Load")),
            TString(u"/S/kick.wav"));
  EXPECT_TRUE(ShowOpenFileDialog(Patterns({"*.wav"}), TDirectory(), TString(), TString()).IsEmpty());
  // This save uses two of the five answers: exit code 0 with the path Drums, then exit code 1 for
  // the overwrite question, which means no.
  EXPECT_TRUE(ShowSaveFileDialog(Patterns({"*.xkvi", "*.sfz"}), TDirectory(), TString(u"Drums"), TString()).IsEmpty());
  EXPECT_EQ(Utf8(ShowSaveFileDialog(Patterns({"*.xkvi", "*.sfz"}), TDirectory(), TString(), TString())),
            sandbox.Native("Bass").string() + ".xkvi");

  const std::vector<TRecordedRun> runs = programs.Runs();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (TRecordedRun{"--file-selection", "--title=Load", "--file-filter=*.wav | *.wav",
                                   "--file-filter=*.* | *.*"}));
  EXPECT_EQ(runs[2][1], "--save");
  EXPECT_EQ(runs[3], (TRecordedRun{"--question", "--title=Overwrite Existing File?",
                                   "--text=The file already exists.\nWould you like to overwrite it?",
                                   "--no-markup"}));
  EXPECT_EQ(sandbox.ReadBytes("Drums.xkvi"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
}
