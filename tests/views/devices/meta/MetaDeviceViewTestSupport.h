#pragma once

// What the meta device view tests share: meta devices placed in the song's chains (so that
// their edits are undo steps), a view over one of them that asks each creator for the row the
// test names, and a log of the link parameter writes in the order they happen.

#include "document/Observer.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDeviceView.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

enum class TMetaTestRow { kDestination, kCompact, kPanel };

// A meta device view as the device views build theirs: one row per link, the meter row, the
// frame, the menus last.
class TMetaTestView : public TMetaDeviceView {
public:
  TMetaTestView(TMetaDevice* device, TMetaTestRow kind) : TMetaDeviceView(device) {
    mColumn = new TColumnRack();
    for (const TPtr<TMetaDeviceLinkViewCreator>& creator : LinkViewCreators()) {
      TPtr<TView> row = kind == TMetaTestRow::kDestination ? TPtr<TView>(creator->CreateDestinationRow().Get())
                        : kind == TMetaTestRow::kCompact   ? TPtr<TView>(creator->CreateCompactDestinationRow().Get())
                                                           : TPtr<TView>(creator->CreateDestinationPanel().Get());
      mRows.push_back(row);
      mColumn->InsertChild(row.Get(), mColumn->ChildCount());
    }
    if (!LinkViewCreators().empty()) {
      mMeters = CreateLinkMeterRow();
      mColumn->InsertChild(mMeters.Get(), mColumn->ChildCount());
    }
    BuildFrame(std::max(mColumn->Width(), 200));
    AddToContent(mColumn.Get());
    RebuildAllTrackMenus();
    RebuildAllEffectMenus();
    RebuildAllParameterMenus();
  }

  TMetaDeviceLinkViewCreator& Creator(int index = 0) const { return *LinkViewCreators().at(size_t(index)); }

  TPtr<TColumnRack> mColumn;
  std::vector<TPtr<TView>> mRows;
  TPtr<TRowRack> mMeters;
};

// Logs "Track", "Effect" and "Parameter" with the new value after each write.
class TLinkWriteLog : public TObserver {
public:
  explicit TLinkWriteLog(TMetaDeviceLink& link) : TObserver(kThreadRoleGui), mLink(&link) {
    link.Track().mValue.AddNotifier(this, &TLinkWriteLog::OnChanged);
    link.Effect().mValue.AddNotifier(this, &TLinkWriteLog::OnChanged);
    link.Parameter().mValue.AddNotifier(this, &TLinkWriteLog::OnChanged);
    mWrites.clear();
  }

  std::vector<std::pair<std::string, int>> mWrites;

private:
  void OnChanged(TObservable* sender, int code) {
    if (code != 3) {
      return;
    }
    const char* name = sender == &mLink->Track().mValue    ? "Track"
                       : sender == &mLink->Effect().mValue ? "Effect"
                                                           : "Parameter";
    mWrites.emplace_back(name, int(static_cast<TObservableBaseType<float>*>(sender)->Value()));
  }

  TMetaDeviceLink* mLink;
};

class MetaDeviceViewTest : public EffectDeviceViewTest {
protected:
  void TearDown() override {
    mMetaView = nullptr;
    EffectDeviceViewTest::TearDown();
  }

  // A new device of the class in the chain at the index, with no undo history.
  template <class TDevice>
  TDevice& InsertMeta(TFilterDeviceContainer& chain, int index) {
    const TPtr<TDevice> device(new TDevice());
    chain.InsertDevice(device.Get(), index, true);
    mSong->ClearUndoHistory();
    return *device;
  }

  TMetaTestView& ShowMeta(TMetaDevice& device, TMetaTestRow kind = TMetaTestRow::kDestination) {
    if (mMetaView && mMetaView->Parent()) {
      mMetaView->Parent()->RemoveChild(mMetaView.Get());
    }
    mMetaView = nullptr;
    mMetaView = new TMetaTestView(&device, kind);
    return Put(mMetaView.Get(), 0, 0);
  }
  void CloseMeta() {
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    mMetaView = nullptr;
  }

  static std::vector<std::string> Texts(const std::vector<TString>& texts) {
    std::vector<std::string> out;
    for (const TString& text : texts) {
      out.push_back(Text(text));
    }
    return out;
  }
  // A choice in the open list of the chooser, as the list window makes it: one gesture.
  void ChooseIn(TPopUpMenu& chooser, int entry) {
    LetTimePass();
    AsUserEvent([&] {
      chooser.Choose(entry, 0);
      return true;
    });
  }

  // The song's instrument at the index, inserted (with those before it) as needed.
  TKorvaneInstrument& SongInstrument(int index) {
    while (mSong->Instruments().Count() <= index) {
      mSong->InsertInstrument(mSong->Instruments().Count());
    }
    return *mSong->Instruments().At(index);
  }
  // Instrument 0's first sample effect chain, made as needed.
  TSampleFilterDeviceChain& FirstSampleChain() {
    TInstrumentSampleGenerator& generator = SongInstrument(0).SampleGenerator();
    if (generator.DeviceChains().Count() == 0) {
      generator.InsertDeviceChain(0);
    }
    return *generator.DeviceChains().At(0);
  }
  static std::vector<int> IndexRange(int first, int last) {
    std::vector<int> range;
    for (int i = first; i <= last; ++i) {
      range.push_back(i);
    }
    return range;
  }
  // Text typed into the box as the user does: a double click opens the field, the text is
  // committed; one gesture.
  void TypeInto(TValueBox<int>& box, const char16_t* text) {
    LetTimePass();
    BeginGesture();
    const TPointT<int> at = CentreOf(*box.Dragger());
    DoubleClick(at.mX, at.mY);
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    EndGesture();
  }
  // What the box shows now.
  static std::string BoxText(const TValueBox<int>& box) {
    return Text(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // The view drawn alone, compared with its golden image among the meta views'.
  void ExpectMetaViewMatchesGoldenImage(TView& view, const std::string& name) {
    view.SetPosition(0, 0);
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, "views/meta/" + name);
  }

  TPtr<TMetaTestView> mMetaView;
};
