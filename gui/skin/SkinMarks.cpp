// The skin's marks, patterns and meters: marquee, dashed, dotted, focus and inverted frames,
// corner marks, insertion markers, stripes, colour-table fills, meter ramps, lamps, and the
// public forms of the bevels and gradients.

#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Draws small ornaments and patterns on a TSurface, mostly by handing each public TSkin method to
// a helper in this namespace. Where exact device pixels matter, the code sets up a restorer first,
// then lets ResetScale convert a copy of the rectangle, and reads the clip rectangle only after
// that, so both are in device pixels. Corner marks and lamps take the caller's units unchanged.
// Colours come from the caller or the shared TSkinColors instance, and MeterColorTable builds
// tables that the colour-table fills can paint. The TSkin methods assert the GUI thread; the
// helpers rely on that check.
const TSkinColors& MarksTheme() { return *TSkinColors::Instance(); }

// The integer part of the surface's scale (the largest int for a zero denominator).
int MarksIntegerScale(const TSurface& surface) {
  const TRatio ratio = surface.ScaleRatio();
  // Integer division drops the fraction, so 3/2 gives 1 and 5/2 gives 2. A scale below one would
  // give 0, and the lower bound of 1 keeps the squares visible and the modulo by 2c in
  // MarksSquares from dividing by zero.
  return ratio.mDenominator == 0 ? INT_MAX : std::max(1, ratio.mNumerator / ratio.mDenominator);
}

// The squares of a marquee frame around the rectangle, in device pixels of c = the integer
// scale: every square in the first and last 4c positions of a side, every 2c in between; the
// ends at the end opacity.
void MarksSquares(TSurface& surface, const TRectT<int>& rect, float endOpacity, bool fill, const TColor& colour) {
  // Read before ResetScale, so that c still reflects the caller's scale.
  const int c = MarksIntegerScale(surface);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // The tint goes down before the squares and is inset by c on each side, so it never lies under
  // the frame. A rectangle too small to have an interior gets no tint.
  if (fill && device.mWidth >= 2 * c && device.mHeight >= 2 * c) {
    surface.FillRect({device.mX + c, device.mY + c, device.mWidth - 2 * c, device.mHeight - 2 * c}, colour, 0.2f);
  }
  // With c = 2 and a side of 40, squares start at each position from 0 to 7, then at 8, 12, 16 and
  // so on to 28, and again at each position from 32 to 38. The overlapping squares at the ends
  // merge into solid corners.
  const auto drawn = [c](int i, int length) { return i % (2 * c) == 0 || i < 4 * c || i >= length - 4 * c; };
  // The last start position at which a square of size c still ends on the edge; a side shorter
  // than c makes it negative and the loop draws nothing.
  const int lastX = device.mWidth - c;
  for (int i = 0; i <= lastX; ++i) {
    if (drawn(i, device.mWidth)) {
      const float opacity = i == 0 || i == lastX ? endOpacity : 1.0f;
      surface.FillRect({device.mX + i, device.mY, c, c}, colour, opacity);
      surface.FillRect({device.mX + i, device.mY + device.mHeight - c, c, c}, colour, opacity);
    }
  }
  // The left and right sides repeat the pattern from the top down. The four corner squares belong
  // to both loops and are painted twice, which matters when the end opacity is below one.
  const int lastY = device.mHeight - c;
  for (int i = 0; i <= lastY; ++i) {
    if (drawn(i, device.mHeight)) {
      const float opacity = i == 0 || i == lastY ? endOpacity : 1.0f;
      surface.FillRect({device.mX, device.mY + i, c, c}, colour, opacity);
      surface.FillRect({device.mX + device.mWidth - c, device.mY + i, c, c}, colour, opacity);
    }
  }
}

struct TMarksCornerSize {
  // Side of the square that CornerHandleRects returns; one more than the length in each size
  // class, so the square covers the whole mark.
  int mHandle;
  // Length of each arm of the L that DrawCornerMarks paints, measured from the corner.
  int mLength;
  int mThickness;
};

