/*
 * Computes the shape of an envelope between its points and reduces it to a table of cells.
 * RenderEnvelopeTable finds the points inside the length, sizes the table from the first to the
 * last of them, then walks the segments one time unit at a time, bending them with ApplyCurve in
 * Lines mode and with EvalHermite and tangents prepared beforehand in Curves mode. The points must
 * be in ascending time order, because a binary search picks the last one used.
 */
#include "model/devices/EnvelopeEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Half of Euler's number: the exponent of the curve's shaping power.
constexpr double kCurveExponent = 1.3591409142295225;
// The play modes of TEnvelope.
constexpr int kRenderPointsMode = 0;
constexpr int kRenderLinesMode = 1;

// The first index whose time is at or after the time.
std::size_t RenderLowerBound(const std::vector<TEnvelopePoint>& points, int time) {
  return static_cast<std::size_t>(
      std::lower_bound(points.begin(), points.end(), time,
                       [](const TEnvelopePoint& point, int value) { return point.mTime < value; }) -
      points.begin());
}

float RenderSlope(const TEnvelopePoint& from, const TEnvelopePoint& to) {
  const float span = static_cast<float>(to.mTime) - static_cast<float>(from.mTime);
  // Two points at one time have no slope; 0 avoids dividing by zero.
  return span != 0.0f ? (to.mValue - from.mValue) / span : 0.0f;
}

}  // namespace

double ApplyCurve(double fraction, double curve) {
  if (curve == 0.0) {
    return fraction;
  }
  if (curve > 0.0) {
    // The exponent approaches 1 as the curve nears 0, which joins the straight case, and is 17 for
    // a curve of 1, which keeps the segment low until shortly before its end.
    return std::pow(fraction, 16.0 * std::pow(curve, kCurveExponent) + 1.0);
  }
  return 1.0 - std::pow(1.0 - fraction, 16.0 * std::pow(-curve, kCurveExponent) + 1.0);
}

float EvalHermite(double u, double p0, double p1, double m0, double m1) {
  const double value =
      (((m1 - 2.0 * p1 + m0 + 2.0 * p0) * u + (3.0 * p1 - m1 - 2.0 * m0 - 3.0 * p0)) * u + m0) * u + p0;
  // The cubic can overshoot its end values, so the result is limited.
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

int RenderEnvelopeTable(const std::vector<TEnvelopePoint>& points, int length, int mode,
                        std::vector<float>& table, int resolution) {
  const int64_t units = std::max(length, 1);
  const int64_t cells = resolution >= 0 ? resolution : units;
  if (points.empty()) {
    table.clear();
    return static_cast<int>(cells);
  }
  const TEnvelopePoint& first = points.front();
  if (points.size() == 1) {
    table.assign(1, first.mValue);
    return static_cast<int>(cells * first.mTime / units);
  }
  const std::size_t lowerBound =
      RenderLowerBound(points, static_cast<int>(std::min<int64_t>(units, INT32_MAX)));
  if (lowerBound == 0) {
    return -1;  // every point lies at or beyond the length: nothing to draw
  }
  const std::size_t lastUsed = lowerBound - 1;
  const TEnvelopePoint& last = points[lastUsed];
  const int64_t end = cells * last.mTime / units;
  int64_t start = cells * first.mTime / units;
  // The first and last point can fall into one cell; moving the start back by one then gives the
  // table two cells, unless the end is cell 0.
  start = std::max<int64_t>(0, std::min(end - 1, start));
  if (end - start < 0) {
    return -1;
  }
  table.assign(static_cast<std::size_t>(end - start + 1), 0.0f);

  // The tangents of Curves: centred at inner points, the end segments' slopes at the ends.
  std::vector<float> tangents;
  if (mode != kRenderPointsMode && mode != kRenderLinesMode) {
    tangents.resize(lastUsed + 1);
    for (std::size_t i = 0; i <= lastUsed; ++i) {
      // Tested before the last index, since both are 0 when only the first point lies inside the
      // length; points[1] still exists, as there are at least two points here.
      if (i == 0) {
        tangents[i] = RenderSlope(points[0], points[1]);
      } else if (i == lastUsed) {
        tangents[i] = RenderSlope(points[i - 1], points[i]);
      } else {
        tangents[i] = RenderSlope(points[i - 1], points[i + 1]);
      }
    }
  }

  // The time at which the first cell begins.
  const int64_t scaledFirst = cells * first.mTime;
  const int64_t cellStartTime = cells != 0 ? (scaledFirst - scaledFirst % units) / cells : 0;
  int64_t evaluated = 0;
  for (std::size_t i = 0; i < lastUsed && evaluated < units; ++i) {
    const TEnvelopePoint& a = points[i];
    const TEnvelopePoint& b = points[i + 1];
    const int64_t span = static_cast<int64_t>(b.mTime) - a.mTime;
    for (int64_t k = 0; k < span && evaluated < units; ++k, ++evaluated) {
      float value = a.mValue;
      if (mode == kRenderLinesMode) {
        const double bent = ApplyCurve(static_cast<double>(k) / static_cast<double>(span), a.mCurve);
        value = static_cast<float>(a.mValue * (1.0 - bent) + b.mValue * bent);
      } else if (mode != kRenderPointsMode) {
        const float u = static_cast<float>(k) / static_cast<float>(span);
        value = EvalHermite(u, a.mValue, b.mValue, tangents[i], tangents[i + 1]);
      }
      const int64_t cell = (cells * (a.mTime + k - cellStartTime)) / units;
      if (cell >= 0 && cell < static_cast<int64_t>(table.size())) {
        // With length 64 and resolution 32, times 10 and 11 share a cell, which keeps the larger
        // value.
        table[static_cast<std::size_t>(cell)] = std::max(table[static_cast<std::size_t>(cell)], value);
      }
    }
  }
  // The walk stops before the last point's own time, so that point's value is written here.
  table.front() = first.mValue;
  table.back() = last.mValue;
  return static_cast<int>(start);
}
