// The product's preference document: what it writes, how it repairs what it reads, the user
// library it prepares, and how the instances of one process keep their preferences in step.

#include "shell/prefs/LumboPrefs.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "gui/widgets/NodeListPreset.h"
#include "views/browser/DiskBrowserPreferences.h"
#include "tests/shell/PrefsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using LumboPrefsTest = LumboPrefsFixture;

// Gives plain strings, so that the checks can compare with literals and print readable failures.
std::string PrefsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A Config.xml holding only the given elements below the root.
std::string ConfigText(const std::string& elements) {
  // The elements go in as they are, without escaping, so callers pass finished XML. The document
  // is otherwise bare, which leaves each member not named in it to the loading code.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LumboPrefs doc_version=\"0\">\n" + elements +
         "</LumboPrefs>\n";
}

// `lists` inner lists of `presets` presets each, named "p<list>-<preset>".
std::string DirectoryPresetsText(int lists, int presets) {
  // The outer list's items and the presets inside them use the same element name, DirectoryPreset,
  // and differ only by depth. For 1 list of 2 presets the result holds one outer DirectoryPreset
  // with two inner ones, named p0-0 and p0-1. The names carry both indices, so a check can tell
  // which entries survived a repair.
  std::string text = "<DirectoryPresets>";
  for (int list = 0; list < lists; ++list) {
    text += "<DirectoryPreset>";
    for (int preset = 0; preset < presets; ++preset) {
      text += "<DirectoryPreset><SelectedNodeName>p" + std::to_string(list) + "-" + std::to_string(preset) +
              "</SelectedNodeName></DirectoryPreset>";
    }
    text += "</DirectoryPreset>";
  }
  return text + "</DirectoryPresets>\n";
}

// A list element `name` of `count` items `item` with the value.
std::string ListText(const std::string& name, const std::string& item, int count, const std::string& value) {
  // A count of 2 with item "FileListShowSizeItem" and value "true" gives two such elements in one
  // parent; a count of 0 gives an empty parent.
  std::string text = "<" + name + ">";
  for (int i = 0; i < count; ++i) {
    text += "<" + item + ">" + value + "</" + item + ">";
  }
  return text + "</" + name + ">\n";
}

// The six lists that hold one entry for each browser mode, all with the same count. Their values
// differ from what the repair pads with (false, an empty text, alphabetic sorting), so a loaded
// entry can be told from an added one.
std::string FileListsText(int count) {
  return ListText("FileListShowAllOptions", "FileListShowAllOption", count, "true") +
         ListText("FileListShowSearchFieldOptions", "FileListShowSearchFieldOption", count, "true") +
         ListText("FileListSearchFieldStrings", "FileListSearchFieldString", count, "abc") +
         ListText("FileListSortOptions", "FileListSortOption", count, "Size") +
         ListText("FileListShowSize", "FileListShowSizeItem", count, "true") +
         ListText("FileListShowModificationDate", "FileListShowModificationDateItem", count, "true");
}

