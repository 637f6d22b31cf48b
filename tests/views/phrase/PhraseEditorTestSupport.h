#pragma once

// What the phrase editor's view tests share: the toolkit's test window with the player and
// song model singletons, and a song with an instrument whose phrase generator the test fills.

#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

class PhraseEditorViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    mSong->InsertTrack(0);
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    for (TView* view : mPlaced) {
      mFrame->RemoveChild(view);
    }
    mPlaced.clear();
    mSong = nullptr;
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }
  template <class TViewClass>
  TPtr<TViewClass> PlaceView(TViewClass* view, const TRectT<int>& rect) {
    TPtr<TViewClass> held(view);
    view->SetSize(rect.mWidth, rect.mHeight);
    Place(view, rect.mX, rect.mY);
    mPlaced.push_back(view);
    return held;
  }
  TKorvaneSong& Song() const { return *mSong; }
  TObservableBaseType<bool>& EditMode() const { return mSong->GlobalSongData().GetEditMode(); }
  bool Dirty(const TView& view) const {
    const TRectT<int> rect = view.AbsoluteRect();
    for (const TRectT<int>& dirty : mFrame->DirtyRects()) {
      if (dirty.Intersects(rect)) {
        return true;
      }
    }
    return false;
  }
  void ClearDirty() const {
    const TPtr<TMemoryTestSurface> scratch = TMemoryTestSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->PaintDirtyRects(*scratch);
  }

  TPtr<TKorvaneSong> mSong;

private:
  std::unique_ptr<TScopedThreadRole> mRole;
  std::vector<TView*> mPlaced;
};
