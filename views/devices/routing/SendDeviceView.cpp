/*
 * Builds the editor of a send device and supplies the receiver and warning helpers, which work on
 * a given device or output. The receiver menu reads and writes through the view's getter and
 * setter; a choice is checked against the current name list and then stored as the value of the
 * output's receiver parameter. In the other direction the device reports a changed receiver list
 * and the output a changed status text, and the view answers by refilling the menu or updating the
 * icon. Both notifiers are attached at the end of the constructor and removed in the destructor.
 */
#include "views/devices/routing/SendDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "model/devices/SendDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/graphs/DeviceThemeColor.h"

#include <utility>

namespace {

constexpr int kSendWrapLength = 98;
constexpr int kSendModeSwitchStyle = 0;
constexpr int kSendCheckSwitchStyle = 5;
constexpr int kSendReceiverSpacing = 4;
constexpr float kSendWarningHoverBrightness = 1.25f;
constexpr int kSendWarningSeverity = 1;

// The song the device's chain lies in, or null.
const TKorvaneSong* SendSong(const TMultiSendDevice& device) {
  // A device without a document root gives null just as one under another kind of root does, since
  // the cast passes null through.
  return dynamic_cast<const TKorvaneSong*>(device.GetDocumentRoot());
}

}  // namespace

TBitmap* SendViewIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSendDeviceView, 0>(TString(path));
}

TPtr<TView> NewSendPostVolumeOption(TMultiSendDevice& device, TPtr<TSwitchButton<bool>>& checkSwitch) {
  // The switch goes back through the reference so that the caller can keep it, while the returned
  // pair is what gets placed in the layout.
  checkSwitch = new TSwitchButton<bool>(&device.mApplyPostVolume, kSendCheckSwitchStyle);
  checkSwitch->SetSize(kEffectToggleSize, kEffectToggleSize);
  TPtr<TView> pair(new TSwitchButtonViewPair<bool>(checkSwitch.Get(),
                                                   ExpandProductPlaceholders(u"Apply post mixer volume & pan"), -1));
  pair->SetTooltip(ExpandProductPlaceholders(
      u"When enabled, the mixer's post volume and pan amounts are affecting this send device's send amounts too."));
  return pair;
}

std::vector<TString> SendReceiverNames(const TMultiSendDevice& device, bool spacedSendNumbers) {
  std::vector<TString> names;
  const TKorvaneSong* song = SendSong(device);
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(&device);
  // The song is required for a sample chain too, although only the track branch reads from it.
  if (!song || !chain) {
    return names;
  }
  if (const auto* trackChain = dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    // Send tracks start one place after the sequencer tracks, as the master lies between. With 8
    // sequencer tracks the first send is track 9, and a master and send count of 3 leaves 2 sends,
    // tracks 9 and 10.
    const int first = song->GetSequencerTrackCount() + 1;
    const int sends = song->GetMasterAndSendTrackCount() - 1;
    const TSequencerTrack* own = trackChain->OwningTrack();
    // Negative for a device that is not on a send track: in the same song, track 2 gives 2 - 9 =
    // -7 and the master gives -1, so no name is marked. A missing track or a negative index gives
    // -1 as well.
    const int ownPosition = own && own->TrackIndex() >= 0 ? own->TrackIndex() - first : -1;
    for (int i = 0; i < sends; ++i) {
      TString name = song->Tracks().At(first + i)->mName.Value();
      if (name.IsEmpty()) {
        name = TString(spacedSendNumbers ? u"S " : u"S") + IntToString(i + 1, TString(u"%.2d"));
      }
      // A device on the second send has position 1 and marks entries 0 and 1. Marked entries are
      // still added, because the position in the list is the receiver index that gets stored.
      if (ownPosition >= i) {
        name = name + ExpandProductPlaceholders(u" (N/A)");
      }
      names.push_back(name);
    }
  } else if (const auto* sampleChain = dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(sampleChain);
    // A sample chain without a generator has no sibling chains to offer, so the list stays empty.
    if (!generator) {
      return names;
    }
    const int own = GetSampleFxChainIndex(sampleChain);
    for (int i = 0; i < generator->DeviceChains().Count(); ++i) {
      TString name = generator->DeviceChains().At(i)->mName.Value();
      if (name.IsEmpty()) {
        name = ExpandProductPlaceholders(u"FX Chain ") + IntToString(i + 1, TString(u"%.2d"));
      }
      // Same rule as for tracks: a device in the chain with index 1 marks the first two entries.
      if (own >= i) {
        name = name + ExpandProductPlaceholders(u" (N/A)");
      }
      names.push_back(name);
    }
  }
  return names;
}

