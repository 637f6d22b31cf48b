#pragma once

// TSendDeviceView: the view of "#Send": the source mode, the post-mixer option, the send amount
// and panning and the receiver chooser with a warning icon that shows the output's status text.
//
// The receivers are the song's send tracks (from a track chain) or the FX chains of the
// device's instrument (from a sample FX chain). Unnamed ones are numbered ("S01", "FX Chain
// 01"); the device's own send track or chain and every earlier one are marked " (N/A)" but stay
// choosable, so that the status text can say why they do not work. The chooser stores the
// receiver's index as the audio value of the output's "Receiver"; an index outside today's list
// stores -1, and a stored index outside the list (a loaded song, a deleted track) shows an
// empty text. The multiband send's view shares these rules per band (SendReceiver* below).
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/FilterDeviceView.h"

#include <functional>
#include <vector>

class TBitmap;
class TColumnRack;
class TFilterDeviceSlider;
class TMultiSendDevice;
class TMultiSendDeviceOutput;
class TPopUpMenu;
class TRecolorableBitmapView;
class TSendDevice;
template <class T>
class TSwitchButton;

// The receivers' names as the device's place gives them; unnamed send tracks are "S01" or,
// with `spacedSendNumbers`, "S 01". Empty outside a song and outside the two chain kinds.
std::vector<TString> SendReceiverNames(const TMultiSendDevice& device, bool spacedSendNumbers);
int SendReceiverCount(const TMultiSendDevice& device);
// Writes the index as the audio value of the output's "Receiver"; -1 when it is outside the
// receivers of today.
void SetSendReceiverIndex(TMultiSendDeviceOutput& output, int index);
// A skin icon ("Icons/...") that recolours with the skin; null when the skin lacks it.
TBitmap* SendViewIcon(const char16_t* path);
// The "mApplyPostVolume" check switch beside its text, with its tooltip.
TPtr<TView> NewSendPostVolumeOption(TMultiSendDevice& device, TPtr<TSwitchButton<bool>>& checkSwitch);
// The warning icon ("Icons/Warning.bmp", a brighter copy on hover, black transparent) that
// runs the click, and its colours after a skin change.
TPtr<TRecolorableBitmapView> NewSendWarningIcon(std::function<void()> click);
void ColourSendWarningIcon(TRecolorableBitmapView& icon);
// Shown exactly while the output has a status text, which becomes the tooltip.
void UpdateSendWarningIcon(TRecolorableBitmapView& icon, const TMultiSendDeviceOutput& output);
// The status text to the status bar as a warning; nothing while it is empty.
void ShowSendReceiverWarning(const TMultiSendDeviceOutput& output);
// The receiver chooser with its stepping buttons and mapping frame; its edits go to the
// parameter-edit hook while a receiver is set.
TPtr<TPopUpMenu> NewSendReceiverPopUp(TView* owner, TMultiSendDeviceOutput& output, TDelegate<int()> getter,
                                      TDelegate<void(int)> setter, int width);

class TSendDeviceView : public TFilterDeviceView {
public:
  static constexpr int kLabelWidth = 60;
  static constexpr int kRowHeight = 18;
  static constexpr int kModeSwitchWidth = 241;
  static constexpr int kReceiverWidth = 164;
  static constexpr int kIndicatorSize = 14;

  explicit TSendDeviceView(TSendDevice* device);
  ~TSendDeviceView() override;

  void OnSkinChanged() override;

  TSendDevice* SendDevice() const { return mSendDevice.Get(); }
  TSwitchButton<bool>* ModeSwitch() const { return mModeSwitch.Get(); }
  TSwitchButton<bool>* PostVolumeSwitch() const { return mPostVolumeSwitch.Get(); }
  TFilterDeviceSlider* AmountSlider() const { return mAmountSlider.Get(); }
  TFilterDeviceSlider* PanningSlider() const { return mPanningSlider.Get(); }
  TPopUpMenu* ReceiverPopUp() const { return mReceiverPopUp.Get(); }
  TRecolorableBitmapView* WarningIcon() const { return mWarningIcon.Get(); }

  int GetReceiverIndex() const;
  void SetReceiverIndex(int index);
  void UpdateReceiverList();
  void UpdateWarningIcon();
  void ShowReceiverWarning();

private:
  TPtr<TSendDevice> mSendDevice;
  TPtr<TColumnRack> mColumn;
  TPtr<TSwitchButton<bool>> mModeSwitch;
  TPtr<TSwitchButton<bool>> mPostVolumeSwitch;
  TPtr<TFilterDeviceSlider> mAmountSlider;
  TPtr<TFilterDeviceSlider> mPanningSlider;
  TPtr<TPopUpMenu> mReceiverPopUp;
  TPtr<TRecolorableBitmapView> mWarningIcon;
};