// Pins the layout of the saved file: the members' order, the comments between them, the sizes of
// the nested lists and a number of default values. A member that is added, moved or renamed in the
// document has to be changed in the list here too.
TEST_F(LumboPrefsTest, AFreshSaveHoldsTheMembersInOrderWithTheGroupComments) {
  TLumboPrefs& prefs = StartPreferences();
  prefs.Save();
  ExpectXmllintAccepts(ConfigPath());
  EXPECT_EQ(XPath("name(/*)"), "LumboPrefs");
  // The empty version writes no element.
  const std::vector<std::string> members = {
      "GraphPortPrefs", "AudioIO", "MidiIO", "BaseViewsPrefs", "PlayerPrefs", "PatternEditorPrefs",
      "SampleEditorPrefs", "InstrumentEditorPrefs", "KorvaneTrackDspsPrefs", "SongViewsPrefs", "SkinColors",
      "DirectoryPresets",
      "LastBrowsedDirectories",
      "FileListShowAllOptions", "FileListShowSearchFieldOptions", "FileListSearchFieldStrings",
      "FileListSortOptions", "FileListShowSize", "FileListShowModificationDate", "AutomaticallyCheckForUpdates",
      "DiskBrowserIsVisible", "DiskBrowserWidth", "SampleNavigatorWidth", "AlwaysStartInCompactMode",
      "EditorIsVisible",
  };
  std::vector<std::string> written;
  // XPath results arrive as text, hence the conversion here and the quoted numbers in the checks
  // below. XPath positions start at 1, not 0.
  const int count = std::stoi(XPath("count(/LumboPrefs/*)"));
  for (int i = 1; i <= count; ++i) {
    written.push_back(XPath("name(/LumboPrefs/*[" + std::to_string(i) + "])"));
  }
  // Comparing the whole vector catches a wrong order as well as a missing or an extra element. An
  // empty LastIgnoredVersionUpdate element, for example, would fail here.
  EXPECT_EQ(written, members);
  struct TCommentCase {
    const char* mComment;
    const char* mFollowing;
  };
  const TCommentCase comments[] = {
      {"External Prefs", "AudioIO"},
      {"Skin Colors", "SkinColors"},
      {"Disk Browser", "DirectoryPresets"},
      {"Version Checks", "AutomaticallyCheckForUpdates"},
      {"Views", "DiskBrowserIsVisible"},
  };
  // The filter on the following siblings drops the white space between elements but keeps
  // comments, and [1] takes the nearest one left. If another comment came first, its name would be
  // empty and the check would fail, so each comment must stand directly before its element.
  for (const TCommentCase& comment : comments) {
    EXPECT_EQ(XPath(std::string("name(/LumboPrefs/comment()[.='") + comment.mComment +
                    "']/following-sibling::node()[self::* or self::comment()][1])"),
              comment.mFollowing)
        << comment.mComment;
  }
  // On the preceding axis [1] is the nearest element going backwards, so this fixes the other side
  // of the comment as well: nothing but SongViewsPrefs comes right before it.
  EXPECT_EQ(XPath("name(/LumboPrefs/comment()[.='Skin Colors']/preceding-sibling::*[1])"), "SongViewsPrefs");
  EXPECT_EQ(XPath("count(/LumboPrefs/DirectoryPresets/DirectoryPreset)"), "3");
  for (int list = 1; list <= 3; ++list) {
    EXPECT_EQ(XPath("count(/LumboPrefs/DirectoryPresets/DirectoryPreset[" + std::to_string(list) + "]/*)"), "4");
  }
  EXPECT_EQ(XPath("string(/LumboPrefs/PlayerPrefs/NumberOfConcurrentAudioThreads)"), "1");
  EXPECT_EQ(XPath("string(/LumboPrefs/PlayerPrefs/AutoPanicIsOn)"), "false");
  EXPECT_EQ(XPath("string(/LumboPrefs/GraphPortPrefs/WindowedModeSize)"), "1320,720");
  EXPECT_EQ(XPath("string(/LumboPrefs/GraphPortPrefs/WindowedModePosition)"), "-1,-1");
  EXPECT_EQ(XPath("string(/LumboPrefs/GraphPortPrefs/UseRightSideModifiersAsMappableKeys)"), "true");
  EXPECT_EQ(XPath("string(/LumboPrefs/PatternEditorPrefs/PatternHSpacing)"), "2");
  EXPECT_EQ(XPath("string(/LumboPrefs/PatternEditorPrefs/PatternVSpacing)"), "2");
  EXPECT_EQ(XPath("string(/LumboPrefs/PatternEditorPrefs/PatternFont)"), "Normal");
  EXPECT_EQ(XPath("string(/LumboPrefs/SampleEditorPrefs/RenderSampleFxUseTrackDsps)"), "false");
  EXPECT_EQ(XPath("string(/LumboPrefs/BaseViewsPrefs/LockFocusToMiddleFrame)"), "false");
  EXPECT_EQ(XPath("string(/LumboPrefs/BaseViewsPrefs/PresetChooserDialogAutoClose)"), "false");
  // The mapping overlay's mode is not written anywhere in the document, not even under another
  // parent.
  EXPECT_EQ(XPath("count(//MappingFrameMode)"), "0");
  EXPECT_EQ(XPath("count(/LumboPrefs/BaseViewsPrefs/ColorPickerUserColors/*)"), "32");
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
}

