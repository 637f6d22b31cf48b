/*
 * Works out which dB values have room beside a meter bar and draws a tick and a label for each.
 * ComputeScaleEntries turns dB values into rows with the meter's own scale function, and Draw
 * passes it the height of the font it writes with, so the spacing fits the labels. A changed range
 * or meter length only invalidates the view; the entries are computed afresh on each draw.
 */
#include "views/devices/AudioMeterDbLegendView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/NumberFormatting.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"

#include <cmath>

namespace {

constexpr float kDbLegendTable[] = {3.0f,   0.0f,   -3.0f,  -6.0f,  -9.0f,  -12.0f,
                                    -18.0f, -24.0f, -36.0f, -48.0f, -72.0f, -96.0f};
constexpr int kDbLegendTableSize = int(std::size(kDbLegendTable));
constexpr float kDbLegendSilentDb = -100.0f;
constexpr int kDbLegendTickLength = 3;
// With a width of 30 the tick covers columns 26 to 28 and the label ends before column 25, which
// leaves one free column between them.
constexpr int kDbLegendTickInset = 4;
constexpr int kDbLegendLabelInset = 5;
constexpr int kDbLegendFirstLabelDrop = 3;
constexpr float kDbLegendTickBlend = 0.5f;
constexpr float kDbLegendTextBlend = 0.35f;

}  // namespace

TAudioMeterDbLegendView::TAudioMeterDbLegendView() = default;

void TAudioMeterDbLegendView::SetRange(const TMeterScale& range) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (range != mRange) {
    mRange = range;
    Invalidate();
  }
}

void TAudioMeterDbLegendView::SetMeterLength(int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (length != mMeterLength) {
    mMeterLength = length;
    Invalidate();
  }
}

std::vector<TAudioMeterDbLegendView::TScaleEntry> TAudioMeterDbLegendView::ComputeScaleEntries(
    int lineHeight) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool ownHeight = mMeterLength < 0;
  const int length = ownHeight ? Height() : mMeterLength;
  const int travel = length - 1;
  // A meter of length 100 beside a legend 120 high starts at row 10, so both share the same
  // centre.
  const int offset = ownHeight ? 0 : (Height() - length) / 2;
  const auto yOf = [&](float db) {
    // Rows count downwards while positions grow upwards. With length 101 and offset 0, position 1
    // is row 0, position 0.25 is row 75 and position 0 is row 100.
    return offset + travel - int(std::trunc(LevelToMeterPosition(db, mRange) * float(travel)));
  };
  // The distance must exceed this value: a line height of 12 gives 13, so neighbouring entries lie
  // at least 14 rows apart.
  const int gap = 2 * (lineHeight / 2) + 1;
  std::vector<TScaleEntry> entries;
  const int zeroY = yOf(0.0f);
  // Counts the passes of the loop below and thereby the table values already dealt with. A top of
  // 6 dB tries 6 and then 3, stops at the table's 0 and leaves 2, so the second loop goes on at
  // -3.
  int taken = 0;
  // Above 0 dB: the range's top, then the table's positive values.
  for (float db = mRange.mMax; db > 0.0f; db = kDbLegendTable[taken - 1]) {
    ++taken;
    const int y = yOf(db);
    // An entry above 0 dB must also keep clear of the 0 dB row, because that entry is added
    // without a check.
    if ((entries.empty() || y > entries.back().mY + gap) && y < zeroY - gap) {
      entries.push_back({db, y});
    }
    if (taken > kDbLegendTableSize) {
      break;
    }
  }
  entries.push_back({0.0f, zeroY});
  // With a top of 0 dB the first loop does not run and this one starts at the table's 3 and 0;
  // neither lies far enough below the 0 dB entry, so both drop out.
  for (int k = taken; k < kDbLegendTableSize && kDbLegendTable[k] >= mRange.mMin; ++k) {
    const int y = yOf(kDbLegendTable[k]);
    if (y > entries.back().mY + gap && y <= offset + travel) {
      entries.push_back({kDbLegendTable[k], y});
    }
  }
  return entries;
}

TString TAudioMeterDbLegendView::EntryLabel(float db) {
  return db <= kDbLegendSilentDb ? TString(u"-INF") : IntToString(int(db));
}

TRectT<int> TAudioMeterDbLegendView::LabelRect(int index, int y, int textHeight) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A label is centred on its row, so half of the topmost one would reach above it; it is moved
  // down by 3. Row 10 with a text height of 12 starts at 7 instead of 4.
  const int drop = index == 0 ? kDbLegendFirstLabelDrop : 0;
  return {0, y - textHeight / 2 + drop, Width() - kDbLegendLabelInset, textHeight};
}

void TAudioMeterDbLegendView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || IsUnsized()) {
    return;
  }
  const TColor background = colours->mBody_Back.Value();
  TColor tick = colours->mBody_Font.Value();
  tick.Blend(background, kDbLegendTickBlend);
  TColor text = colours->mBody_Font.Value();
  text.Blend(background, kDbLegendTextBlend);
  const TRectT<int> own = AbsoluteRect();
  const int lineHeight = port.FontHeight(kFontRoleStandard);
  const std::vector<TScaleEntry> entries = ComputeScaleEntries(lineHeight);
  for (int i = 0; i < int(entries.size()); ++i) {
    const TScaleEntry& entry = entries[size_t(i)];
    // Ticks sit on even rows, so row 7 is drawn at 6; the label keeps the exact row.
    const int tickY = (entry.mY / 2) * 2;
    port.DrawHorizontalLine({own.mX + Width() - kDbLegendTickInset, own.mY + tickY}, kDbLegendTickLength,
                            tick, 1.0f);
    const TString label = EntryLabel(entry.mDb);
    TRectT<int> rect = LabelRect(i, entry.mY, port.TextHeight(label, kFontRoleStandard));
    rect.mX += own.mX;
    rect.mY += own.mY;
    DrawTextInRect(port, rect, label, kTextAlignRight, text, kFontRoleStandard);
  }
}
