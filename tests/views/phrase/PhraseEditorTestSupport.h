/*
 * Builds a small song for each test and takes it apart again afterwards. SetUp goes from the
 * thread role through skin files, preference singletons and model classes to the song, and
 * TearDown releases the song before those it was built on. The phrase helpers go through the
 * song's selected instrument, so they depend on the index that SetUp sets. PlaceView puts a view
 * into the inherited test window and records it, which lets TearDown detach it while the song
 * still exists.
 */
#pragma once

// What the phrase editor's view tests share: the toolkit's test window with the player and
// song model singletons, and a song with an instrument whose phrase generator the test fills.

#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

class PhraseEditorViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    CopyShippedScrollBarArrows();
    CopyShippedIcons({"MinusSmall.bmp", "PlusSmall.bmp", "Transport_NoteColumnPlay.bmp",
                      "Transport_NoteColumnOff.bmp", "SwitchOn.bmp", "SwitchOff.bmp"});
    TPlayerPrefs::CreateInstance()->OnCreated();
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    mSong->InsertTrack(0);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->mSelectedInstrumentIndex = 0;
    // Appending the track and the instrument may leave undo steps; clearing them lets a test take
    // CanUndo as a sign of its own changes.
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    for (TView* view : mPlaced) {
      mFrame->RemoveChild(view);
    }
    mPlaced.clear();
    mMaster = nullptr;
    mSong = nullptr;
    ReleaseSongModelClasses();
    TPatternEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }
  template <class TViewClass>
  TPtr<TViewClass> PlaceView(TViewClass* view, const TRectT<int>& rect) {
    // A reference is taken before the view is handed on, so the view stays alive while it is sized
    // and placed.
    TPtr<TViewClass> held(view);
    view->SetSize(rect.mWidth, rect.mHeight);
    Place(view, rect.mX, rect.mY);
    mPlaced.push_back(view);
    return held;
  }
  // Shipped skin icons into the test's skin.
  void CopyShippedIcons(std::initializer_list<const char*> names) {
    const std::filesystem::path target = mResources + "Skin/Icons";
    std::filesystem::create_directories(target);
    for (const char* name : names) {
      std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name,
                                 target / name, std::filesystem::copy_options::overwrite_existing);
    }
  }
  TKorvaneSong& Song() const { return *mSong; }
  TInstrumentPhraseGenerator& Generator() const { return mSong->SelectedInstrument()->PhraseGenerator(); }
  // Appends a phrase of the lines to the selected instrument and selects it.
  TInstrumentPhrase& AddPhrase(int lines) {
    TInstrumentPhraseGenerator& generator = Generator();
    // The count is the index just past the last phrase: with two phrases present the new one gets
    // index 2.
    const int index = generator.Phrases().Count();
    generator.InsertPhrase(index);
    generator.SelectPhrase(index);
    TInstrumentPhrase& phrase = *generator.GetSelectedPhrase();
    phrase.SetNumberOfLines(lines);
    return phrase;
  }
  const TPtr<TPatternMasterFont>& MasterFont() {
    if (!mMaster) {
      mMaster = new TPatternMasterFont();
    }
    return mMaster;
  }
  int A() { return MasterFont()->CellAdvance(); }
  TObservableBaseType<bool>& EditMode() const { return mSong->GlobalSongData().GetEditMode(); }
  // Any overlap counts, so a neighbour's dirty rectangle that reaches into the view makes it dirty
  // too.
  bool Dirty(const TView& view) const {
    const TRectT<int> rect = view.AbsoluteRect();
    for (const TRectT<int>& dirty : mFrame->DirtyRects()) {
      if (dirty.Intersects(rect)) {
        return true;
      }
    }
    return false;
  }
  // Empties the frame's dirty list by painting it onto a scratch surface of the frame's size,
  // whose pixels are thrown away. A later Dirty call then reports what changed since.
  void ClearDirty() const {
    const TPtr<TMemoryTestSurface> scratch = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->PaintDirtyRects(*scratch);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TPatternMasterFont> mMaster;

private:
  std::unique_ptr<TScopedThreadRole> mRole;
  std::vector<TView*> mPlaced;
};
