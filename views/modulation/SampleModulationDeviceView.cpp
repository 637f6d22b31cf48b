#include "views/modulation/SampleModulationDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/modulation/SampleModulationDevice.h"
#include "views/prefs/EditorDoors.h"

namespace {

constexpr int kSwitchTop = 4;
constexpr int kSwitchGap = 2;
constexpr int kSwitchRightMargin = 4;
constexpr int kOperatorButtonStyle = 2;

// The operator column draws every button alike instead of the joined ends of a column.
class TOperatorField : public TSwitchButtonField<int> {
public:
  explicit TOperatorField(TValue<int>* value)
      : TSwitchButtonField<int>(value, TInstrumentTypes::kModulationOperatorDivide + 1, true) {
    static constexpr const char16_t* kTexts[] = {u"+", u"-", u"*", u"/"};
    for (int i = 0; i < ButtonCount(); ++i) {
      SetButtonText(i, TString(kTexts[i]));
    }
    UpdateShapes();
  }

  void UpdateShapes() override {
    for (int i = 0; i < ButtonCount(); ++i) {
      if (ButtonAt(i)->mStyle != kOperatorButtonStyle) {
        ButtonAt(i)->mStyle = kOperatorButtonStyle;
        ButtonAt(i)->Invalidate();
      }
    }
  }
};

TBitmap* SwitchBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TSampleModulationDeviceView, 0>(TString(file)) : nullptr;
}

TPtr<TSwitchButton<bool>> NewCornerSwitch(TValue<bool>* value, const char16_t* bitmap, const char16_t* tooltip) {
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(value, TSampleModulationDeviceView::kSwitchStyle);
  TBitmap* picture = SwitchBitmap(bitmap);
  // One picture for both states: the state shows in the colouring only.
  button->SetButtonBitmaps(picture, picture, true);
  button->SetTooltip(ExpandProductPlaceholders(TString(tooltip)));
  button->SetSize(TSampleModulationDeviceView::kSwitchWidth, TSampleModulationDeviceView::kSwitchHeight);
  return button;
}

}  // namespace

TSampleModulationDeviceView::TSampleModulationDeviceView(TSampleModulationDevice* device) : TFilterDeviceView(device) {
  SetMenuName(ExpandProductPlaceholders(TString(u"Modulation Device")));
}

TSampleModulationDevice* TSampleModulationDeviceView::ModulationDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TSampleModulationDevice*>(Device());
}

void TSampleModulationDeviceView::BuildModulationFrame(int contentWidth) {
  TSampleModulationDevice* device = ModulationDevice();
  const int headerWidth = contentWidth - (device->HasTempoSync() ? kHeaderReserveWithSync : kHeaderReserve);
  // The side panel comes first so that the frame lays its header, racks and content out to the
  // right of it (and a minimised device still shows the operators at the left).
  const TPtr<TView> sidePanel = new TView();
  sidePanel->SetSize(kSidePanelWidth, kHeight);
  mOperatorField = new TOperatorField(&device->mOperator);
  mOperatorField->SetPosition(0, 0);
  mOperatorField->SetSize(kOperatorColumnWidth, kHeight);
  sidePanel->InsertChild(mOperatorField.Get(), 0);
  SetLeftColumn(sidePanel.Get());
  BuildFrame(contentWidth, headerWidth);
}

void TSampleModulationDeviceView::HandDoors(const TEditorDoors& doors) {
  mPlayPositions = doors.mPlayPositions;
}

void TSampleModulationDeviceView::OnFrameBuilt() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleModulationDevice* device = ModulationDevice();
  mBipolarSwitch =
      NewCornerSwitch(&device->mBipolar, u"Icons/Modulation_Bipolar.bmp",
                      u"When enabled, process bipolar (both positive and negative values), else unipolar (positive "
                      u"values only).");
  const int bipolarX = ContentWidth() - kSwitchWidth - kSwitchRightMargin;
  mBipolarSwitch->SetPosition(bipolarX, kSwitchTop);
  AddToContent(mBipolarSwitch.Get());
  if (!device->HasTempoSync()) {
    return;
  }
  // The switch is labelled for the millisecond time base, so it reads on while the device is
  // not synced and a press that turns it off syncs the device: the stored flag is its negation.
  auto* synced = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TSampleModulationDeviceView::SyncSwitchState),
                                            TDelegate<void(bool)>(this, &TSampleModulationDeviceView::SetSyncSwitchState));
  mSyncSwitch = NewCornerSwitch(synced, u"Icons/Modulation_Sync.bmp",
                                u"Enable to sync the device to milliseconds instead of beats.");
  mSyncSwitch->SetPosition(bipolarX - kSwitchWidth - kSwitchGap, kSwitchTop);
  AddToContent(mSyncSwitch.Get());
}

bool TSampleModulationDeviceView::SyncSwitchState() { return !ModulationDevice()->mTempoSynced.Value(); }

void TSampleModulationDeviceView::SetSyncSwitchState(bool on) { ModulationDevice()->SetTempoSynced(!on); }
