/*
 * Runs a preset node through saving, applying, renaming, deleting, importing and stepping, with
 * real files in sandbox folders. The selection is a library name, a preset name and a modified
 * flag, and Selection() joins them into one text. Renaming, deleting and applying take an index
 * into the combined list, which holds the bundled presets first, then the installed ones, then the
 * user's. Because files come and go, an index should be looked up right before it is used.
 * Questions and status messages are recorded, and taking them empties the record for the next
 * check.
 */
#include "base/files/FolderChanges.h"
#include "base/folders/KnownFolders.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/devices/PresetLibraries.h"
#include "tests/document/XmllintSupport.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const char kInvalidPresetNameMessage[] =
    "A preset name must not contain the letters '/\\|*?<>:\"'\nPlease use a different name.";

class PresetDocumentNodeTest : public PresetTest {
protected:
  void SetUp() override {
    PresetTest::SetUp();
    // The node is made as a child of a root, because undo steps are opened and undone on the root.
    mRoot = new TPresetTestRoot();
    mNode = mRoot->mpPreset;
  }
  void TearDown() override {
    // The node is let go before its root, and both before the base class cleans up what they were
    // using.
    mNode = nullptr;
    mRoot = nullptr;
    PresetTest::TearDown();
  }

  // Index of the user preset of that name in the combined list.
  int UserIndex(const char* name) { return mNode->FindPresetIndex(PresetText(name), TString(u"User Library")); }

  // Gives texts such as "User Library:Lead modified". A preset without a library begins with the
  // colon, as in ":Saved".
  std::string Selection() {
    return PresetUtf8(mNode->SelectedPresetLibraryMember().Value()) + ":" +
           PresetUtf8(mNode->SelectedPresetNameMember().Value()) + (mNode->IsPresetModified() ? " modified" : "");
  }

  std::vector<std::string> UserNames() { return Names(mNode->UserPresets()); }

  TPtr<TPresetTestRoot> mRoot;
  TPtr<TPresetTestNode> mNode;
};

TEST_F(PresetDocumentNodeTest, ANewNodeHasInitSelectedAndItsDefaultsListedFirst) {
  EXPECT_EQ(Selection(), "Bundled Content:Init");
  EXPECT_EQ(mNode->SelectedPresetIndex(), 0);
  WriteFileQuietly("Factory/Warm.xkdp");
  WriteFileQuietly("Installed/Pad.xkdp");
  WriteFileQuietly("User/Mine.xkdp");
  // The files were written after the node was made and still appear. Init heads the list although
  // it has no file among those written here.
  EXPECT_EQ(Names(mNode->AllPresets()), (std::vector<std::string>{"Bundled Content:Init", "Bundled Content:Warm",
                                                                  "Installed One:Pad", "User Library:Mine"}));
  EXPECT_EQ(mNode->PresetCount(), 4);
  EXPECT_EQ(PresetUtf8(mNode->PresetAt(3).path), SandboxPath("User/Mine.xkdp"));
  // An index on either side of the list gives an empty record instead of failing, so callers can
  // pass on a -1 from a failed search.
  EXPECT_EQ(mNode->PresetAt(4), TPresetInfo{});
  EXPECT_EQ(mNode->PresetAt(-1), TPresetInfo{});
  // An empty library name matches presets of every factory library, and installed libraries count
  // among these. The result is an index into the combined list: Init 0, Warm 1, Pad 2. Naming a
  // library limits the search to it.
  EXPECT_EQ(mNode->FindFactoryPresetIndex(TString(u"Pad"), TString()), 2);
  EXPECT_EQ(mNode->FindFactoryPresetIndex(TString(u"Pad"), TString(u"Bundled Content")), -1);
}

