// Editing the sample navigator's list: reordering and copying rows by drag and drop, dropping
// sample files, copy and paste through the sample clipboard, renaming one or several samples in
// place and saving all samples into a folder, each checked on the model and undone.

#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "gui/widgets/text/TextField.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/views/instrument/SampleNavigatorTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/instrument/SampleNavigatorListDragContent.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int gNavigatorEditEscapeAfter = -1;
bool NavigatorEditEscapeHeld() { return gNavigatorEditEscapeAfter >= 0 && gNavigatorEditEscapeAfter-- == 0; }

// Reads every file but those named "broken…", which it refuses with a reason.
bool NavigatorEditFakeRead(TSampleLoadJob& job) {
  if (job.mFileName.ToStdString(TString::kEncodingUtf8).rfind("broken", 0) == 0) {
    ShowStatusMessage(TString(u"The file is truncated."), 2);
    return false;
  }
  return job.mSample->CreateSampleBuffer(64, 1, 16, 44100);
}

// Answers the folder dialog with the test's path, once (empty: cancelled); a path that names no
// folder is refused by the dialog, which asks again and is then cancelled.
class TNavigatorFolderDialogs : public TSystemDialogs {
public:
  TNavigatorFolderDialogs() { SetSystemDialogs(this); }
  ~TNavigatorFolderDialogs() override { SetSystemDialogs(nullptr); }
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mTitles.push_back(request.mTitle.ToStdString(TString::kEncodingUtf8));
    filterIndex = 0;
    if (mAnswer.empty() || mTitles.size() > 1) {
      return false;
    }
    paths = TStringDeque{TString(mAnswer.c_str(), TString::kEncodingUtf8)};
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override { ++mWarnings; }
  int mWarnings = 0;
  std::string mAnswer;
  std::vector<std::string> mTitles;
};

class SampleNavigatorListEditingTest : public SampleNavigatorListViewTest {
protected:
  void SetUp() override {
    SampleNavigatorListViewTest::SetUp();
    gNavigatorEditEscapeAfter = -1;
    TSampleNavigatorListView::SetEscapeHeldQuery(&NavigatorEditEscapeHeld);
    TFileHandler::SetSampleRead(&NavigatorEditFakeRead);
    char pattern[] = "/tmp/lumbo-navigator-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mQuestions.push_back(Utf8(text) + " | " + Utf8(caption));
      result = TString(mAnswer.c_str(), TString::kEncodingUtf8);
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    TFileHandler::SetSampleRead(nullptr);
    TSampleNavigatorListView::SetEscapeHeldQuery(nullptr);
    std::filesystem::remove_all(mFolder);
    SampleNavigatorListViewTest::TearDown();
  }
  // Samples named "0", "1", ... in one full keyzone each, so that the rows follow the indices.
  void NamedSamples(int count) {
    FillSamples(count);
    for (int index = 0; index < count; ++index) {
      Generator().GetSample(index)->mName.SetValue(TString(std::to_string(index).c_str()));
    }
    List().RebuildRows();
    mSong->ClearUndoHistory();
  }
  std::vector<std::string> SampleNames() const {
    std::vector<std::string> names;
    for (int index = 0; index < Generator().GetSampleCount(); ++index) {
      names.push_back(Utf8(Generator().GetSample(index)->mName.Value()));
    }
    return names;
  }
  std::string SelectedName() const {
    const TSample* sample = Generator().GetSample(Generator().GetSelectedSampleIndex());
    return sample ? Utf8(sample->mName.Value()) : std::string("<none>");
  }
  TString FileOf(const std::string& name) const {
    std::ofstream(mFolder + name) << "RIFF";
    return TString((mFolder + name).c_str());
  }
  // Drops the content on the row boundary; false when the list refuses it.
  bool DropOnBoundary(TDragContent* content, int boundary, int operation) {
    const TRectT<int> rows = List().RowsRect();
    const int y = rows.mY + boundary * List().RowHeight();
    if (!List().AcceptsDrop(rows.mX + 20, y, content, operation)) {
      return false;
    }
    List().OnDropOnRow(rows.mX + 20, y, content, operation, boundary);
    return true;
  }
  // What a drag of the row carries, made the way the list makes it.
  TPtr<TDragContent> RowDrag(int row) {
    ClickRow(row);
    return List().CreateDragContent({row});
  }
  std::string Tool(const std::string& line) const {
    std::string output;
    if (FILE* pipe = ::popen(("cd '" + mFolder + "' && " + line + " 2>/dev/null").c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
      }
      ::pclose(pipe);
    }
    return output;
  }

