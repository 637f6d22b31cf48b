/*
 * Turns presses and drags on a grid into the device's Mode and Divisor values, and paints the grid
 * with its hover cell, active cell and dot. Input goes one way: the mouse handlers move a virtual
 * pointer, CellOf finds the cell below it, and ApplyPointer writes the two parameters. The way
 * back is OnParameterChanged, which derives the active cell from the parameters, so changes made
 * elsewhere light the same cells. OnResized must have run before positions mean anything, since
 * hit testing, drawing and value mapping share its cell sizes.
 */
#include "views/devices/delay_reverb/RepeaterDevicePadView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/Control.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/graphs/CompressorShapeView.h"
#include "views/devices/graphs/DeviceThemeColor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kRepeaterPadControl = 1;
constexpr int kRepeaterPadShift = 4;
constexpr int kRepeaterPadRightHeld = 0x40;
// Divides the motion while Control is held: 5 pixels of mouse travel move the dot by 0.5. The
// virtual pointer is kept in floats so that such fractions add up.
constexpr float kRepeaterPadFineStep = 10.0f;
constexpr int kRepeaterPadDotStray = 10;
// Fills the active cell in Draw; the hover cell gets an outline only.
constexpr float kRepeaterPadHoverFillOpacity = 0.2f;

// Without a prefs instance the frames count as hidden, which leaves the pad playable.
bool RepeaterPadMappingFramesShown() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs && prefs->mMappingFrameMode.Value() != TBaseViewsPrefs::kMappingModeNone;
}

}  // namespace

// The child controls carry the mapping frames, while DrawGrid paints the cells. They cover the
// three rows below the strip, so loop row 0 is pad row 1: pad row 2, column 3 gets trigger 1 * 8 +
// 3 = 11. OnResized relies on this row by row order of mCells.
TRepeaterDevicePadView::TRepeaterDevicePadView(TRepeaterDevice* device) : mDevice(device) {
  mHold = device->mHold.Value();
  for (int row = 0; row < kRows - 1; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TPtr<TControl> cell(new TControl());
      cell->SetEnabled(false);
      cell->SetMappingFrame(new TMidiMappingFrame(&device->MidiTrigger(row * kColumns + column)));
      InsertChild(cell.Get(), ChildCount());
      mCells.push_back(cell);
    }
  }
  device->Divisor().mValue.AddNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
  device->Mode().mValue.AddNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
  device->mHold.AddNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
}

// Takes back each notifier the constructor added, while the mDevice member still exists; a
// notifier left behind would call into a destroyed view.
TRepeaterDevicePadView::~TRepeaterDevicePadView() {
  mDrag.Cancel(*this);
  mDevice->mHold.RemoveNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
  mDevice->Mode().mValue.RemoveNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
  mDevice->Divisor().mValue.RemoveNotifier(this, &TRepeaterDevicePadView::OnParameterChanged);
}

// The column is the power of two: column 3 gives "1/8", and rows 2 and 3 make it "1/8T" and
// "1/8D".
TString TRepeaterDevicePadView::CellLabel(int column, int row) {
  std::string text = "1/" + std::to_string(1 << column);
  if (row == 2) {
    text += "T";
  } else if (row == 3) {
    text += "D";
  }
  return TString(text.c_str());
}

void TRepeaterDevicePadView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mInnerWidth = Width() - 1;
  mInnerHeight = Height() - 1;
  // Integer division can leave a few pixels over at the right and bottom: a width of 330 gives an
  // inner width of 329, cells of 41 and one spare pixel. CellOf clamps such positions into the
  // last column or row.
  mCellWidth = mInnerWidth / kColumns;
  mCellHeight = mInnerHeight / kRows;
  for (size_t i = 0; i < mCells.size(); ++i) {
    const int row = int(i) / kColumns;
    const int column = int(i) % kColumns;
    mCells[i]->SetPosition(column * mCellWidth + 1, (row + 1) * mCellHeight + 1);
    mCells[i]->SetSize(mCellWidth - 1, mCellHeight - 1);
  }
}

// The strip counts as a single cell, so row 0 reports column 0 whatever dx is. The size checks
// prevent a division by zero before the first layout.
TPointT<int> TRepeaterDevicePadView::CellOf(int dx, int dy) const {
  const int row = mCellHeight > 0 ? std::clamp(dy / mCellHeight, 0, kRows - 1) : 0;
  const int column = row == 0 || mCellWidth <= 0 ? 0 : std::clamp(dx / mCellWidth, 0, kColumns - 1);
  return {column, row};
}

void TRepeaterDevicePadView::SetVirtualPointer(float x, float y) {
  // The inner max keeps the upper bound from going below zero on an unsized pad, because
  // std::clamp requires ordered bounds.
  mVirtual = {std::clamp(x, 0.0f, float(std::max(mInnerWidth - 1, 0))),
              std::clamp(y, 0.0f, float(std::max(mInnerHeight - 1, 0)))};
}