TEST_F(PresetDocumentNodeTest, SavingAUserPresetWithAFolderSelectsItAndListsItBeforeTheFolderItself) {
  WriteFileQuietly("User/Lead.xkdp");
  // Marked modified first, so the selection text without "modified" after saving shows that saving
  // clears the flag.
  mNode->MarkPresetModified();
  TPresetBangCounter listChanged;
  mNode->PresetListChangedObservable().AddNotifier(&listChanged, &TPresetBangCounter::OnBang);
  // Reads the list once before saving. The new preset appearing in it later then proves that the
  // earlier list was thrown away and read again.
  UserNames();

  ASSERT_TRUE(mNode->SaveUserPresetAs(TString(u"Bass/Fat"), true));
  EXPECT_TRUE(Exists("User/Bass/Fat.xkdp"));
  EXPECT_EQ(Selection(), "User Library:Bass/Fat");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"User Library:Bass/Fat", "User Library:Lead"}));
  EXPECT_TRUE(mNode->IsUserPresetSelected());
  EXPECT_EQ(PresetUtf8(mNode->GetSelectedPresetPath()), SandboxPath("User/Bass/Fat.xkdp"));
  // Exactly one notification for one save, so list views do not refresh twice. No question was
  // asked either, because the name was still free.
  EXPECT_EQ(listChanged.mCount, 1);
  EXPECT_TRUE(TakeQuestions().empty());
  // The counter lives on the stack, so it has to be removed before it goes out of scope while the
  // node lives on.
  mNode->PresetListChangedObservable().RemoveNotifier(&listChanged, &TPresetBangCounter::OnBang);
}

TEST_F(PresetDocumentNodeTest, NamesThatCouldLeaveTheFolderOrHoldForbiddenLettersWriteNothing) {
  // A slash is fine as a folder separator, as in "Bass/Fat", but each part between slashes has to
  // be a real name. That rules out empty parts from a leading, trailing or doubled slash, and the
  // parts "." and "..". The forbidden letters, an empty name and a control character such as the
  // tab are refused too.
  const std::vector<const char*> names{"a:b", "what?", "", "Bass/", "/Bass", "../Up", "a/./b", "a//b", "..", "tab\t"};
  for (const char* name : names) {
    EXPECT_FALSE(mNode->SaveUserPresetAs(PresetText(name), true)) << name;
    EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{kInvalidPresetNameMessage, 2}})) << name;
  }
  WriteFileQuietly("User/Kept.xkdp");
  // Renaming goes through the same name check as saving. From the user folder "../Escaped" would
  // land in the sandbox root, which is where the test looks for the file.
  EXPECT_FALSE(mNode->RenamePreset(UserIndex("Kept"), TString(u"../Escaped")));
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{kInvalidPresetNameMessage, 2}}));
  EXPECT_FALSE(Exists("Escaped.xkdp"));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"User Library:Kept"}));
  EXPECT_EQ(Selection(), "Bundled Content:Init");
}