// Each case writes a small file, loads it and checks what the repair made of it. The repairs are
// silent: none of these files may produce a status message.
TEST_F(LumboPrefsTest, LoadingRepairsWhatTheFileHolds) {
  struct TRepairCase {
    const char* mName;
    std::string mElements;
    std::function<void(TLumboPrefs&)> mCheck;
  };
  // Both indices must be in range, so the cases check the counts with ASSERT before they ask for a
  // name.
  const auto presetName = [](TLumboPrefs& prefs, int list, int preset) {
    return PrefsUtf8(prefs.DirectoryPresets().At(list)->At(preset)->mSelectedNodeName.Value());
  };
  const auto windowSize = [] { return TGraphPortPrefs::Instance()->mWindowedModeSize.Value(); };
  // The checks are lambdas that return nothing, as the ASSERT macros require. A failed ASSERT
  // leaves only its lambda, so the loop below still releases the preferences and removes the file.
  const TRepairCase cases[] = {
      {"5 lists of 6 presets", DirectoryPresetsText(5, 6),
       [&](TLumboPrefs& prefs) {
         // Five lists of six are cut to three lists of four. The cut takes the surplus from the
         // end: the last entry left, at 2 and 3, is still the one the file called p2-3.
         ASSERT_EQ(prefs.DirectoryPresets().Count(), 3);
         for (int list = 0; list < 3; ++list) {
           ASSERT_EQ(prefs.DirectoryPresets().At(list)->Count(), 4);
         }
         EXPECT_EQ(presetName(prefs, 2, 3), "p2-3");
       }},
      {"1 list of 2 presets", DirectoryPresetsText(1, 2),
       [&](TLumboPrefs& prefs) {
         // One list of two is filled up to the same three by four. The presets p0-0 and p0-1 stay
         // in front, and the added ones have neither a folder name nor a tree.
         ASSERT_EQ(prefs.DirectoryPresets().Count(), 3);
         ASSERT_EQ(prefs.DirectoryPresets().At(0)->Count(), 4);
         ASSERT_EQ(prefs.DirectoryPresets().At(2)->Count(), 4);
         EXPECT_EQ(presetName(prefs, 0, 1), "p0-1");
         EXPECT_EQ(presetName(prefs, 0, 2), "");
         EXPECT_EQ(prefs.DirectoryPresets().At(0)->At(3)->mTreeInfo.Root(), nullptr);
         EXPECT_EQ(presetName(prefs, 1, 0), "");
       }},
      {"small window", "<GraphPortPrefs><WindowedModeSize>800,500</WindowedModeSize></GraphPortPrefs>\n",
       [&](TLumboPrefs&) { EXPECT_EQ(windowSize(), TPointT<int>(1080, 600)); }},
      {"wide window", "<GraphPortPrefs><WindowedModeSize>1500,500</WindowedModeSize></GraphPortPrefs>\n",
       [&](TLumboPrefs&) { EXPECT_EQ(windowSize(), TPointT<int>(1500, 600)); }},
      {"threads and auto-panic",
       "<PlayerPrefs><AutoPanicIsOn>true</AutoPanicIsOn>"
       "<NumberOfConcurrentAudioThreads>4</NumberOfConcurrentAudioThreads></PlayerPrefs>\n",
       [&](TLumboPrefs&) {
         // A file can ask for 4 threads and auto-panic, but loading puts both back to the values
         // that a fresh save writes, 1 and false.
         EXPECT_EQ(TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads.Value(), 1);
         EXPECT_FALSE(TPlayerPrefs::Instance()->mAutoPanicIsOn.Value());
       }},
      {"focus lock", "<BaseViewsPrefs><LockFocusToMiddleFrame>true</LockFocusToMiddleFrame></BaseViewsPrefs>\n",
       [&](TLumboPrefs&) { EXPECT_FALSE(TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.Value()); }},
      {"mapping overlay", "<BaseViewsPrefs><MappingFrameMode>Macro Mapping</MappingFrameMode></BaseViewsPrefs>\n",
       [&](TLumboPrefs&) { EXPECT_EQ(TBaseViewsPrefs::Instance()->mMappingFrameMode.Value(), 0); }},
      {"editor shown, compact start",
       "<AlwaysStartInCompactMode>true</AlwaysStartInCompactMode><EditorIsVisible>true</EditorIsVisible>\n",
       [&](TLumboPrefs& prefs) { EXPECT_FALSE(prefs.mEditorIsVisible.Value()); }},
      {"editor shown, no compact start",
       "<AlwaysStartInCompactMode>false</AlwaysStartInCompactMode><EditorIsVisible>true</EditorIsVisible>\n",
       [&](TLumboPrefs& prefs) { EXPECT_TRUE(prefs.mEditorIsVisible.Value()); }},
      {"lists of 1", FileListsText(1),
       [&](TLumboPrefs& prefs) {
         // The single entry from the file stays at index 0, and two entries with the default value
         // follow it.
         ASSERT_EQ(prefs.mFileListSortOptions.Count(), 3);
         EXPECT_EQ(prefs.mFileListSortOptions.At(0)->Value(), TDiskBrowserView::kSortSize);
         EXPECT_EQ(prefs.mFileListSortOptions.At(2)->Value(), TDiskBrowserView::kSortAlphabetic);
         // These four lists hold booleans and share a type, so one loop over their addresses
         // covers them. The text list and the sort list are checked on their own.
         for (auto* list : {&prefs.mFileListShowAllOptions, &prefs.mFileListShowSearchFieldOptions,
                            &prefs.mFileListShowSize, &prefs.mFileListShowModificationDate}) {
           ASSERT_EQ(list->Count(), 3);
           EXPECT_TRUE(list->At(0)->Value());
           EXPECT_FALSE(list->At(1)->Value());
         }
         ASSERT_EQ(prefs.mFileListSearchFieldStrings.Count(), 3);
         EXPECT_EQ(PrefsUtf8(prefs.mFileListSearchFieldStrings.At(0)->Value()), "abc");
         EXPECT_EQ(PrefsUtf8(prefs.mFileListSearchFieldStrings.At(2)->Value()), "");
       }},
      {"lists of 7", FileListsText(7),
       [&](TLumboPrefs& prefs) {
         for (auto* list : {&prefs.mFileListShowAllOptions, &prefs.mFileListShowSearchFieldOptions,
                            &prefs.mFileListShowSize, &prefs.mFileListShowModificationDate}) {
           // Of seven entries the first three remain, with their loaded values.
           ASSERT_EQ(list->Count(), 3);
           EXPECT_TRUE(list->At(2)->Value());
         }
         EXPECT_EQ(prefs.mFileListSortOptions.Count(), 3);
         EXPECT_EQ(prefs.mFileListSearchFieldStrings.Count(), 3);
       }},
      {"empty ignored version", "<LastIgnoredVersionUpdate></LastIgnoredVersionUpdate>\n",
       [&](TLumboPrefs& prefs) {
         // The loop sets version 1.4.5 before the load, so an equal default version shows that the
         // empty element really cleared it. The cleared version also has to rank below 0.0.1, or
         // an update would count as ignored.
         EXPECT_EQ(prefs.mLastIgnoredVersionUpdate.Value(), TProductVersion());
         EXPECT_FALSE(prefs.mLastIgnoredVersionUpdate.Value() >= TProductVersion(0, 0, 1));
       }},
  };
  // Every case gets preferences of its own, so no repaired value carries over to the next one.
  for (const TRepairCase& repair : cases) {
    SCOPED_TRACE(repair.mName);
    TLumboPrefs& prefs = StartPreferences();
    // Only the case with the empty version element looks at this value; it needs something there
    // for the load to clear.
    prefs.mLastIgnoredVersionUpdate = TProductVersion(1, 4, 5);
    WriteTextFile(ConfigPath(), ConfigText(repair.mElements));
    prefs.Load();
    EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
    repair.mCheck(prefs);
    ReleasePreferences();
    // Without this the next case would start its preferences beside the file of this one.
    std::filesystem::remove(ConfigPath());
  }
}

