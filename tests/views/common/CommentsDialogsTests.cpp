// The instrument and song comments dialogs over the fake window system: opened after loads
// through the editor frame's hook (once for two loads), following the instrument selection at
// the same size, and typed keys that go straight into the document's lines, with undo.

#include "views/common/CommentsDialogs.h"

#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "views/files/FileHandler.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

std::vector<std::string> Lines(const TMultilineTextField::TTextList& lines) {
  std::vector<std::string> texts;
  for (int i = 0; i < lines.Count(); ++i) {
    texts.push_back(Text(lines.At(i)->Value()));
  }
  return texts;
}

class CommentsDialogsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    for (const char* name : {"ArrowLeft", "ArrowRight", "ArrowDown", "ArrowUp", "SwitchOn", "SwitchOff"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 8, 8, [](int, int) { return 128; });
    }
    char pattern[] = "/tmp/lumbo-comments-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    TFileHandler::CreateInstance()->OnCreated();
    TFileHandler::SetPluginMode(true);
    mSong = new TKorvaneSong(4);
    for (const char16_t* name : {u"Lead", u"Bass"}) {
      const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
      instrument->SampleGenerator().InsertSample(0);
      instrument->mName = TString(name);
      instrument->SetSelectedPreset(TString(name), TString(u"User Library"));
      mSong->Instruments().AppendNode(instrument.Get());
    }
    mSong->mSelectedInstrumentIndex = 0;
    mSong->ClearUndoHistory();
    mFrame = std::make_unique<TCommentsEditorFrame>(*TKorvaneSongViewsPrefs::Instance());
    mFrame->mStartUpFinished = [this] { return mStarted; };
  }
  void TearDown() override {
    for (TDialog* dialog : {static_cast<TDialog*>(TInstrumentCommentsDialog::Instance()),
                            static_cast<TDialog*>(TSongCommentsDialog::Instance())}) {
      if (dialog) {
        dialog->DestroyNativeWindow();
      }
    }
    PumpRole(kThreadRoleGui);
    mFrame.reset();
    mSong = nullptr;
    TFileHandler::DestroyInstance();
    TKorvaneSongViewsPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    std::filesystem::remove_all(mFolder);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  TDirectory Folder() const { return TDirectory(TString(mFolder.c_str())); }
  TKorvaneInstrument& Instrument(int index) const { return *mSong->Instruments().At(index); }
  void LoadInstrument(const char16_t* fileName) {
    ASSERT_TRUE(TFileHandler::Instance()->LoadFile(Folder(), TString(fileName),
                                                   TFileHandlerHook::kFileKindInstrument,
                                                   TFileHandler::kDefaultOptions, false, false));
  }
  // A character typed into the dialog, pressed and released.
  static void Type(TDialog& dialog, const char16_t* text) {
    for (const char16_t* c = text; *c; ++c) {
      Character(dialog, *c);
      Character(dialog, *c, 1);
    }
  }

  // A field edited as the user does: the edit begins, takes the text and ends.
  static void Edit(TTextField& field, const char16_t* text) {
    field.BeginEditing();
    field.SetText(TString(text));
    field.EndEditing();
  }

  std::string mFolder;
  TPtr<TKorvaneSong> mSong;
  std::unique_ptr<TCommentsEditorFrame> mFrame;
  bool mStarted = true;
};

TEST_F(CommentsDialogsTest, TheFrameTakesTheHookSlotOverAndHandsItBack) {
  TSongViewsEditorFrame* own = TKorvaneSongViewsPrefs::Instance()->EditorFrame();
  EXPECT_EQ(TEditorFrameHook::Instance(), mFrame.get());
  mFrame.reset();
  EXPECT_EQ(TEditorFrameHook::Instance(), own);
  mFrame = std::make_unique<TCommentsEditorFrame>(*TKorvaneSongViewsPrefs::Instance());
  EXPECT_EQ(TEditorFrameHook::Instance(), mFrame.get());
  // The preferences go first: the slot is empty afterwards, never dangling.
  TKorvaneSongViewsPrefs::DestroyInstance();
  mFrame.reset();
  EXPECT_EQ(TEditorFrameHook::Instance(), nullptr);
  TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
  mFrame = std::make_unique<TCommentsEditorFrame>(*TKorvaneSongViewsPrefs::Instance());
}

TEST_F(CommentsDialogsTest, TwoLoadsThatAskForCommentsOpenOneDialog) {
  Instrument(0).GlobalProperties().mShowCommentsAfterLoading = true;
  Instrument(0).GlobalProperties().mComments.Append(TString(u"Play softly"));
  ASSERT_TRUE(SaveInstrumentFile(*mSong, Folder(), TString(u"Soft")));
  Instrument(0).GlobalProperties().mShowCommentsAfterLoading = false;

  // Before the application finished its start-up no dialog opens.
  mStarted = false;
  LoadInstrument(u"Soft.xkvi");
  EXPECT_EQ(TInstrumentCommentsDialog::Instance(), nullptr);

  mStarted = true;
  const int windows = mSystem.mCreated;
  LoadInstrument(u"Soft.xkvi");
  LoadInstrument(u"Soft.xkvi");
  EXPECT_EQ(mSystem.mCreated, windows + 1);
  TInstrumentCommentsDialog* dialog = TInstrumentCommentsDialog::Instance();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog->Title().Value()), "Instrument Info");
  TInstrumentCommentsDialogView* view = dialog->ContentView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Instrument(), mSong->SelectedInstrument());
  EXPECT_EQ(Lines(view->Instrument()->GlobalProperties().mComments), std::vector<std::string>{"Play softly"});
  // No preset cache knows the file: the name is the selected preset's.
  EXPECT_EQ(Text(view->NameField()->Text()), "Lead");
  EXPECT_TRUE(view->ShowAfterLoadingSwitch()->Value()->Value());

  // Closed, the view and its references go; the next load opens a new dialog.
  dialog->DestroyNativeWindow();
  EXPECT_EQ(dialog->ContentView(), nullptr);
  LoadInstrument(u"Soft.xkvi");
  EXPECT_EQ(mSystem.mCreated, windows + 2);

  // The preset chooser's button brings the open one up instead of opening another.
  TInstrumentCommentsDialog::ShowOrCreate(mSong.Get());
  EXPECT_EQ(mSystem.mCreated, windows + 2);
}