// The shorter side picks the size class, in the caller's units: 150 by 90 gives m = 90 and so {11,
// 10, 3}. The limits are exclusive, so exactly 200 still gets the 19-unit handle. The smallest
// class has no lower limit; below 14 units the 7-unit handles of neighbouring corners overlap.
TMarksCornerSize MarksCornerSize(const TRectT<int>& rect) {
  const int m = std::min(rect.mWidth, rect.mHeight);
  if (m > 200) {
    return {25, 24, 3};
  }
  if (m > 100) {
    return {19, 18, 3};
  }
  if (m > 40) {
    return {11, 10, 3};
  }
  return {7, 6, 2};
}

// Columns (or rows) of the clipped device rectangle in two colours by the stripe index.
void MarksStripes(TSurface& surface, const TRectT<int>& rect, float oddWeight, float evenWeight, bool vertical) {
  const TSkinColors& theme = MarksTheme();
  const TColor odd = BlendedColor(theme.mBody_Back.Value(), theme.mMain_Back.Value(), oddWeight);
  const TColor even = BlendedColor(theme.mBody_Back.Value(), theme.mMain_Back.Value(), evenWeight);
  // One stripe is one unit of the caller's scale, rounded to whole device pixels and never less
  // than one, as the index below divides by it. It has to be measured before ResetScale.
  const int stripe = std::max(1, int(std::lround(SurfaceScale(surface))));
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // Clipping here limits the loops to visible lines; the stripe pattern doesn't depend on where
  // the clipped rectangle starts.
  device.Intersect(surface.ClipRect());
  if (device.mWidth < 1 || device.mHeight < 1) {
    return;
  }
  if (vertical) {
    for (int column = device.mX; column < device.mX + device.mWidth; ++column) {
      // The index counts from the surface's origin, not the rectangle's edge, so neighbouring
      // rectangles and partial repaints line up. With stripe = 2, columns 4 and 5 give index 2
      // (even) and columns 6 and 7 give 3 (odd). Comparing with != 0 also accepts the remainder -1
      // of a negative index.
      surface.DrawVerticalLine({column, device.mY}, device.mHeight, (column / stripe) % 2 != 0 ? odd : even, 1.0f);
    }
  } else {
    for (int row = device.mY; row < device.mY + device.mHeight; ++row) {
      surface.DrawHorizontalLine({device.mX, row}, device.mWidth, (row / stripe) % 2 != 0 ? odd : even, 1.0f);
    }
  }
}

// One table entry per device pixel line of the clipped rectangle: the columns from the left edge
// on, or the rows from the bottom edge up; the last entry again past the table's end.
void MarksColorTable(TSurface& surface, const TRectT<int>& rect, const TColorTable& table, bool columns) {
  // An empty table would make the last index -1 and leave the clamp below with an invalid range.
  if (table.empty()) {
    return;
  }
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // Both rectangles are needed: the clipped one bounds the loops, while the full one anchors the
  // table index, so a partial repaint picks the same entry for a pixel as a full one.
  TRectT<int> clipped = device;
  clipped.Intersect(surface.ClipRect());
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0) {
    return;
  }
  const int last = int(table.size()) - 1;
  if (columns) {
    for (int column = clipped.mX; column < clipped.mX + clipped.mWidth; ++column) {
      // Entries aren't stretched to fit: a table of 100 over 200 device columns fills the right
      // half with entry 99. Callers need one entry per device pixel for a full ramp.
      surface.DrawVerticalLine({column, clipped.mY}, clipped.mHeight,
                               table[size_t(std::clamp(column - device.mX, 0, last))], 1.0f);
    }
  } else {
    // For a rectangle at y = 10 with height 5, bottom is 14: row 14 takes entry 0 and row 10 takes
    // entry 4, or entry 2 if the table has only three.
    const int bottom = device.mY + device.mHeight - 1;
    for (int row = clipped.mY; row < clipped.mY + clipped.mHeight; ++row) {
      surface.DrawHorizontalLine({clipped.mX, row}, clipped.mWidth,
                                 table[size_t(std::clamp(bottom - row, 0, last))], 1.0f);
    }
  }
}