// The repair also runs when the XML cannot be read. Both values are set in memory beforehand to
// something it changes: the window goes from 800 by 500 to 1080 by 600, and the editor ends up
// hidden.
TEST_F(LumboPrefsTest, AFileThatDoesNotLoadIsReportedAndStillRepaired) {
  TLumboPrefs& prefs = StartPreferences();
  prefs.mEditorIsVisible = true;
  TGraphPortPrefs::Instance()->mWindowedModeSize = TPointT<int>(800, 500);
  // The text breaks off inside a closing tag, so the parser has to fail.
  WriteTextFile(ConfigPath(), "<LumboPrefs><EditorIsVisible>true</Editor");
  prefs.Load();
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  // A failed ASSERT stops the test here, before status[0] would reach into an empty vector.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mSeverity, 2);
  EXPECT_FALSE(status[0].mText.empty());
  EXPECT_FALSE(prefs.mEditorIsVisible.Value());
  EXPECT_EQ(TGraphPortPrefs::Instance()->mWindowedModeSize.Value(), TPointT<int>(1080, 600));
}

// The counterpart of the broken file: with no file at all, Load() reports nothing and leaves the
// values in memory alone. The window keeps its 800 by 500, which the repair would have raised.
TEST_F(LumboPrefsTest, AMissingFileIsNoErrorAndRunsNoRepair) {
  TLumboPrefs& prefs = StartPreferences();
  prefs.mEditorIsVisible = true;
  TGraphPortPrefs::Instance()->mWindowedModeSize = TPointT<int>(800, 500);
  prefs.Load();
  EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
  EXPECT_TRUE(prefs.mEditorIsVisible.Value());
  EXPECT_EQ(TGraphPortPrefs::Instance()->mWindowedModeSize.Value(), TPointT<int>(800, 500));
}