TEST_F(PresetDocumentNodeTest, QuestionsDecideAsTheirAnswersSay) {
  struct TAnswerCase {
    const char* mOperation;
    int mAnswer;
    bool mGoesAhead;
  };
  // The answer 1 goes ahead and 0 does not, for all four operations. With -1 only renaming goes
  // ahead, while saving, importing and deleting leave the files as they were.
  const std::vector<TAnswerCase> cases{
      {"save", 1, true},    {"save", 0, false},   {"save", -1, false},   {"import", 1, true},
      {"import", 0, false}, {"import", -1, false}, {"rename", 1, true},  {"rename", 0, false},
      {"rename", -1, true}, {"delete", 1, true},  {"delete", 0, false},  {"delete", -1, false},
  };
  for (const TAnswerCase& testCase : cases) {
    const std::string operation = testCase.mOperation;
    SCOPED_TRACE(operation + " " + std::to_string(testCase.mAnswer));
    // Each case starts from an empty user folder, since an operation that went ahead in the case
    // before has changed or removed its files.
    std::filesystem::remove_all(SandboxPath("User"));
    // Four different gains: 0.25 in the target, 0.75 and 0.9 in the files that may replace it, and
    // 0.1 in the node for saving. If 0.25 is still in the target afterwards, nothing was
    // overwritten.
    WritePresetFile("User/Taken.xkdp", 0.25f);
    WritePresetFile("User/Other.xkdp", 0.75f);
    WritePresetFile("Outside/Taken.xkdp", 0.9f);
    mNode->mGain = 0.1f;
    // The test changed the files behind the node's back. Without this notice a list read earlier
    // could still count as current, and UserIndex would search the files of the case before.
    NotifyFolderChanged(SandboxFolder("User/"));
    AnswerQuestions(testCase.mAnswer);

    bool result = false;
    std::string expectedQuestion;
    if (operation == "save") {
      result = mNode->SaveUserPresetAs(TString(u"Taken"), true);
      expectedQuestion = "Overwrite existing preset?";
    } else if (operation == "import") {
      result = mNode->ImportPresetFile(SandboxText("Outside/Taken.xkdp"));
      expectedQuestion = "Overwrite existing user preset?";
    } else if (operation == "rename") {
      result = mNode->RenamePreset(UserIndex("Other"), TString(u"Taken"));
      expectedQuestion = "A preset with the given name already exists.\nDo you want to overwrite it?";
    } else {
      result = mNode->DeletePreset(UserIndex("Taken"), true);
      expectedQuestion = "Are you sure that you want to delete the preset '" + SandboxPath("User/Taken.xkdp") + "'?";
    }
    EXPECT_EQ(result, testCase.mGoesAhead);
    // The record of questions is compared only for the answers 0 and 1.
    if (testCase.mAnswer >= 0) {
      const std::string caption = operation == "delete" ? "Confirm delete" : "Confirm overwrite";
      EXPECT_EQ(TakeQuestions(), (std::vector<TAskedQuestion>{{expectedQuestion, caption}}));
    }
    // What the file at User/Taken.xkdp holds afterwards tells whether the operation went ahead.
    const bool takenHolds25 = ReadFile("User/Taken.xkdp").find("0.25") != std::string::npos;
    // A deletion shows in whether the file is there, the other three operations in what it holds.
    if (operation == "delete") {
      EXPECT_EQ(Exists("User/Taken.xkdp"), !testCase.mGoesAhead);
    } else {
      EXPECT_EQ(takenHolds25, !testCase.mGoesAhead);
    }
    // A rename that went ahead also takes the source file away, so a copy that left "Other" behind
    // would fail here.
    if (operation == "rename") {
      EXPECT_EQ(Exists("User/Other.xkdp"), !testCase.mGoesAhead);
    }
    // Empties the message record, so that nothing from this case is left for the next.
    TakeStatusMessages();
  }
}

TEST_F(PresetDocumentNodeTest, FactoryAndUnsavedPresetsCanNeitherBeRenamedNorDeleted) {
  struct TRefusalCase {
    const char* mOperation;
    int mIndex;
    const char* mMessage;
  };
  WriteFileQuietly("Factory/Warm.xkdp");
  // Index 0 is Init and index 1 is Warm, both from the bundled library. An index of -1 stands for
  // a preset not in the list and has its own message, apart from 7, which lies behind the end of
  // this short list.
  const std::vector<TRefusalCase> cases{
      {"rename", -1, "Can not rename a preset which was not (yet) saved."},
      {"rename", 0, "Can not rename factory presets!"},
      {"rename", 1, "Can not rename factory presets!"},
      {"delete", -1, "Can not delete a preset which was not (yet) saved."},
      {"delete", 0, "Can not delete factory presets!"},
      {"delete", 1, "Can not delete factory presets!"},
      {"delete", 7, "The preset does not or no longer exist!"},
  };
  for (const TRefusalCase& testCase : cases) {
    const bool result = std::string(testCase.mOperation) == "rename"
                            ? mNode->RenamePreset(testCase.mIndex, TString(u"New"))
                            : mNode->DeletePreset(testCase.mIndex, false);
    EXPECT_FALSE(result) << testCase.mOperation << " " << testCase.mIndex;
    EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{{testCase.mMessage, 2}}))
        << testCase.mOperation << " " << testCase.mIndex;
  }
  EXPECT_TRUE(Exists("Factory/Warm.xkdp"));

  // Applying by name reports a missing preset in the status and leaves the selection where it was.
  EXPECT_FALSE(mNode->ApplyPresetByName(TString(u"Nowhere"), TString(u"User Library")));
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Preset 'Nowhere' does not or no longer exist and thus can not be applied.", 2}}));
  EXPECT_EQ(Selection(), "Bundled Content:Init");
}