TPointT<int> TRepeaterDevicePadView::DotPosition() const {
  return {AbsolutePosition().mX + int(mVirtual.mX), AbsolutePosition().mY + int(mVirtual.mY)};
}

// Expects a real cell; Draw checks for (-1, -1) before calling.
TRectT<int> TRepeaterDevicePadView::CellRect(const TPointT<int>& cell) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int>& at = AbsolutePosition();
  if (cell.mY == 0) {
    return {at.mX + 1, at.mY + 1, mInnerWidth - 1, mCellHeight - 1};
  }
  return {at.mX + cell.mX * mCellWidth + 1, at.mY + cell.mY * mCellHeight + 1, mCellWidth - 1, mCellHeight - 1};
}

void TRepeaterDevicePadView::ApplyPointer(int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = mCellHeight > 0 ? std::clamp(int(mVirtual.mY) / mCellHeight, 0, kRows - 1) : 0;
  const float width = float(std::max(mInnerWidth, 1));
  float v = 0.0f;
  if (row == 0) {
    // Half a cell is subtracted so that the strip's ends match the centres of its outer labels.
    // With an inner width of 320 and cells of 40, x = 20 gives 0 and x = 300 gives 280 / 320 =
    // 0.875; positions further out stay at these limits.
    v = std::clamp((mVirtual.mX - float(mCellWidth) * 0.5f) / width, 0.0f, 1.0f);
  } else {
    const float t = std::clamp(mVirtual.mX / width, 0.0f, 1.0f);
    // Snaps to the column's left edge in eighths: x = 100 of 320 gives int(2.5) = 2, hence 0.25,
    // the "1/4" column.
    v = float(std::min(int(float(kColumns) * t), kColumns - 1)) / float(kColumns);
  }
  v = std::max(std::min(v, kTopDivisor), 0.0f);
  // Rows are stored from 1 because Mode 0 means that no row is active.
  mDevice->Mode().mValue.SetValue(float(row + 1));
  mDevice->Divisor().mValue.SetValue(v);
  mRightButton = (modifiers & kRepeaterPadRightHeld) != 0;
  NotifyParameterEditHook({&mDevice->Mode(), &mDevice->Divisor()}, mRightButton);
}

void TRepeaterDevicePadView::SetActiveColumnFromDivisor() {
  // Reverses the snapping in ApplyPointer: 0.375 gives column 3. Eighths are exact in a float, so
  // a stored column comes back unchanged; a divisor of 1.0 would give 8 and is clamped to 7.
  mActiveCell.mX = std::clamp(int(float(kColumns) * mDevice->Divisor().mValue.Value()), 0, kColumns - 1);
}

void TRepeaterDevicePadView::OnParameterChanged(TObservable* sender, int code) {
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  if (sender == &mDevice->Divisor().mValue) {
    // While the repeater is off, a divisor change must not light a cell.
    if (int(mDevice->Mode().mValue.Value()) == 0) {
      return;
    }
    SetActiveColumnFromDivisor();
    Invalidate();
  } else if (sender == &mDevice->Mode().mValue) {
    const long mode = std::lround(mDevice->Mode().mValue.Value());
    if (mode >= 1 && mode <= kRows) {
      mActiveCell.mY = int(mode) - 1;
    } else {
      // For a value outside 0 to 4 the code runs on and sets a column, but the row stays -1 and
      // Draw shows no active cell.
      mActiveCell = {-1, -1};
      if (mode == 0) {
        Invalidate();
        return;
      }
    }
    SetActiveColumnFromDivisor();
    Invalidate();
  } else if (sender == &mDevice->mHold) {
    mHold = mDevice->mHold.Value();
    if (!mHold) {
      mActiveCell = {-1, -1};
      Invalidate();
    }
  }
}

bool TRepeaterDevicePadView::WantsMouseCapture(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !RepeaterPadMappingFramesShown();
}

void TRepeaterDevicePadView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int dx = x - AbsolutePosition().mX;
  const int dy = y - AbsolutePosition().mY;
  SetVirtualPointer(float(dx), float(dy));
  mHoverCell = CellOf(dx, dy);
  // With Hold on, pressing the latched cell again switches the repeater off instead of applying
  // the pointer.
  if (mHold && mActiveCell.mX >= 0 && mActiveCell.mY >= 0 && mActiveCell == mHoverCell) {
    mDevice->Mode().mValue.SetValue(float(TRepeaterDevice::kModeOff));
    mRightButton = (modifiers & kRepeaterPadRightHeld) != 0;
    NotifyParameterEditHook({&mDevice->Mode()}, mRightButton);
    mActiveCell = {-1, -1};
  } else {
    mActiveCell = mHoverCell;
    ApplyPointer(modifiers);
  }
  // Begin records the pointer for the relative motion and hides it.
  mDrag.Begin(*this);
  mPointerHidden = true;
  Invalidate();
}