// The file gives two of the three modes an entry, which covers three situations: a folder that is
// gone, one that exists, and no entry at all.
TEST_F(LumboPrefsTest, LastBrowsedFoldersThatAreGoneFallBackToTheModesDefault) {
  const std::string kept = ResourcesFolder() + "Elsewhere/";
  std::filesystem::create_directories(kept);
  TLumboPrefs& prefs = StartPreferences();
  const auto entry = [](const std::string& folder) {
    // The tree text is a single root at depth 0 named /x/. It matches neither folder, so the
    // checks can see whether the repair replaced the tree too.
    return "<LastBrowsedDirectory><TreeInfo>?0?/x/</TreeInfo><SelectedNodeName>" + folder +
           "</SelectedNodeName></LastBrowsedDirectory>";
  };
  WriteTextFile(ConfigPath(), ConfigText("<LastBrowsedDirectories>" + entry("/no/such/folder/") + entry(kept) +
                                         "</LastBrowsedDirectories>\n"));
  prefs.Load();
  ASSERT_EQ(prefs.LastBrowsedDirectories().Count(), 3);
  const auto selected = [&](int mode) {
    return PrefsUtf8(prefs.LastBrowsedDirectories().At(mode)->mSelectedNodeName.Value());
  };
  // Mode 0 loses both parts of its entry: the missing folder becomes the mode's default, and the
  // tree is rebuilt from the library as its root.
  EXPECT_EQ(selected(0), ResourcesFolder() + "Library/Instruments/");
  EXPECT_EQ(PrefsUtf8(prefs.LastBrowsedDirectories().At(0)->mTreeInfo.ToString()),
            "?0?" + ResourcesFolder() + "Library/");
  // Mode 1 names an existing folder, so its entry stays as read, including a tree that does not
  // contain that folder.
  EXPECT_EQ(selected(1), kept);
  EXPECT_EQ(PrefsUtf8(prefs.LastBrowsedDirectories().At(1)->mTreeInfo.ToString()), "?0?/x/");
  // The padded third entry has a tree but no folder: it gets the library itself.
  EXPECT_EQ(selected(2), ResourcesFolder() + "Library/");
}