TEST_F(PresetDocumentNodeTest, APresetFileHoldsTheSoundButNotTheSelection) {
  // A selection set by name alone needs no such file, so the node has something to save without a
  // preset being applied.
  mNode->SetSelectedPreset(TString(u"Chosen"), TString(u"Installed One"));
  const std::string presetPath = SandboxPath("Outside/Saved.xkdp");
  std::filesystem::create_directories(SandboxPath("Outside"));
  ASSERT_TRUE(mNode->SavePresetFile(PresetText(presetPath)));
  ExpectXmllintAccepts(presetPath);
  // xmllint ends with a status other than 0 when a path finds nothing, so this asserts that the
  // element is absent. The name and the modified flag are left out of a preset file, while the
  // library element and the gain are written.
  EXPECT_NE(XmllintExitStatus({"--xpath", "//SelectedPresetName", presetPath}), 0);
  EXPECT_NE(XmllintExitStatus({"--xpath", "//SelectedPresetIsModified", presetPath}), 0);
  EXPECT_EQ(XmllintExitStatus({"--xpath", "//SelectedPresetLibrary", presetPath}), 0);
  EXPECT_EQ(XmllintExitStatus({"--xpath", "//Gain", presetPath}), 0);
  // Outside the user folder: the base name without a library, and no list change.
  EXPECT_EQ(Selection(), ":Saved");

  const std::string documentPath = SandboxPath("Outside/Document.xml");
  // Saved as part of its document the same node keeps its name and flag, because there they
  // describe which preset the document was using.
  mRoot->SaveToXmlFile(PresetText(documentPath), 0);
  EXPECT_EQ(XmllintExitStatus({"--xpath", "//Preset/SelectedPresetName", documentPath}), 0);
  EXPECT_EQ(XmllintExitStatus({"--xpath", "//Preset/SelectedPresetIsModified", documentPath}), 0);
}

TEST_F(PresetDocumentNodeTest, ADocumentWithoutTheSelectionLoadsAnEmptyOne) {
  std::vector<uint8_t> bytes;
  mNode->MarkPresetModified();
  mNode->SaveToXmlMemory(bytes, 0);
  std::string text(bytes.begin(), bytes.end());
  for (const char* element : {"SelectedPresetName", "SelectedPresetLibrary", "SelectedPresetIsModified"}) {
    // The pattern takes one element with plain text inside. It cannot run past the closing tag,
    // because the text part excludes "<".
    text = std::regex_replace(text, std::regex("<" + std::string(element) + ">[^<]*</" + element + ">"), "");
  }
  // Makes sure that all three elements are gone. Had an element been written in another form, the
  // pattern would have missed it and the checks below would prove nothing.
  ASSERT_EQ(text.find("SelectedPreset"), std::string::npos);
  const TPtr<TPresetTestNode> loaded(new TPresetTestNode());
  // The flag is set before loading and is still set afterwards: a missing name and library come
  // back empty, but a missing flag does not clear the one the node has.
  loaded->MarkPresetModified();
  loaded->LoadFromXmlMemory(text.data(), text.size());
  EXPECT_EQ(PresetUtf8(loaded->SelectedPresetNameMember().Value()), "");
  EXPECT_EQ(PresetUtf8(loaded->SelectedPresetLibraryMember().Value()), "");
  EXPECT_TRUE(loaded->IsPresetModified());
  // No preset in the list matches the empty selection, so the index is -1 and not 0, which would
  // be Init.
  EXPECT_EQ(loaded->SelectedPresetIndex(), -1);
}

