#pragma once

// TSubChainDeviceMacroMappingListView: the mappings of the macro that a sub-chain device (a
// Rodudi, a Splitter) maps now (its mMappingMacroIndex), one TMappingRow each: the target's
// name as a link that scrolls to it, the mapped range's Min and Max in the target's units, the
// scaling curve and a delete button. The rows follow the macro's mapping list: a new mapping
// scrolls its row into view, a removed one keeps the scroll, another macro starts at the top.
// With a macro in mapping mode and no mappings the list names the device in its hint.
//
//   const TPtr<TSubChainDeviceMacroMappingListView> list =
//       new TSubChainDeviceMacroMappingListView(device, [](TFilterDeviceParameter* p) { ... });
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "views/devices/MacroMappingListParts.h"

#include <functional>
#include <vector>

class TFilterDevice;
class TFilterDeviceParameter;
class TSubChainDevice;
class TSubChainDeviceMacroMapping;
class TSubChainDeviceMacroParameter;

class TSubChainDeviceMacroMappingListView : public TMacroMappingListFrame {
public:
  using TScrollToParameter = std::function<void(TFilterDeviceParameter*)>;
  static constexpr int kSpacerWidthWithoutBar = 16;
  static constexpr int kSpacerWidthWithBar = 32;
  static constexpr int kInitialSpacerWidth = 34;

  class TMappingRow : public TMacroMappingRowFrame {
  public:
    TMappingRow(TSubChainDeviceMacroMapping* mapping, TSubChainDeviceMacroMappingListView* list);
    ~TMappingRow() override;

    TSubChainDeviceMacroMapping* Mapping() const { return mpMapping.Get(); }
    // "<device>: <parameter>", or with the device's short name when that is too wide; the
    // text stays as it was while the mapping reaches no parameter.
    void RefreshLinkText() override;
    void DeleteMapping();

  private:
    void FollowTargetConverter();
    void WatchTarget(bool watch);

    TPtr<TSubChainDeviceMacroMapping> mpMapping;
    TWeakPtr<TSubChainDeviceMacroMappingListView> mList;
    // The target watched for its names and converter, as resolved when the row was built.
    TWeakPtr<TFilterDevice> mWatchedDevice;
    TWeakPtr<TFilterDeviceParameter> mWatchedParameter;
  };

  TSubChainDeviceMacroMappingListView(TSubChainDevice* device, TScrollToParameter scrollToParameter);
  ~TSubChainDeviceMacroMappingListView() override;

  TString OverlayText() const override;

  void Rebuild();
  TSubChainDevice* Device() const { return mpDevice.Get(); }
  // The macro in mapping mode; null for none.
  TSubChainDeviceMacroParameter* MappedMacro() const;
  std::vector<TMappingRow*> Rows() const { return RowsAs<TMappingRow>(); }
  void ScrollToParameter(TFilterDeviceParameter* parameter) const;

private:
  void AttachToMacro(TSubChainDeviceMacroParameter* macro);
  void OnMappingIndexChanged(TObservable* sender, int code);
  void OnMappingAdded();

  TPtr<TSubChainDevice> mpDevice;
  TWeakPtr<TSubChainDeviceMacroParameter> mMacro;
  TScrollToParameter mScrollToParameter;
};