// No preferences are started here; the function finds or creates the folder by itself at each
// call. That is why the same call gives another answer once the obstacle is gone.
TEST_F(LumboPrefsTest, ADefaultFolderThatCannotBeMadeIsThePluginsFolder) {
  // A plain file with the library's name makes it impossible to create the directory or anything
  // below it.
  WriteTextFile(ResourcesFolder() + "Library", "a file where the folder would be");
  for (int mode : {0, 1, 2}) {
    EXPECT_EQ(DefaultLibraryFolderForBrowserMode(mode).Path(), ModuleDirectory().Path()) << mode;
  }
  std::filesystem::remove(ResourcesFolder() + "Library");
  // With the file removed, the call creates Library/Samples/, and its parent with it, before it
  // returns the path.
  EXPECT_EQ(PrefsUtf8(DefaultLibraryFolderForBrowserMode(1).Path()), ResourcesFolder() + "Library/Samples/");
  EXPECT_TRUE(std::filesystem::is_directory(ResourcesFolder() + "Library/Samples/"));
}

// Starting the preferences is enough to create the folders; nothing is loaded or saved in this
// test.
TEST_F(LumboPrefsTest, TheUserLibraryGainsItsFoldersAndTheBrowsersTheirLibrary) {
  TLumboPrefs& prefs = StartPreferences();
  for (const char* folder : {"Effect Chains", "Effect Presets", "Instruments", "Modulation Sets", "Multi-Samples",
                             "Phrases", "Phrase Scripts", "Samples"}) {
    EXPECT_TRUE(std::filesystem::is_directory(UserLibraryFolder() + folder)) << folder;
  }
  const TNodeListPreset& instruments = *prefs.LastBrowsedDirectories().At(0);
  EXPECT_EQ(PrefsUtf8(instruments.mTreeInfo.ToString()), "?0?" + ResourcesFolder() + "Library/");
  EXPECT_EQ(PrefsUtf8(instruments.mSelectedNodeName.Value()), ResourcesFolder() + "Library/Instruments/");
  // The root starts unfolded, so the browser shows the folders below it.
  EXPECT_FALSE(instruments.mTreeInfo.Root()->IsFolded());
}