TEST_F(PresetDocumentNodeTest, ChangesBelowTheNodeMarkItModifiedButItsOwnBookkeepingDoesNot) {
  mNode->mGain = 0.9f;
  {
    // The scope gathers the changes inside the braces into one undo step on the root, which ends
    // with the block.
    const TManeuverScope step(mRoot.Get());
    mNode->MarkPresetModified();
    mNode->ClearPresetModified();
    // Resetting changes the gain, which marks the preset modified, and applying clears it.
    ASSERT_TRUE(mNode->ApplyPreset(0));
  }
  EXPECT_EQ(mNode->mGain.Value(), 0.5f);
  EXPECT_FALSE(mNode->IsPresetModified());
  {
    const TManeuverScope step(mRoot.Get());
    // Changes a child of the node and not the node itself, to show that the mark also comes from
    // below.
    mNode->mpChild->mLevel = 3;
  }
  EXPECT_TRUE(mNode->IsPresetModified());
  // One undo takes back both the level and the modified flag, since the mark was set inside the
  // same step as the change that caused it.
  mRoot->Undo();
  EXPECT_FALSE(mNode->IsPresetModified());
  EXPECT_EQ(mNode->mpChild->mLevel.Value(), 0);
}

TEST_F(PresetDocumentNodeTest, SteppingWrapsAroundTheCombinedList) {
  WritePresetFile("User/A.xkdp", 0.2f);
  WritePresetFile("User/B.xkdp", 0.3f);
  struct TStepCase {
    const char* mFromName;
    const char* mFromLibrary;
    bool mNext;
    const char* mSelected;
  };
  // The list is Init 0, A 1, B 2. From B the next index 3 wraps to 0, and from Init the previous
  // one wraps to 2. "Nowhere" is not in the list and has index -1, so stepping forward gives the
  // first preset and stepping back the last.
  const std::vector<TStepCase> cases{
      {"Init", "Bundled Content", true, "User Library:A"},
      {"A", "User Library", true, "User Library:B"},
      {"B", "User Library", true, "Bundled Content:Init"},
      {"Init", "Bundled Content", false, "User Library:B"},
      {"A", "User Library", false, "Bundled Content:Init"},
      {"Nowhere", "", true, "Bundled Content:Init"},
      {"Nowhere", "", false, "User Library:B"},
  };
  for (const TStepCase& testCase : cases) {
    mNode->SetSelectedPreset(PresetText(testCase.mFromName), PresetText(testCase.mFromLibrary));
    // Moves the gain away from the values of all three presets before each step.
    mNode->mGain = 0.9f;
    {
      const TManeuverScope step(mRoot.Get());
      // Stepping is done inside a scope that closes before the undo name is read. The step carries
      // the name "Apply Preset" whichever way it went.
      testCase.mNext ? mNode->SelectNextPreset() : mNode->SelectPreviousPreset();
    }
    EXPECT_EQ(Selection(), testCase.mSelected) << testCase.mFromName << (testCase.mNext ? " next" : " previous");
    EXPECT_EQ(PresetUtf8(mRoot->UndoChain().UndoName()), "Apply Preset");
  }
  // Init is applied by resetting: the gain went back to its default.
  mNode->SetSelectedPreset(TString(u"B"), TString(u"User Library"));
  // Compared with an earlier count and not with 1, because cases in the loop above already landed
  // on Init and reset the node.
  const int resets = mNode->mResets;
  mNode->SelectNextPreset();
  EXPECT_EQ(mNode->mResets, resets + 1);
  EXPECT_EQ(mNode->mGain.Value(), 0.5f);
}