  std::string mFolder;
  std::string mAnswer = "Yes";
  std::vector<std::string> mQuestions;
};

TEST_F(SampleNavigatorListEditingTest, DroppingARowMovesOrCopiesItBehindTheSampleAboveTheLine) {
  // Sample 0 onto the boundary below sample 1; the last sample onto the top; a Control drag.
  const struct {
    int mRow;
    int mBoundary;
    int mOperation;
    std::vector<std::string> mOrder;
    int mSelectedIndex;
  } drops[] = {
      {0, 2, kDragMove, {"1", "0", "2"}, 1},
      {2, 0, kDragMove, {"2", "0", "1"}, 0},
      {0, 2, kDragCopy, {"0", "1", "#0", "2"}, 2},
      {1, 3, kDragCopy, {"0", "1", "2", "#1"}, 3},
  };
  for (const auto& drop : drops) {
    SCOPED_TRACE(drop.mRow * 10 + drop.mBoundary);
    NamedSamples(3);
    const std::vector<std::string> before = SampleNames();
    const TPtr<TDragContent> content = RowDrag(drop.mRow);
    ASSERT_TRUE(DropOnBoundary(content.Get(), drop.mBoundary, drop.mOperation));
    EXPECT_EQ(SampleNames(), drop.mOrder);
    EXPECT_EQ(Generator().GetSelectedSampleIndex(), drop.mSelectedIndex);
    EXPECT_EQ(UndoSteps(), 1);
    mSong->Undo();
    EXPECT_EQ(SampleNames(), before);
  }

  // A mouse drag past the threshold starts a drag that carries the pressed row's sample.
  NamedSamples(3);
  const TRectT<int> second = List().RowRect(1);
  Press(second.mX + 40, second.mY + second.mHeight / 2);
  Drag(second.mX + 40, second.mY + second.mHeight / 2 + 8);
  ASSERT_TRUE(IsDragAndDropRunning());
  const auto* dragged = dynamic_cast<TSampleNavigatorListDragContent*>(CurrentDragContent());
  ASSERT_NE(dragged, nullptr);
  ASSERT_EQ(dragged->Samples().size(), 1u);
  EXPECT_EQ(dragged->Samples()[0].Get(), Generator().GetSample(1));
  EXPECT_EQ(dragged->Generator(), &Generator());
  CancelDragAndDrop();
  Release(second.mX + 40, second.mY + second.mHeight / 2 + 8);

  // A drop onto its own place changes nothing and leaves no step.
  NamedSamples(3);
  const TPtr<TDragContent> own = RowDrag(1);
  ASSERT_TRUE(DropOnBoundary(own.Get(), 1, kDragMove));
  ASSERT_TRUE(DropOnBoundary(own.Get(), 2, kDragMove));
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SampleNavigatorListEditingTest, RowDragsAreRefusedForSeveralRowsOtherInstrumentsAndSlices) {
  NamedSamples(3);
  const TPtr<TDragContent> content = RowDrag(0);
  ClickRow(2, kMouseShift);
  ASSERT_EQ(List().SelectedRows().size(), 3u);
  EXPECT_FALSE(DropOnBoundary(content.Get(), 2, kDragMove)) << "several rows selected";

  // A row of another instrument's list.
  ClickRow(0);
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  other->SampleGenerator().InsertSample(0);
  const TPtr<TDragContent> foreign(new TSampleNavigatorListDragContent(nullptr, other->SampleGenerator().GetSample(0)));
  EXPECT_FALSE(DropOnBoundary(foreign.Get(), 1, kDragMove));
  EXPECT_TRUE(DropOnBoundary(content.Get(), 2, kDragMove));

  // A sample that went while the drag ran is not moved.
  NamedSamples(3);
  const TPtr<TDragContent> gone = RowDrag(2);
  Generator().DeleteSample(2, true, false);
  mSong->ClearUndoHistory();
  List().OnDropOnRow(0, 0, gone.Get(), kDragMove, 0);
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "1"}));

  Slice();
  List().RebuildRows();
  EXPECT_FALSE(List().AcceptsDrop(0, 0, content.Get(), kDragMove));
  EXPECT_FALSE(List().AcceptsDrop(0, 0, TPtr<TDragContent>(new TFileDragContent(nullptr, {}, {FileOf("a.wav")})).Get(),
                                  kDragMove));
}