TEST_F(CommentsDialogsTest, TheInstrumentDialogFollowsTheSelectionAtTheSameSize) {
  Instrument(1).GlobalProperties().mComments.Append(TString(u"Low end"));
  TPtr<TInstrumentCommentsDialog> dialog = new TInstrumentCommentsDialog(mSong.Get());
  // Held, so that the view made for the next instrument cannot take its address.
  const TPtr<TInstrumentCommentsDialogView> held = dialog->ContentView();
  TInstrumentCommentsDialogView* first = held.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Instrument(), &Instrument(0));
  EXPECT_EQ(Text(first->NameField()->Text()), "Lead");
  const TPointT<int> windowSize = Native(*dialog).GetSize();
  // The user made it larger.
  first->SetSize(first->Width() + 40, first->Height() + 30);
  const TPointT<int> viewSize = first->Size();

  mSong->SetSelectedInstrumentIndex(1);
  TInstrumentCommentsDialogView* second = dialog->ContentView();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->Instrument(), &Instrument(1));
  EXPECT_EQ(second->Size(), viewSize);
  EXPECT_EQ(Native(*dialog).GetSize(), windowSize);
  EXPECT_EQ(Text(second->NameField()->Text()), "Bass");
  EXPECT_EQ(Lines(second->Instrument()->GlobalProperties().mComments), std::vector<std::string>{"Low end"});

  // The name field renames the instrument and its preset.
  Edit(*second->NameField(), u"Sub");
  EXPECT_EQ(Text(Instrument(1).mName.Value()), "Sub");
  EXPECT_EQ(Text(Instrument(1).GetSelectedPresetName()), "Sub");
  EXPECT_EQ(Text(Instrument(1).GetSelectedPresetLibrary()), "User Library");
  dialog->DestroyNativeWindow();
}

TEST_F(CommentsDialogsTest, TypedTextGoesIntoTheDocumentsLinesAtOnce) {
  TPtr<TInstrumentCommentsDialog> dialog = new TInstrumentCommentsDialog(mSong.Get());
  TMultilineTextField* comments = dialog->ContentView()->CommentsField();
  comments->TakeFocus();
  Type(*dialog, u"Hi");
  Key(*dialog, kReturn);
  Key(*dialog, kReturn, 0, 0, 1);
  Type(*dialog, u"yo");
  const TMultilineTextField::TTextList& lines = Instrument(0).GlobalProperties().mComments;
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"Hi", "yo"}));
  // No cancel: closing keeps the text; the document's undo takes it back.
  dialog->DestroyNativeWindow();
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"Hi", "yo"}));
  ASSERT_TRUE(mSong->CanUndo());
  while (mSong->CanUndo()) {
    mSong->Undo();
  }
  EXPECT_TRUE(Lines(lines).empty() || Lines(lines) == std::vector<std::string>{""});

  // The song's dialog edits the song's own values.
  mFrame->ShowSongComments(*mSong);
  TSongCommentsDialog* song = TSongCommentsDialog::Instance();
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(Text(song->Title().Value()), "Song Comments");
  song->ContentView()->CommentsField()->TakeFocus();
  Type(*song, u"Mix 2");
  EXPECT_EQ(Lines(mSong->GlobalSongData().mSongComments), std::vector<std::string>{"Mix 2"});
  Edit(*song->ContentView()->SongNameField(), u"Night");
  Edit(*song->ContentView()->ArtistField(), u"Ada");
  EXPECT_EQ(Text(mSong->GlobalSongData().mSongName.Value()), "Night");
  EXPECT_EQ(Text(mSong->GlobalSongData().mArtist.Value()), "Ada");
  // Without a document the views stay empty.
  const TPtr<TSongCommentsDialogView> nothing = new TSongCommentsDialogView(nullptr);
  EXPECT_EQ(nothing->CommentsField(), nullptr);
  const TPtr<TInstrumentCommentsDialogView> noInstrument = new TInstrumentCommentsDialogView(nullptr);
  EXPECT_EQ(noInstrument->NameField(), nullptr);
  EXPECT_GT(noInstrument->Width(), 0);
  // A second request while it is open opens nothing.
  const int windows = mSystem.mCreated;
  mFrame->ShowSongComments(*mSong);
  EXPECT_EQ(mSystem.mCreated, windows);
}

}  // namespace