// Each node is written as ?depth?name, parents before their children. The children of a folded
// node are left out: B is never unfolded here, so y does not appear, while x below the unfolded A
// does.
TEST_F(LumboPrefsTest, TreeTextsListTheUnfoldedPartOfTheTree) {
  const TPtr<TNodeListViewNode> root(new TNodeListViewNode(TString(u"L")));
  root->SetFolded(false);
  TNodeListViewNode* a = root->AddChild(new TNodeListViewNode(TString(u"A")));
  a->SetFolded(false);
  a->AddChild(new TNodeListViewNode(TString(u"x")));
  TNodeListViewNode* b = root->AddChild(new TNodeListViewNode(TString(u"B")));
  b->AddChild(new TNodeListViewNode(TString(u"y")));
  TLinearNodeTreeRepresentation tree;
  tree.SetRoot(root);
  EXPECT_EQ(PrefsUtf8(tree.ToString()), "?0?L?1?A?2?x?1?B");

  TLinearNodeTreeRepresentation read;
  // Folding is not written as such but follows from the text. A comes back unfolded because a
  // child is listed below it, and B comes back folded because none is.
  read.FromString(tree.ToString());
  EXPECT_EQ(PrefsUtf8(read.ToString()), "?0?L?1?A?2?x?1?B");
  ASSERT_NE(read.Root(), nullptr);
  ASSERT_EQ(read.Root()->Children().size(), 2u);
  EXPECT_FALSE(read.Root()->Children()[0]->IsFolded());
  EXPECT_TRUE(read.Root()->Children()[1]->IsFolded());

  struct TTreeTextCase {
    const char* mText;
    const char* mReadBack;
  };
  // Reading stops at the first entry that does not fit and keeps what came before it. An entry
  // fails when a first node is not at depth 0, when the depth jumps by more than one (L at 0, then
  // x at 2), when a second root appears, or when the name is empty.
  const TTreeTextCase cases[] = {
      {"", ""}, {"abc", ""}, {"?1?x", ""}, {"?0?L?2?x", "?0?L"}, {"?0?L?1?A?0?M", "?0?L?1?A"}, {"?0?", ""}, {"?0?L?1?", "?0?L"},
  };
  for (const TTreeTextCase& treeCase : cases) {
    // The same object is read into each time, so a text without a usable root must also clear the
    // tree of the text before it.
    read.FromString(TString(treeCase.mText));
    EXPECT_EQ(PrefsUtf8(read.ToString()), treeCase.mReadBack) << treeCase.mText;
  }
}

// Counts the loads that the bang announces.
class TPrefsLoadCounter : public TObserver {
public:
  TPrefsLoadCounter() : TObserver(kThreadRoleNone) {}
  // The observable can send other codes too; only kDidChange counts as one finished load.
  void OnLoaded(TObservable*, int code) { mLoads += code == TObservable::kDidChange ? 1 : 0; }
  int mLoads = 0;
};

// Two instances share one Config.xml within the process. Which instance a call such as
// StartPreferences() works for depends on the current global storage, so calls for the second one
// stand inside a TGlobalStorageScope.
TEST_F(LumboPrefsTest, ADirectSaveReloadsTheOtherInstances) {
  TLumboPrefs& first = StartPreferences();
  const int32_t otherInstance = CreateGlobalStorage();
  TLumboPrefs* second = nullptr;
  {
    const TGlobalStorageScope other(otherInstance);
    second = &StartPreferences();
    // The first instance's save must not carry its own editor visibility over, so the second one
    // gets a value to defend.
    second->mEditorIsVisible = true;
  }
  EXPECT_EQ(PreferencesUserCount(), 2);
  const TPtr<TPrefsLoadCounter> loads(new TPrefsLoadCounter());
  second->LoadedObservable().AddNotifier(loads.Get(), &TPrefsLoadCounter::OnLoaded);

  first.mDiskBrowserWidth = 300;
  // Nothing is pumped between the save and the checks, so the other instance has to be reloaded by
  // the time this call returns.
  first.SaveToXmlFile(ConfigFilePath(), 0);
  EXPECT_EQ(loads->mLoads, 1);
  EXPECT_EQ(second->mDiskBrowserWidth.Value(), 300);
  EXPECT_TRUE(second->mEditorIsVisible.Value()) << "each instance keeps its own editor's visibility";
  {
    const TGlobalStorageScope other(otherInstance);
    EXPECT_TRUE(second->HasObservableMember(second->mEditorIsVisible));
  }

  first.SaveToXmlFile(ConfigFilePath(), 0);
  EXPECT_EQ(loads->mLoads, 1) << "the same text informs nobody";
  first.mDiskBrowserWidth = 310;
  // The width differs from the saved 300, so this save does write a new text. The second instance
  // keeps 300 because Save() does not announce the change, unlike SaveToXmlFile() above.
  first.Save();
  EXPECT_EQ(loads->mLoads, 1) << "the shut-down's save informs nobody";
  EXPECT_EQ(second->mDiskBrowserWidth.Value(), 300);

  // The observer is taken off while the second instance's preferences still exist; they are
  // released right after this.
  second->LoadedObservable().RemoveNotifier(loads.Get(), &TPrefsLoadCounter::OnLoaded);
  {
    const TGlobalStorageScope other(otherInstance);
    ReleasePreferences();
    EXPECT_EQ(GetApplicationPreferences(), nullptr);
  }
  // The users share one change channel. It outlasts the release of the second instance and goes
  // away with the last user.
  EXPECT_EQ(PreferencesUserCount(), 1);
  EXPECT_NE(PreferencesChangeChannel(), nullptr);
  ReleasePreferences();
  EXPECT_EQ(PreferencesUserCount(), 0);
  EXPECT_EQ(PreferencesChangeChannel(), nullptr);
  EXPECT_EQ(GetApplicationPreferences(), nullptr);
  // Work still queued from the reloads runs before the second storage is destroyed.
  PumpUntilIdle();
  DestroyGlobalStorage(otherInstance);
}