// A bar of two device pixels across the rectangle's thin side.
void MarksInsertBar(TSurface& surface, const TRectT<int>& rect, const TColor& colour, bool vertical) {
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // The thin side is set after the conversion, so the bar stays two device pixels thick at any
  // scale while its position and length follow the scale.
  if (vertical) {
    device.mWidth = 2;
  } else {
    device.mHeight = 2;
  }
  surface.FillRect(device, colour, 1.0f);
}

// Paints each pixel of the rectangle's one-pixel outline that lies inside the clip, once: a
// frame only one pixel wide or high has its pixels painted once, not twice.
template <class TPaint>
void MarksEachOutlinePixel(const TRectT<int>& d, const TRectT<int>& clip, TPaint paint) {
  // Needs a rectangle of at least one by one: with a zero width or height the side tests below
  // would still let pixels through, so the callers return early on empty ones. Visiting a pixel
  // once matters because they read it, derive a colour and write it back; a second visit would
  // work on the changed pixel.
  const auto inside = [&](int x, int y) {
    if (clip.ContainsPoint({x, y})) {
      paint(TPointT<int>{x, y});
    }
  };
  const int right = d.mX + d.mWidth - 1;
  const int bottom = d.mY + d.mHeight - 1;
  // The top and bottom rows take the corners, so the side loop runs strictly between them. A 3 by
  // 3 frame gets six pixels here and two below, eight in all.
  for (int x = d.mX; x <= right; ++x) {
    inside(x, d.mY);
    if (bottom != d.mY) {
      inside(x, bottom);
    }
  }
  for (int y = d.mY + 1; y < bottom; ++y) {
    inside(d.mX, y);
    if (right != d.mX) {
      inside(right, y);
    }
  }
}

}  // namespace

// ---- frames

void TSkin::DrawMarqueeFrame(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawMarqueeFrameInColor(surface, rect, MarksTheme().mMain_Font.Value());
}

void TSkin::DrawMarqueeFrameInColor(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Corner squares at full opacity and a tinted interior; the dashed frame uses the same squares
  // with half-opacity ends and no tint.
  MarksSquares(surface, rect, 1.0f, true, colour);
}

void TSkin::DrawDashedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksSquares(surface, rect, 0.5f, false, colour);
}

void TSkin::DrawDottedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> d = rect;
  surface.ResetScale(&d);
  // Bit 1 of the position switches every two pixels. For a length of 16 this draws 0 to 5, 8, 9
  // and 12 to 15, the four at each end being forced on. The dots are counted in device pixels and
  // don't grow with the scale, unlike the squares of the marquee.
  const auto drawn = [](int i, int length) { return (i & 2) == 0 || i < 4 || i >= length - 4; };
  for (int i = 0; i < d.mWidth; ++i) {
    if (drawn(i, d.mWidth)) {
      // Only the outermost corner pixels are softened; the second line, one pixel further in, is
      // drawn at full opacity and makes the frame two pixels thick.
      const float opacity = i == 0 || i == d.mWidth - 1 ? 0.5f : 1.0f;
      surface.SetPixel({d.mX + i, d.mY}, colour, opacity);
      surface.SetPixel({d.mX + i, d.mY + d.mHeight - 1}, colour, opacity);
      surface.SetPixel({d.mX + i, d.mY + 1}, colour, 1.0f);
      surface.SetPixel({d.mX + i, d.mY + d.mHeight - 2}, colour, 1.0f);
    }
  }
  for (int j = 0; j < d.mHeight; ++j) {
    if (drawn(j, d.mHeight)) {
      const float opacity = j == 0 || j == d.mHeight - 1 ? 0.5f : 1.0f;
      surface.SetPixel({d.mX, d.mY + j}, colour, opacity);
      surface.SetPixel({d.mX + d.mWidth - 1, d.mY + j}, colour, opacity);
      surface.SetPixel({d.mX + 1, d.mY + j}, colour, 1.0f);
      surface.SetPixel({d.mX + d.mWidth - 2, d.mY + j}, colour, 1.0f);
    }
  }
}