TEST_F(SampleNavigatorListEditingTest, DroppedFilesBecomeSamplesAtTheLineSkippingOthers) {
  NamedSamples(2);
  const TPtr<TDragContent> text(new TFileDragContent(nullptr, {}, {FileOf("notes.txt")}));
  EXPECT_FALSE(DropOnBoundary(text.Get(), 1, kDragMove)) << "no audio file";

  const TPtr<TDragContent> files(
      new TFileDragContent(nullptr, {}, {FileOf("notes.txt"), FileOf("a.wav"), FileOf("b.wav")}));
  ASSERT_TRUE(DropOnBoundary(files.Get(), 1, kDragMove));
  ASSERT_EQ(Generator().GetSampleCount(), 4);
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "a", "b", "1"}));
  EXPECT_TRUE(Generator().GetSample(1)->HasSampleData());
  EXPECT_TRUE(Generator().GetSample(2)->HasSampleData());
  EXPECT_EQ(Generator().GetSelectedSampleIndex(), 2);

  // A file that does not read is skipped with the reader's reason; Escape stops the rest.
  mStatus.clear();
  const TPtr<TDragContent> mixed(new TFileDragContent(
      nullptr, {}, {FileOf("broken.wav"), FileOf("c.wav"), FileOf("d.wav"), FileOf("e.wav")}));
  gNavigatorEditEscapeAfter = 2;
  ASSERT_TRUE(DropOnBoundary(mixed.Get(), 0, kDragMove));
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"c", "0", "a", "b", "1"}));
  EXPECT_EQ(StatusTexts(2), (std::vector<std::string>{"The file is truncated."}));
  EXPECT_EQ(StatusTexts(0).back(), "Import was canceled.");
}

TEST_F(SampleNavigatorListEditingTest, CopyAndPasteGoThroughTheSampleClipboardIntoTheShownLayer) {
  TMemoryClipboardHook clipboards;
  clipboards.RegisterClipboardType(TString(u"Sample"));
  NamedSamples(2);
  Generator().GetSample(1)->CreateSampleBuffer(100, 1, 16, 44100);
  Generator().GetSample(1)->mVolume.SetValue(0.5f);
  mSong->ClearUndoHistory();
  ClickRow(1);
  EXPECT_TRUE(ControlKey(u'c'));
  ASSERT_TRUE(clipboards.Find("Sample")->HasContent());
  EXPECT_EQ(UndoSteps(), 0) << "a copy changes nothing";

  // Pasting replaces the selected sample with the copy, as one step.
  ClickRow(0);
  EXPECT_TRUE(ControlKey(u'v'));
  ASSERT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"1", "1"}));
  EXPECT_TRUE(Generator().GetSample(0)->HasSampleData());
  EXPECT_EQ(Generator().GetSample(0)->FrameCount(), 100);
  EXPECT_FLOAT_EQ(Generator().GetSample(0)->mVolume.Value(), 0.5f);
  EXPECT_EQ(UndoSteps(), 1);
  mSong->Undo();
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "1"}));

  // With the Note-Off layer shown and the selected sample in the Note-On layer, the copy comes
  // as a new sample at index 0 of the Note-Off layer.
  Mapping(1).mLayer.SetValue(1);
  List().SetShownLayer(1);
  List().RebuildRows();
  Generator().SelectSample(0);
  mSong->ClearUndoHistory();
  EXPECT_TRUE(List().PasteSample());
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(Mapping(0).mLayer.Value(), 1);
  EXPECT_EQ(Mapping(1).mLayer.Value(), 0) << "the selected sample stays";

  // Content that is no sample document is refused with the reason and changes nothing.
  mStatus.clear();
  clipboards.Find("Sample")->SetText("<Pattern>no sample</Pattern>");
  mSong->ClearUndoHistory();
  EXPECT_FALSE(List().PasteSample());
  EXPECT_EQ(Generator().GetSampleCount(), 3);
  EXPECT_EQ(UndoSteps(), 0);
  ASSERT_EQ(StatusTexts(2).size(), 1u);
  EXPECT_EQ(StatusTexts(2)[0].rfind("Failed to paste the sample (", 0), 0u) << StatusTexts(2)[0];

  // Without a current sample there is nothing to copy, so a cut deletes nothing.
  List().ClearSelection();
  EXPECT_FALSE(List().CopySelectedSample());
  EXPECT_TRUE(ControlKey(u'x'));
  EXPECT_EQ(Generator().GetSampleCount(), 3);
}