bool TRepeaterDevicePadView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDrag.IsActive()) {
    return true;
  }
  const TPointT<int> motion = mDrag.Motion(*this);
  if (motion.mX == 0 && motion.mY == 0) {
    Invalidate();
    return true;
  }
  const float scale = (modifiers & kRepeaterPadControl) != 0 ? kRepeaterPadFineStep : 1.0f;
  const float nextX = mVirtual.mX + float(motion.mX) / scale;
  const float nextY = (modifiers & kRepeaterPadShift) != 0 ? mVirtual.mY : mVirtual.mY + float(motion.mY) / scale;
  SetVirtualPointer(nextX, nextY);
  const TPointT<int> previous = mHoverCell;
  mHoverCell = CellOf(int(mVirtual.mX), int(mVirtual.mY));
  // With Hold on, moving inside one grid cell changes nothing, so a press that has just switched a
  // cell off does not switch it on again at the first small motion. The strip is continuous and is
  // applied at each motion.
  if (!mHold || mHoverCell != previous || mHoverCell.mY == 0) {
    mActiveCell = mHoverCell;
    ApplyPointer(modifiers);
  }
  mDrag.Settle(*this, {x, y}, DotPosition());
  Invalidate();
  return true;
}

void TRepeaterDevicePadView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The pointer reappears where the dot was, with the default shape.
  mDrag.End(*this, DotPosition());
  // With Hold on, Mode is left alone here, which is what latches the cell.
  if (!mHold) {
    mActiveCell = {-1, -1};
    mDevice->Mode().mValue.SetValue(float(TRepeaterDevice::kModeOff));
    // The release is reported to the edit hook only after a right button press and while the song
    // plays.
    if (mRightButton && mDevice->SongIsPlaying()) {
      NotifyParameterEditHook({&mDevice->Mode()}, mRightButton);
      mRightButton = false;
    }
  }
  mPointerHidden = false;
  Invalidate();
}

bool TRepeaterDevicePadView::OnMouseMove(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int dx = x - AbsolutePosition().mX;
  const int dy = y - AbsolutePosition().mY;
  SetVirtualPointer(float(dx), float(dy));
  mHoverCell = CellOf(dx, dy);
  Invalidate();
  return false;
}

void TRepeaterDevicePadView::OnMouseEnter(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHoverCell = CellOf(x - AbsolutePosition().mX, y - AbsolutePosition().mY);
  Invalidate();
}

void TRepeaterDevicePadView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHoverCell = {-1, -1};
  Invalidate();
}

void TRepeaterDevicePadView::DrawGrid(TSurface& port) {
  const TRectT<int> rect = AbsoluteRect();
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawFlatBox(port, rect, TString(), 2, 0);
  }
  const TColor grid = GraphGridColor();
  const TColor font = DeviceThemeColor(&TSkinColors::mMain_Font);
  const int hw = mCellWidth / 2;
  const int hh = mCellHeight / 2;
  const auto label = [&](const TString& text, int column, int row) {
    const int x = rect.mX + column * mCellWidth;
    const int y = rect.mY + row * mCellHeight;
    port.DrawText({x - port.TextWidth(text, 0) / 2 + hw, y - port.TextHeight(text, 0) / 2 + hh - 2}, text, font, 0);
  };
  port.DrawRect({rect.mX + 1, rect.mY + 1, rect.mWidth - 2, mCellHeight - 1}, grid, 1.0f);
  label(TString(u"1/1"), 0, 0);
  label(TString(u"1/128"), kColumns - 1, 0);
  for (int c = 1; c < kColumns; ++c) {
    const int x = rect.mX + c * mCellWidth;
    // Dots every fourth pixel mark the column borders in the strip without dividing it into cells;
    // a cell height of 40 gives 10 dots.
    for (int k = 0; k < mCellHeight / 4; ++k) {
      port.SetPixel({x, rect.mY + 1 + 4 * k}, grid, 1.0f);
    }
  }
  for (int row = 1; row < kRows; ++row) {
    for (int c = 0; c < kColumns; ++c) {
      port.DrawRect(CellRect({c, row}), grid, 1.0f);
      label(CellLabel(c, row), c, row);
    }
  }
}

void TRepeaterDevicePadView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawGrid(port);
  if (RepeaterPadMappingFramesShown()) {
    return;
  }
  if (mHoverCell.mX >= 0 && mHoverCell.mY >= 0) {
    port.DrawRect(CellRect(mHoverCell), DeviceThemeColor(&TSkinColors::mMain_Font), 1.0f);
  }
  // Painted after the hover outline, so the selection colour wins when both are the same cell.
  if (mActiveCell.mX >= 0 && mActiveCell.mY >= 0) {
    const TColor selection = DeviceThemeColor(&TSkinColors::mSelection_Back);
    port.FillRect(CellRect(mActiveCell), selection, kRepeaterPadHoverFillOpacity);
    port.DrawRect(CellRect(mActiveCell), selection, 1.0f);
  }
  if (mPointerHidden) {
    const TPointT<int>& at = AbsolutePosition();
    port.FillCircle({float(at.mX) + mVirtual.mX, float(at.mY) + mVirtual.mY}, float(kDotRadius),
                    DeviceThemeColor(&TSkinColors::mMain_Font), 1.0f);
  }
}