void TSkin::DrawContrastFrame(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> d = rect;
  surface.ResetScale(&d);
  if (d.IsEmpty()) {
    return;
  }
  // Clipping each point before the callback keeps the pixel reads to the visible outline.
  MarksEachOutlinePixel(d, surface.ClipRect(), [&](const TPointT<int>& point) {
    const TColor under = surface.GetPixel(point);
    // The usual luma weights for red, green and blue add up to 1000, so the result stays within 0
    // to 255. A pixel of (100, 150, 200) gives 140750 / 1000 = 140 and therefore black.
    const int luma = (299 * under.mRed + 587 * under.mGreen + 114 * under.mBlue) / 1000;
    // Going to the far extreme rather than inverting keeps the frame visible on mid grey: 127 is
    // mixed half and half with white, where its inverse would be 128.
    const int grey = luma < 128 ? 255 : 0;
    surface.SetPixel(point, TColor(grey, grey, grey), 0.5f);
  });
}

// ---- corner marks

std::array<TRectT<int>, 4> TSkin::CornerHandleRects(const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int a = MarksCornerSize(rect).mHandle;
  // The order is top left, bottom right, top right, bottom left, which differs from the drawing
  // order in DrawCornerMarks; code that indexes the array depends on it. The squares stay in the
  // caller's units: for (0, 0, 300, 250) the side is 25 and the second square starts at (275,
  // 225).
  return {TRectT<int>(rect.mX, rect.mY, a, a),
          TRectT<int>(rect.mX + rect.mWidth - a, rect.mY + rect.mHeight - a, a, a),
          TRectT<int>(rect.mX + rect.mWidth - a, rect.mY, a, a),
          TRectT<int>(rect.mX, rect.mY + rect.mHeight - a, a, a)};
}

void TSkin::DrawSelectionCorners(TSurface& surface, const TRectT<int>& rect, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawCornerMarks(surface, rect, MarksTheme().mSelection_Back.Value(), opacity);
}

void TSkin::DrawCornerMarks(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The scale isn't reset, so the marks are drawn in the same units as the handle rectangles and
  // take their size from the same class.
  const TMarksCornerSize size = MarksCornerSize(rect);
  const float l = float(size.mLength);
  const float e = float(size.mThickness);
  const float left = float(rect.mX);
  const float top = float(rect.mY);
  const float right = float(rect.mX + rect.mWidth);
  const float bottom = float(rect.mY + rect.mHeight);
  // The corner and the directions that point into the rectangle.
  const float corners[4][4] = {{left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}};
  for (const auto& corner : corners) {
    const float x = corner[0];
    const float y = corner[1];
    const float dx = corner[2];
    const float dy = corner[3];
    // A single L-shaped polygon instead of two bars, so a partial opacity isn't applied twice
    // where the arms meet. For the top right corner of (0, 0, 150, 150), with l = 18 and e = 3,
    // the points are (150, 0), (132, 0), (132, 3), (147, 3), (147, 18) and (150, 18).
    surface.FillPolygon({{x, y}, {x + dx * l, y}, {x + dx * l, y + dy * e}, {x + dx * e, y + dy * e},
                         {x + dx * e, y + dy * l}, {x, y + dy * l}},
                        colour, opacity);
  }
}

// ---- stripes, colour tables and markers

void TSkin::FillVerticalStripes(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksStripes(surface, rect, 0.25f, 0.55f, true);
}

void TSkin::FillVerticalStripesLight(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksStripes(surface, rect, 0.75f, 0.95f, true);
}

