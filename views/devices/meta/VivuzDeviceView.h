#pragma once

// TVivuzDeviceView: the panel of "*Vivuz": the "Input" slider with the captions of the columns
// below it ("Min", "Max", "Scaling"), then one destination row per output (Out 1 .. Out 9), in
// page columns of the input row and four rows, then five. Two arrows show none, one or both
// pages of rows; with none only the input slider stays. A change of any output's destination
// redraws every row's Min and Max box, which show the destination's units. A stored page count
// outside 0 .. 2 shows as the nearer end. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/meta/MetaDeviceView.h"

#include <array>
#include <memory>

class TColumnRack;
class TFilterDeviceSlider;
class TObservable;
class TPageArrowButtons;
class TRowRack;
class TVivuzDevice;

class TVivuzDeviceView : public TMetaDeviceView {
public:
  static constexpr int kRowCount = 9;
  static constexpr int kMaximumPages = 2;

  explicit TVivuzDeviceView(TVivuzDevice* device);
  ~TVivuzDeviceView() override;

  // Applies the page count to the rows, the widths, the arrows and the frame.
  void UpdatePages();
  // The stored page count clamped to 0 .. 2.
  int VisiblePages() const;

  TVivuzDevice* VivuzDevice() const;
  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRowRack* InputRow() const { return mInputRow.Get(); }
  TFilterDeviceSlider* InputSlider() const { return mInputSlider.Get(); }
  TRowRack* DestinationRow(int index) const { return mRows[static_cast<size_t>(index)].Get(); }
  TPageArrowButtons& PageArrows() const { return *mPageArrows; }

private:
  void OnLinkChanged();

  std::array<TPtr<TRowRack>, kRowCount> mRows;
  std::unique_ptr<TPageArrowButtons> mPageArrows;
  TPtr<TFilterDeviceSlider> mInputSlider;
  TPtr<TRowRack> mInputRow;
  TPtr<TColumnRack> mMainColumn;
};
