#pragma once

// What the sample effects row and page tests share: an instrument whose first sample FX chain
// holds panel devices "A".."D" behind its mixer, the mixer's row of that chain (and the "None"
// row) placed in the frame, the page and the mixer the rows report to, and the synthetic drags
// the window's routing would send to a row.

#include "base/desktop/StatusMessages.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainScrollerView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceChainView.h"
#include "views/instrument/effects/SampleEffectsMixerDeviceView.h"
#include "views/instrument/effects/SampleEffectsMixerView.h"
#include "views/instrument/effects/SampleEffectsView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <string>
#include <utility>
#include <vector>

// A row whose menu requests are counted instead of opened.
class TMenuCountingMixerRow : public TSampleEffectsMixerDeviceChainView {
public:
  using TSampleEffectsMixerDeviceChainView::TSampleEffectsMixerDeviceChainView;
  void ShowContextMenu(const TPointT<int>&) override { ++mMenus; }
  int mMenus = 0;
};

class SampleEffectsMixerRowTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    mFrame->SetSize(900, 400);
    // The pictures the device list and the mixer's buttons load.
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star", "Minus", "Plus"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SetSelectedInstrumentIndex(int(mSong->Instruments().Count()) - 1);
    Generator().InsertDeviceChain(0);
    for (const char* label : {"A", "B", "C", "D"}) {
      AppendPanel(SampleChain(), label);
    }
    Generator().SelectDeviceChain(0);
    mSong->ClearUndoHistory();
    SetStatusHandler(&SampleEffectsMixerRowTest::RecordStatus, this);
    mPage = new TSampleEffectsView(mSong.Get());
    mMixer = new TSampleEffectsMixerView(mPage.Get(), mSong.Get());
    mList = new TSampleEffectsMixerDeviceChainScrollerView(mMixer.Get(), &Generator());
  }
  void TearDown() override {
    SetCurrentDragContent(nullptr);
    ResetStatusHandlerIfCurrent(&SampleEffectsMixerRowTest::RecordStatus, this);
    ReleaseViews();
    TKorvaneSongViewsPrefs::DestroyInstance();
    EffectDeviceViewTest::TearDown();
  }

  // The rows and the page leave the frame; the mixer and the list go.
  void ReleaseViews() {
    for (const TPtr<TView>& view : mRows) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mRows.clear();
    mList = nullptr;
    mMixer = nullptr;
    mPage = nullptr;
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<SampleEffectsMixerRowTest*>(context)->mStatus.emplace_back(Text(text), severity);
  }

  TInstrumentSampleGenerator& Generator() const { return mSong->SelectedInstrument()->SampleGenerator(); }
  TSampleFilterDeviceChain& SampleChain(int index = 0) const { return *Generator().DeviceChains().At(index); }

  // The row of the chain (null: the "None" row) at the frame's left edge.
  TMenuCountingMixerRow& ShowRow(TSampleFilterDeviceChain* chain, int y = 10, int width = 640) {
    const TPtr<TMenuCountingMixerRow> row(new TMenuCountingMixerRow(mList.Get(), mList->Mixer(), &Generator(), chain));
    row->SetPosition(0, y);
    row->SetSize(width, row->Height());
    mFrame->InsertChild(row.Get(), mFrame->ChildCount());
    mRows.push_back(row);
    return *row;
  }

  // "A".."D" for the panels, "Mixer" for the mixer.
  std::vector<std::string> Names(const TSampleFilterDeviceChain& chain) const {
    std::vector<std::string> names;
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      const TFilterDevice* device = chain.GetDevice(i);
      names.push_back(chain.IsMixerDevice(device) ? std::string("Mixer") : Text(device->mCustomDeviceName.Value()));
    }
    return names;
  }
  static TPointT<int> LeftHalfOf(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth / 4, rect.mY + rect.mHeight / 2};
  }
  static TPointT<int> RightHalfOf(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth * 3 / 4, rect.mY + rect.mHeight / 2};
  }

  // The window's routing: enter, move, then a drop when the row takes it; the drag ends.
  bool DropOn(TSampleEffectsMixerDeviceChainView& row, TDragContent& content, const TPointT<int>& at,
              int operation = 0) {
    LetTimePass();
    row.OnDragEnter(at.mX, at.mY, &content);
    row.OnDragMove(at.mX, at.mY, &content);
    const bool accepted = row.AcceptsDrop(at.mX, at.mY, &content, operation);
    if (accepted) {
      row.OnDrop(at.mX, at.mY, &content, operation);
      row.OnDragCompleted(&content, operation);
    } else {
      row.OnDragEnded(&content);
    }
    return accepted;
  }
  TPtr<TDragContent> NewDeviceDrag(const char* label) {
    const TPtr<TPanelTestDevice> device(new TPanelTestDevice());
    device->mCustomDeviceName = TString(label);
    return TPtr<TDragContent>(new TNewFilterDeviceDragContent(nullptr, device.Get(), TDevicePresetRef(), {}));
  }
  static TPtr<TDragContent> FileDrag(std::vector<TString> paths) {
    return TPtr<TDragContent>(new TFileDragContent(nullptr, {}, std::move(paths)));
  }
  // Undo takes the whole drop back in one step.
  void ExpectOneUndoStepRestores(const std::vector<std::string>& before) {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(Names(SampleChain()), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }

  TPtr<TSampleEffectsView> mPage;
  TPtr<TSampleEffectsMixerView> mMixer;
  TPtr<TSampleEffectsMixerDeviceChainScrollerView> mList;
  std::vector<TPtr<TView>> mRows;
  std::vector<std::pair<std::string, int>> mStatus;
};