void TSkin::FillHorizontalStripes(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksStripes(surface, rect, 0.25f, 0.55f, false);
}

void TSkin::FillHorizontalStripesLight(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksStripes(surface, rect, 0.75f, 0.95f, false);
}

void TSkin::FillColorTableColumns(TSurface& surface, const TRectT<int>& rect, const TColorTable& table) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksColorTable(surface, rect, table, true);
}

void TSkin::FillColorTableRows(TSurface& surface, const TRectT<int>& rect, const TColorTable& table) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MarksColorTable(surface, rect, table, false);
}

void TSkin::DrawVerticalInsertMarker(TSurface& surface, const TPointT<int>& point, int length,
                                     const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The bar starts two units before the point: at scale one and x = 10 it covers columns 8 and 9
  // and leaves the column of the point free.
  MarksInsertBar(surface, {point.mX - 2, point.mY, 2, length}, colour, true);
}

void TSkin::DrawHorizontalInsertMarker(TSurface& surface, const TPointT<int>& point, int length,
                                       const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Placed above the point in the same way, ending just before its row.
  MarksInsertBar(surface, {point.mX, point.mY - 2, length, 2}, colour, false);
}

// ---- meters and lamps

TColorTable TSkin::MeterColorTable(int kind, int count) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TColorTable table;
  // Returns an empty table, which the colour-table fills ignore. It also protects the divisions
  // below and the conversion to an unsigned size in reserve.
  if (count <= 0) {
    return table;
  }
  const TSkinColors& theme = MarksTheme();
  TColor a;
  TColor b;
  TColor c;
  TColor d;
  // The first two thirds of the table blend a with b and the last third c with d. In each kind b
  // equals c, so the two ramps share a colour where they meet. Kind 1 is flat until the last
  // third, which moves towards a brighter shade; kind 2 does its blending in the first part and is
  // flat after it.
  switch (kind) {
    case 1:
      a = b = c = theme.mVuMeter_Meter.Value();
      d = AdjustBrightness(a, 1.4f);
      break;
    case 2:
      a = theme.mVuMeter_Meter_Middle.Value();
      b = c = d = theme.mVuMeter_Back_Clipped.Value();
      break;
    default:
      a = theme.mVuMeter_Meter_Low.Value();
      b = c = theme.mVuMeter_Meter_Middle.Value();
      d = theme.mVuMeter_Meter_High.Value();
      break;
  }
  const float n = float(count);
  const float twoThirds = 2.0f * n / 3.0f;
  const int k = (2 * count) / 3;
  table.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    if (i < k) {
      // The weight starts at 1 and falls in even steps: with count = 9, k is 6 and entry 3 gets 1
      // - 3/6 = 0.5.
      table.push_back(BlendedColor(a, b, 1.0f - float(i) / twoThirds));
    } else {
      // The weight starts over for the second ramp: with count = 9, entries 6, 7 and 8 get 1, 2/3
      // and 1/3. Entry 0 ends up at the left in FillColorTableColumns and at the bottom in
      // FillColorTableRows.
      table.push_back(BlendedColor(c, d, 1.0f - (float(i) - twoThirds) / (n / 3.0f)));
    }
  }
  return table;
}

void TSkin::DrawGreenLed(TSurface& surface, const TRectT<int>& rect, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawLedBox(surface, rect, TColor(60, 255, 40), TColor(0, 0, 0), opacity);
}

void TSkin::DrawRedLed(TSurface& surface, const TRectT<int>& rect, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawLedBox(surface, rect, TColor(255, 60, 40), TColor(0, 0, 0), opacity);
}

void TSkin::DrawLed(TSurface& surface, const TRectT<int>& rect, const TColor& lampColour,
                    const TColor& frameColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawLedBox(surface, rect, lampColour, frameColour, 1.0f);
}

// ---- bevels, focus and inverted frames, gradients