// The interface hands out the stored presets themselves: the checks compare pointers, so a browser
// that changes a preset changes the preferences directly.
TEST_F(LumboPrefsTest, TheBrowsersReachTheirStoredFoldersThroughTheInstalledInterfaceOnly) {
  TLumboPrefs& first = StartPreferences();
  TDiskBrowserPreferences* browsers = InstalledDiskBrowserPreferences();
  ASSERT_NE(browsers, nullptr);
  EXPECT_EQ(browsers->FolderPreset(1, 3), first.DirectoryPresets().At(1)->At(3));
  EXPECT_EQ(browsers->LastBrowsedFolder(2), first.LastBrowsedDirectories().At(2));
  // The valid range is modes 0 to 2 and presets 0 to 3. Each pair steps over one of these limits
  // by one and has to give null.
  for (const auto& [mode, index] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 4}}) {
    EXPECT_EQ(browsers->FolderPreset(mode, index), nullptr) << mode << " " << index;
  }
  EXPECT_EQ(browsers->LastBrowsedFolder(3), nullptr);

  const int32_t otherInstance = CreateGlobalStorage();
  TLumboPrefs* second = nullptr;
  {
    const TGlobalStorageScope other(otherInstance);
    second = &StartPreferences();
    EXPECT_NE(InstalledDiskBrowserPreferences(), browsers) << "one per instance";
  }
  const TPtr<TPrefsLoadCounter> loads(new TPrefsLoadCounter());
  second->LoadedObservable().AddNotifier(loads.Get(), &TPrefsLoadCounter::OnLoaded);
  // The change goes into the first instance's preferences through the pointer and is not yet in
  // the file. The second instance sees it only after the save and the reload that follows.
  browsers->FolderPreset(0, 0)->mSelectedNodeName.SetValue(TString(u"/stored/"));
  browsers->SavePreferences();
  EXPECT_EQ(loads->mLoads, 1) << "a browser's save tells the other instances";
  EXPECT_EQ(second->DirectoryPresets().At(0)->At(0)->mSelectedNodeName.Value(), TString(u"/stored/"));
  second->LoadedObservable().RemoveNotifier(loads.Get(), &TPrefsLoadCounter::OnLoaded);
  {
    const TGlobalStorageScope other(otherInstance);
    ReleasePreferences();
    // The interface is withdrawn together with the preferences of its instance, so a browser has
    // to be ready for null after the release.
    EXPECT_EQ(InstalledDiskBrowserPreferences(), nullptr);
  }
  ReleasePreferences();
  EXPECT_EQ(InstalledDiskBrowserPreferences(), nullptr);
  PumpUntilIdle();
  DestroyGlobalStorage(otherInstance);
}

}  // namespace