TEST_F(SampleNavigatorListEditingTest, RenamingSeveralSamplesNumbersThemOrNamesTheirNotesInOneStep) {
  const struct {
    std::vector<int> mBaseNotes;
    std::vector<std::string> mNames;
  } cases[] = {
      {{48, 50, 48}, {"x 01", "x 02", "x 03"}},
      {{48, 50, 52}, {"x C-4", "x D-4", "x E-4"}},
  };
  for (const auto& entry : cases) {
    NamedSamples(3);
    for (int index = 0; index < 3; ++index) {
      Mapping(index).mBaseNote.SetValue(entry.mBaseNotes[size_t(index)]);
    }
    mSong->ClearUndoHistory();
    ClickRow(0);
    ClickRow(2, kMouseShift);
    ASSERT_EQ(List().SelectedRows().size(), 3u);
    EXPECT_TRUE(ControlKey(u'r'));
    ASSERT_TRUE(List().IsRenaming());
    TTextField& field = *List().RenameField();
    EXPECT_EQ(field.Position().mY, List().RowRect(2 - List().FirstRow()).mY - List().AbsolutePosition().mY);
    EXPECT_EQ(field.Height(), List().RowHeight() + 1);
    // Clicks on the field go to the field, the rest of the rows to the list.
    const TPointT<int> onField = CentreOf(field);
    EXPECT_FALSE(List().WantsMouseCapture(onField.mX, onField.mY, 0));
    const TRectT<int> firstRow = List().RowRect(0 - List().FirstRow());
    EXPECT_TRUE(List().WantsMouseCapture(firstRow.mX + 40, firstRow.mY + 2, 0));
    // Return arrives as a key event, which opens the step the field and the batch share.
    mSong->BeginManeuver(nullptr);
    field.SetText(TString(u"x"));
    field.EndEditing();
    mSong->EndManeuver();
    EXPECT_FALSE(List().IsRenaming());
    // The current (last selected) row is the one edited, but the names follow the selection.
    std::vector<std::string> expected = entry.mNames;
    std::vector<int> order;
    for (const int row : List().SelectedRows()) {
      order.push_back(List().RowSampleIndex(row));
    }
    std::vector<std::string> names(3);
    for (size_t position = 0; position < order.size(); ++position) {
      names[size_t(order[position])] = expected[position];
    }
    EXPECT_EQ(SampleNames(), names);
    EXPECT_EQ(UndoSteps(), 1);
    mSong->Undo();
    EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "1", "2"}));
  }

  // One sample is renamed by the field alone; an unchanged batch name renames nothing.
  NamedSamples(2);
  ClickRow(1);
  List().BeginRename();
  List().RenameField()->SetText(TString(u"Snare"));
  List().RenameField()->EndEditing();
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "Snare"}));
  ClickRow(0);
  ClickRow(1, kMouseShift);
  List().BeginRename();
  List().RenameField()->EndEditing();
  EXPECT_EQ(SampleNames(), (std::vector<std::string>{"0", "Snare"}));
}