// Counts the names themselves, so the count matches the menu's entries for each kind of chain. The
// spacing flag alters only the text, so its value does not matter here.
int SendReceiverCount(const TMultiSendDevice& device) {
  return static_cast<int>(SendReceiverNames(device, false).size());
}

void SetSendReceiverIndex(TMultiSendDeviceOutput& output, int index) {
  const TMultiSendDevice* device = output.Device();
  const int count = device ? SendReceiverCount(*device) : 0;
  // With 3 receivers, index 2 is stored as 2.0 while 3 and -5 both become -1. An output without a
  // device has a count of 0, so it always stores -1.
  const int stored = index < 0 || index >= count ? -1 : index;
  output.Receiver().AudioValue().SetValue(static_cast<float>(stored));
}

TPtr<TRecolorableBitmapView> NewSendWarningIcon(std::function<void()> click) {
  TBitmap* bitmap = SendViewIcon(u"Icons/Warning.bmp");
  TPtr<TRecolorableBitmapView> icon = new TRecolorableBitmapView(bitmap);
  // The icon is built even if the skin has no such bitmap; only the hover picture is left out. The
  // size check below then gives an unsized icon a fixed size, so it still takes up its place in
  // the row.
  if (bitmap) {
    icon->SetHoverBitmap(bitmap, kSendWarningHoverBrightness);
  }
  icon->SetColorKey(true, TColor(0, 0, 0));
  if (icon->IsUnsized()) {
    icon->SetSize(TSendDeviceView::kIndicatorSize, TSendDeviceView::kIndicatorSize);
  }
  icon->mLeftReleaseAction = std::move(click);
  // Coloured once here, because the skin handler runs only on a later change.
  ColourSendWarningIcon(*icon);
  return icon;
}

void ColourSendWarningIcon(TRecolorableBitmapView& icon) {
  // The colours are looked up at the time of the call and handed to the icon, so this has to run
  // again whenever the skin changes.
  icon.SetColors(DeviceThemeColor(&TSkinColors::mBody_Font), DeviceThemeColor(&TSkinColors::mBody_Back));
}

void UpdateSendWarningIcon(TRecolorableBitmapView& icon, const TMultiSendDeviceOutput& output) {
  const TString& text = output.ReceiverStatus().Value();
  icon.SetVisible(!text.IsEmpty());
  // Set for an empty text too, which clears the tooltip of an earlier warning.
  icon.SetTooltip(text);
}

void ShowSendReceiverWarning(const TMultiSendDeviceOutput& output) {
  const TString& text = output.ReceiverStatus().Value();
  if (!text.IsEmpty()) {
    ShowStatusMessage(text, kSendWarningSeverity);
  }
}

TPtr<TPopUpMenu> NewSendReceiverPopUp(TView* owner, TMultiSendDeviceOutput& output, TDelegate<int()> getter,
                                      TDelegate<void(int)> setter, int width) {
  TPtr<TPopUpMenu> chooser = new TPopUpMenu();
  // The menu goes through the getter and setter instead of binding to the parameter, so that a
  // choice can be checked before it is stored.
  chooser->SetValue(new TLinkedViewValue<int>(owner, getter, setter));
  // No receiver, or one beyond the list, reads as an empty text.
  chooser->SetPlaceholderText(TString());
  chooser->SetShowIncDecButtons(true);
  // The action below captures this raw pointer, so the output has to live as long as the menu can
  // run it.
  TFilterDeviceParameter* receiver = &output.Receiver();
  AttachParameterMappingFrame(*chooser, receiver);
  chooser->mSelectionAction = [receiver](int) {
    // The exact float comparison works because "no receiver" is written as the integer -1
    // converted to float, which has no rounding.
    if (receiver->AudioValue().Value() != -1.0f) {
      NotifyParameterEditHook({receiver}, true);
    }
  };
  chooser->SetSize(width, TSendDeviceView::kRowHeight);
  return chooser;
}