TEST_F(PresetDocumentNodeTest, DeletingTheSelectedUserPresetSelectsInitAndKeepsTheSettings) {
  WritePresetFile("User/Doomed.xkdp", 0.3f);
  ASSERT_TRUE(mNode->ApplyPreset(UserIndex("Doomed")));
  EXPECT_EQ(mNode->mGain.Value(), 0.3f);
  EXPECT_EQ(Selection(), "User Library:Doomed");
  ASSERT_TRUE(mNode->DeletePreset(UserIndex("Doomed"), false));
  EXPECT_FALSE(Exists("User/Doomed.xkdp"));
  // Deleting removes the file but not the sound. The gain stays at 0.3 while Init stands for 0.5,
  // so Init is selected and marked modified at once.
  EXPECT_EQ(Selection(), "Bundled Content:Init modified");
  EXPECT_EQ(mNode->mGain.Value(), 0.3f);
  EXPECT_TRUE(UserNames().empty());
}

TEST_F(PresetDocumentNodeTest, RenamingTheSelectedPresetFollowsItIntoItsNewFolder) {
  WritePresetFile("User/Old/Name.xkdp", 0.3f);
  ASSERT_TRUE(mNode->ApplyPreset(UserIndex("Old/Name")));
  // The path part of the name moves the file into another sub-folder, which is created on the way.
  // The selection follows, because the renamed preset was the selected one.
  ASSERT_TRUE(mNode->RenamePreset(UserIndex("Old/Name"), TString(u"New/Name")));
  EXPECT_TRUE(Exists("User/New/Name.xkdp"));
  // The emptied sub-folder goes with the move.
  EXPECT_FALSE(Exists("User/Old"));
  EXPECT_EQ(Selection(), "User Library:New/Name");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"User Library:New/Name"}));
}

TEST_F(PresetDocumentNodeTest, APresetThatFailsToLoadLeavesSelectionAndFlag) {
  WriteFileQuietly("User/Broken.xkdp", "<not xml");
  // The selection and the flag are set to something no successful load would leave, so a partial
  // change by one of the three calls below would show.
  mNode->SetSelectedPreset(TString(u"Before"), TString(u"Installed One"));
  mNode->MarkPresetModified();
  EXPECT_FALSE(mNode->ApplyPreset(UserIndex("Broken")));
  EXPECT_EQ(Selection(), "Installed One:Before modified");
  EXPECT_FALSE(mNode->LoadPresetFile(SandboxText("User/Broken.xkdp")));
  EXPECT_EQ(Selection(), "Installed One:Before modified");
  // This file already lies in the user folder, so the import fails at reading it and not at
  // copying.
  EXPECT_FALSE(mNode->ImportPresetFile(SandboxText("User/Broken.xkdp")));
  EXPECT_EQ(Selection(), "Installed One:Before modified");
}

TEST_F(PresetDocumentNodeTest, LoadingAFileFromOutsideSelectsItsBaseNameWithoutALibrary) {
  WritePresetFile("Outside/Twin.xkdp", 0.4f);
  WritePresetFile("User/Twin.xkdp", 0.6f);
  ASSERT_TRUE(mNode->LoadPresetFile(SandboxText("Outside/Twin.xkdp")));
  EXPECT_EQ(mNode->mGain.Value(), 0.4f);
  EXPECT_EQ(Selection(), ":Twin");
  // Two presets share the name "Twin". The selection holds no library, so the index is found by
  // the name alone and points to the user's preset, although the gain of 0.4 came from the file
  // outside.
  EXPECT_EQ(mNode->SelectedPresetIndex(), UserIndex("Twin"));
}

TEST_F(PresetDocumentNodeTest, ImportingCopiesIntoTheUserFolderAndKeepsAFileImportedFromThere) {
  WritePresetFile("Outside/Gift.xkdp", 0.4f);
  // Importing copies the file and also selects the copy, so the selection names the user library
  // and not the place the file came from.
  ASSERT_TRUE(mNode->ImportPresetFile(SandboxText("Outside/Gift.xkdp")));
  EXPECT_TRUE(Exists("User/Gift.xkdp"));
  EXPECT_EQ(Selection(), "User Library:Gift");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"User Library:Gift"}));

  // Copying a file onto itself would put it into the Trash first.
  AnswerQuestions(1);
  // Importing from the user folder itself must leave the file in place and still load it. The gain
  // of 0.4 shows that its content survived.
  ASSERT_TRUE(mNode->ImportPresetFile(SandboxText("User/Gift.xkdp")));
  EXPECT_TRUE(Exists("User/Gift.xkdp"));
  EXPECT_EQ(mNode->mGain.Value(), 0.4f);
}