TEST_F(SampleNavigatorListEditingTest, TheNumberedFileNamesOfSaveAllNeverClash) {
  const auto names = [this](const std::vector<const char16_t*>& given, const std::vector<bool>& data) {
    std::vector<TString> texts(given.begin(), given.end());
    std::vector<std::string> result;
    for (const TString& name :
         TSampleNavigatorListView::SaveAllFileNames(texts, data, TDirectory(TString(mFolder.c_str())))) {
      result.push_back(Utf8(name));
    }
    return result;
  };
  EXPECT_EQ(names({u"Kick", u"Kick", u""}, {true, true, true}),
            (std::vector<std::string>{"Kick", "Kick-01", "Untitled"}));
  EXPECT_EQ(names({u"A", u"A-02", u"A"}, {true, true, true}), (std::vector<std::string>{"A", "A-02", "A-03"}));
  EXPECT_EQ(names({u"A", u"none", u"A", u"A"}, {true, false, true, true}),
            (std::vector<std::string>{"A", "", "A-02", "A-03"}));
  EXPECT_EQ(names({u"a/b", u"a_b"}, {true, true}), (std::vector<std::string>{"a_b", "a_b-01"}));
  // A number is not given when a file of that name was there before.
  FileOf("B-01.wav");
  EXPECT_EQ(names({u"B", u"B"}, {true, true}), (std::vector<std::string>{"B", "B-02"}));
}

TEST_F(SampleNavigatorListEditingTest, SaveAllWritesEachSampleWithDataAndAsksOnlyForExistingFiles) {
  FillSamples(4);
  const char16_t* given[] = {u"Kick", u"Kick", u"", u"Silent"};
  for (int index = 0; index < 4; ++index) {
    Generator().GetSample(index)->mName.SetValue(TString(given[index]));
    if (index < 3) {
      Generator().GetSample(index)->CreateSampleBuffer(100 * (index + 1), 1, 16, 44100);
    }
  }
  Generator().SelectSample(3);
  mSong->ClearUndoHistory();
  TNavigatorFolderDialogs dialogs;
  const std::string folder = mFolder + "out/deeper";
  std::filesystem::create_directories(folder);
  dialogs.mAnswer = folder;
  List().SaveAllSamplesIntoFolder();
  EXPECT_EQ(dialogs.mTitles, (std::vector<std::string>{"Save all samples into folder:"}));
  EXPECT_TRUE(mQuestions.empty()) << "no file was there";
  for (const auto& [file, frames] : std::vector<std::pair<std::string, std::string>>{
           {"Kick.wav", "100"}, {"Kick-01.wav", "200"}, {"Untitled.wav", "300"}}) {
    EXPECT_EQ(Tool("soxi -s 'out/deeper/" + file + "'"), frames + "\n") << file;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/Silent.wav")) << "no data, no file";
  EXPECT_EQ(Generator().GetSelectedSampleIndex(), 3) << "the selection comes back";

  // Now the files exist: asked once; "No" writes nothing.
  dialogs.mTitles.clear();
  std::filesystem::remove(folder + "/Untitled.wav");
  Generator().GetSample(0)->CreateSampleBuffer(50, 1, 16, 44100);
  mAnswer = "No";
  List().SaveAllSamplesIntoFolder();
  EXPECT_EQ(mQuestions, (std::vector<std::string>{"Overwrite existing file(s)? | Overwrite Existing File(s)"}));
  EXPECT_EQ(Tool("soxi -s out/deeper/Kick.wav"), "100\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/Untitled.wav"));
  mAnswer = "Yes";
  dialogs.mTitles.clear();
  List().SaveAllSamplesIntoFolder();
  EXPECT_EQ(Tool("soxi -s out/deeper/Kick.wav"), "50\n");
  EXPECT_EQ(Tool("soxi -s out/deeper/Untitled.wav"), "300\n");

  // A cancelled dialog, or a path that names no folder, writes nothing.
  std::filesystem::remove_all(folder);
  for (const std::string& answer : {std::string(), mFolder + "missing"}) {
    dialogs.mAnswer = answer;
    dialogs.mTitles.clear();
    mQuestions.clear();
    List().SaveAllSamplesIntoFolder();
    EXPECT_TRUE(mQuestions.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/Kick.wav"));
  }
  EXPECT_EQ(dialogs.mWarnings, 1) << "the missing folder";
}

}  // namespace