TSendDeviceView::TSendDeviceView(TSendDevice* device) : TFilterDeviceView(device), mSendDevice(device) {
  // This view deals with output 0 only; its other methods use the same index.
  TMultiSendDeviceOutput& output = device->Output(0);
  mColumn = NewEffectSliderColumn(kSendWrapLength);

  // 1. Mode.
  mModeSwitch = new TSwitchButton<bool>(&output.mMuteSource, kSendModeSwitchStyle);
  mModeSwitch->SetButtonBitmaps(nullptr, nullptr, false);
  mModeSwitch->SetTexts(ExpandProductPlaceholders(u"Mute Source"), ExpandProductPlaceholders(u"Keep Source"));
  mModeSwitch->SetSize(kModeSwitchWidth, kRowHeight);
  const TPtr<TView> modeRow(new TViewPair(ExpandProductPlaceholders(u"Mode"), mModeSwitch.Get(), kLabelWidth));
  AppendChildView(*mColumn, modeRow.Get());

  // 2. Post-mixer option, lined up with the labelled rows.
  const TPtr<TView> postPair = NewSendPostVolumeOption(*device, mPostVolumeSwitch);
  const TPtr<TView> postRow(new TViewPair(TString(), postPair.Get(), kLabelWidth));
  AppendChildView(*mColumn, postRow.Get());

  // 3, 4. Amount and panning.
  const std::vector<TPtr<TFilterDeviceSlider>> sliders =
      AppendEffectSliders(*mColumn, {&output.Amount(), &output.Panning()});
  // The sliders come back in the order of the parameters passed in, so swapping those two means
  // swapping these indices.
  mAmountSlider = sliders[0];
  mPanningSlider = sliders[1];

  // 5. Receiver.
  mReceiverPopUp = NewSendReceiverPopUp(this, output, {this, &TSendDeviceView::GetReceiverIndex},
                                        {this, &TSendDeviceView::SetReceiverIndex}, kReceiverWidth);
  mWarningIcon = NewSendWarningIcon([this] { ShowReceiverWarning(); });
  const TPtr<TRowRack> receiverRack = new TRowRack();
  receiverRack->SetUniformMargin(0);
  receiverRack->SetSpacing(kSendReceiverSpacing, 0);
  AppendChildView(*receiverRack, mReceiverPopUp.Get());
  AppendChildView(*receiverRack, NewEffectAutomationIndicator(&output.Receiver(), kIndicatorSize).Get());
  const TPtr<TColumnRack> iconWrapper = new TColumnRack();
  // The margin brings the 14 high icon to 2 + 14 + 2 = 18, the height of the menu beside it.
  iconWrapper->SetUniformMargin(2);
  AppendChildView(*iconWrapper, mWarningIcon.Get());
  AppendChildView(*receiverRack, iconWrapper.Get());
  const TPtr<TView> receiverRow(new TViewPair(ExpandProductPlaceholders(u"Receiver"), receiverRack.Get(), kLabelWidth));
  AppendChildView(*mColumn, receiverRow.Get());
  // Has to precede BuildFrame(), which takes its widths from the finished column.
  mColumn->LayoutChildren();

  BuildFrame(mColumn->Width(), mColumn->Width() - kHeaderWidthReserve);
  PlaceEffectSliderColumn(*this, *mColumn);

  // Attached only now because the handlers use the menu and the icon without a null check. The two
  // calls below fill in the first state, as the notifiers report later changes only.
  device->ReceiversChangedObservable().AddDidChangeNotifier<&TSendDeviceView::UpdateReceiverList>(this);
  // The status is exposed as const, but attaching an observer needs a mutable object; the text
  // itself is not changed here.
  const_cast<TObservableBaseType<TString>&>(output.ReceiverStatus())
      .AddDidChangeNotifier<&TSendDeviceView::UpdateWarningIcon>(this);
  UpdateReceiverList();
  UpdateWarningIcon();
}

// Mirrors the two registrations of the constructor, so a device that outlives the view no longer
// calls into it. The device is still reachable here, since members are destroyed only after this
// body has run. A notifier added in the constructor this way needs its counterpart here.
TSendDeviceView::~TSendDeviceView() {
  mSendDevice->ReceiversChangedObservable().RemoveDidChangeNotifier<&TSendDeviceView::UpdateReceiverList>(
      this);
  const_cast<TObservableBaseType<TString>&>(mSendDevice->Output(0).ReceiverStatus())
      .RemoveDidChangeNotifier<&TSendDeviceView::UpdateWarningIcon>(this);
}

void TSendDeviceView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceView::OnSkinChanged();
  ColourSendWarningIcon(*mWarningIcon);
}

int TSendDeviceView::GetReceiverIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSendDevice->Output(0).ReceiverIndex();
}

void TSendDeviceView::SetReceiverIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetSendReceiverIndex(mSendDevice->Output(0), index);
}

void TSendDeviceView::UpdateReceiverList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The new names go in before the linked values are refreshed, so that the stored index is read
  // again against the current list. If the list shrank from 3 names to 2, a stored 2 then shows as
  // an empty text.
  mReceiverPopUp->SetItems(SendReceiverNames(*mSendDevice, false));
  RefreshLinkedValues();
}

void TSendDeviceView::UpdateWarningIcon() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateSendWarningIcon(*mWarningIcon, mSendDevice->Output(0));
}

void TSendDeviceView::ShowReceiverWarning() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Runs on a click of the icon and reads the text at that moment, so a status that has been
  // cleared meanwhile shows nothing.
  ShowSendReceiverWarning(mSendDevice->Output(0));
}