TEST_F(PresetDocumentNodeTest, AUserPresetSaveTellsOnlyNodesOfItsClass) {
  // Neither node belongs to the document of the saving node, so a notification can reach them only
  // through the shared broadcast.
  const TPtr<TPresetTestNode> sameClass(new TPresetTestNode());
  const TPtr<TOtherPresetTestNode> otherClass(new TOtherPresetTestNode());
  TPresetBangCounter same;
  TPresetBangCounter other;
  sameClass->PresetListChangedObservable().AddNotifier(&same, &TPresetBangCounter::OnBang);
  otherClass->PresetListChangedObservable().AddNotifier(&other, &TPresetBangCounter::OnBang);

  ASSERT_TRUE(mNode->SaveUserPresetAs(TString(u"Shared"), false));
  // Lets pending work finish before counting. Otherwise the 0 of the other class might only mean
  // that its notification had not arrived yet.
  PumpUntilIdle();
  EXPECT_EQ(same.mCount, 1);
  EXPECT_EQ(other.mCount, 0);

  // An empty name speaks to every class.
  PresetListChangedBroadcast()->SetValueAlways(TString());
  EXPECT_EQ(same.mCount, 2);
  EXPECT_EQ(other.mCount, 1);
  // Both counters are on the stack and are taken off before they go out of scope.
  sameClass->PresetListChangedObservable().RemoveNotifier(&same, &TPresetBangCounter::OnBang);
  otherClass->PresetListChangedObservable().RemoveNotifier(&other, &TPresetBangCounter::OnBang);
}

TEST_F(PresetDocumentNodeTest, LibraryFoldersFollowTheConfiguredPathsAndElseTheDocumentsFolder) {
  // No folder is configured at this point, so the user and installed libraries resolve below the
  // documents folder, while the factory library always sits with the program's resources.
  TDirectory documents = DocumentsDirectory();
  EXPECT_EQ(PresetUtf8(GetUserLibraryPath().Path()), PresetUtf8(documents.Path()) + "Korvane Lumbo/User Library/");
  EXPECT_EQ(PresetUtf8(GetInstalledLibrariesPath().Path()),
            PresetUtf8(documents.Path()) + "Korvane Lumbo/Installed Libraries/");
  EXPECT_EQ(PresetUtf8(GetFactoryLibraryPath().Path()), PresetUtf8(ResourceBaseDirectory().Path()) + "Library/");

  SetConfiguredUserLibraryPath(SandboxFolder("User/"));
  SetConfiguredInstalledLibrariesPath(SandboxFolder("Installed/"));
  EXPECT_EQ(PresetUtf8(GetUserLibraryPath().Path()), SandboxPath("User/"));
  EXPECT_EQ(PresetUtf8(GetInstalledLibrariesPath().Path()), SandboxPath("Installed/"));

  // The editor's invalidation reaches the lists below the user library.
  mNode->UserPresets();
  // Moves the user library one level up to the sandbox root, which makes "User/" a folder below
  // it. Its list was read just before, so the cache has an entry that the invalidation can mark
  // stale.
  SetConfiguredUserLibraryPath(SandboxFolder(""));
  InvalidateUserLibraryPresetLists();
  EXPECT_TRUE(TPresetFileCache::Instance()->FindEntry(SandboxFolder("User/"))->IsStale());
  // Empty directories bring back the default places. The configured paths outlive the node, so
  // they are reset here to keep them out of later tests.
  SetConfiguredUserLibraryPath(TDirectory());
  SetConfiguredInstalledLibrariesPath(TDirectory());
  EXPECT_EQ(PresetUtf8(GetUserLibraryPath().Path()), PresetUtf8(documents.Path()) + "Korvane Lumbo/User Library/");
}

}  // namespace