void TSkin::DrawRaisedBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  // The global qualifier on the call below is essential: without it the name would resolve to this
  // method, which would call itself without end. The sunken bevel needs it for the same reason.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::DrawRaisedBevel(surface, rect, colour);
}

void TSkin::DrawSunkenBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::DrawSunkenBevel(surface, rect, colour);
}

void TSkin::DrawFocusFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> d = rect;
  surface.ResetScale(&d);
  const TRectT<int> clip = surface.ClipRect();
  const int x = d.mX;
  const int y = d.mY;
  const int w = d.mWidth;
  const int h = d.mHeight;
  // The bands are three pixels deep because the frame is two pixels thick and has one more pixel
  // inside each corner. A clip that touches none of them, for instance one wholly in the interior,
  // leaves nothing to draw.
  if (!TRectT<int>(x, y, w, 3).Intersects(clip) && !TRectT<int>(x, y, 3, h).Intersects(clip) &&
      !TRectT<int>(x, y + h - 3, w, 3).Intersects(clip) && !TRectT<int>(x + w - 3, y, 3, h).Intersects(clip)) {
    return;
  }
  // Both sets of lines start one pixel in and are two shorter than the side, so the four outermost
  // corner pixels stay untouched and the frame looks rounded.
  for (const int column : {x, x + 1, x + w - 2, x + w - 1}) {
    surface.DrawVerticalLine({column, y + 1}, h - 2, colour, 1.0f);
  }
  for (const int row : {y, y + 1, y + h - 2, y + h - 1}) {
    surface.DrawHorizontalLine({x + 1, row}, w - 2, colour, 1.0f);
  }
  // One partly opaque pixel in each inner angle rounds the inside of the frame as well.
  for (const TPointT<int> inner : {TPointT<int>(x + 2, y + 2), TPointT<int>(x + 2, y + h - 3),
                                   TPointT<int>(x + w - 3, y + 2), TPointT<int>(x + w - 3, y + h - 3)}) {
    surface.SetPixel(inner, colour, 0.75f);
  }
  for (const TPointT<int> outer :
       {TPointT<int>(x, y + 1), TPointT<int>(x + 1, y), TPointT<int>(x, y + h - 2), TPointT<int>(x + 1, y + h - 1),
        TPointT<int>(x + w - 2, y), TPointT<int>(x + w - 1, y + 1), TPointT<int>(x + w - 2, y + h - 1),
        TPointT<int>(x + w - 1, y + h - 2)}) {
    surface.SetPixel(outer, colour, 0.5f);
  }
}

void TSkin::DrawInvertedFrame(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> d = rect;
  surface.ResetScale(&d);
  if (d.mWidth < 1 || d.mHeight < 1) {
    return;
  }
  TRectT<int> area = surface.ClipRect();
  // Limits the points to the surface itself as well as the clip, since each one is read before it
  // is written.
  area.Intersect({0, 0, surface.Size().mX, surface.Size().mY});
  MarksEachOutlinePixel(d, area, [&](const TPointT<int>& point) {
    const TColor pixel = surface.GetPixel(point);
    // This is 255 minus the mean of the channels: (30, 60, 90) gives (765 - 180) / 3 = 195.
    const int grey = (765 - pixel.mRed - pixel.mGreen - pixel.mBlue) / 3;
    // The pixel keeps half of its own colour, so some of its hue remains. The mix is already
    // complete and is written at full opacity.
    surface.SetPixel(point, BlendedColor(TColor(grey, grey, grey), pixel, 0.5f), 1.0f);
  });
}

// Passes on to the free function of the same name with its last argument fixed at 1.0f, as
// FillHorizontalGradient does; the global qualifier is needed because the method's name hides that
// function.
void TSkin::FillTubeGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::FillTubeGradient(surface, rect, colour, factor, 1.0f);
}

void TSkin::FillHorizontalGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::FillHorizontalGradient(surface, rect, colour, factor, 1.0f);
}
