/*
 * Draws a handful of shapes through the AGG renderer and compares each with a stored image. A
 * table pairs a name with a drawing function, and the parameterised test runs each entry on a
 * fresh 32-bit and a fresh 16-bit surface. The name ties an entry to its images and to its test,
 * so renaming an entry changes both.
 */
#include "SurfaceTestSupport.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The images depend on AGG's rasterisation, so a failure names the version they were made with.
const std::string kAggVersionNote = "the golden images were made with AGG 2.6.1";

struct TGoldenShapeCase {
  const char* mName;
  std::function<void(TMemoryTestSurface&)> mDraw;
};

const TColor kGoldenInk(240, 230, 40);

// The normalised radii are too large on purpose: 8 and 8 do not fit a height of 10, so they have
// to be scaled down.
const TGoldenShapeCase kGoldenShapeCases[] = {
    {"polyline",
     [](TMemoryTestSurface& s) { s.Renderer()->DrawPolyline({{10.0f, 10.0f}, {20.0f, 10.0f}}, kGoldenInk, 1.0f, 1.0f); }},
    {"draw-round-rect", [](TMemoryTestSurface& s) { s.Renderer()->DrawRoundRect({0, 0, 20, 10}, kGoldenInk, 1.0f, 2.0f, 0, 0, 0, 0); }},
    {"fill-round-rect", [](TMemoryTestSurface& s) { s.Renderer()->FillRoundRect({0, 0, 20, 10}, kGoldenInk, 1.0f, 0, 0, 0, 0); }},
    {"ring", [](TMemoryTestSurface& s) { s.Renderer()->DrawEllipse({20.0f, 20.0f}, 10.0f, 10.0f, kGoldenInk, 1.0f, 4.0f); }},
    {"normalised-radii",
     [](TMemoryTestSurface& s) { s.Renderer()->FillRoundRect({0, 0, 40, 10}, kGoldenInk, 1.0f, 8, 8, 8, 8); }},
    {"clipped",
     [](TMemoryTestSurface& s) {
       // Set before drawing, as both shapes reach far beyond these 5×5 pixels; the line then
       // crosses the ellipse inside them.
       s.SetClipRect({10, 10, 5, 5});
       s.Renderer()->FillEllipse({12.0f, 12.0f}, 30.0f, 30.0f, kGoldenInk, 1.0f);
       s.Renderer()->DrawPolyline({{-5.0f, 12.0f}, {60.0f, 12.0f}}, TColor(20, 90, 250), 1.0f, 3.0f);
     }},
};

class AggRendererGoldenTest : public testing::TestWithParam<TGoldenShapeCase> {};

}  // namespace

TEST_P(AggRendererGoldenTest, MatchesItsImageAt32And16Bits) {
  const TGoldenShapeCase& shape = GetParam();
  const struct {
    const char* mSuffix;
    int mBitDepth;
    TPixelFormatCode mCode;
  } formats[] = {{"bgra32", 32, kPixelFormatBgra32}, {"rgb565", 16, kPixelFormatRgb565}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.mSuffix);
    auto surface = TMemoryTestSurface::Make(40, 36, format.mBitDepth, format.mCode);
    surface->Fill(TColor(16, 16, 16));
    shape.mDraw(*surface);
    // The clipped shape at 16 bits, for example, is looked up as renderer/clipped-rgb565.
    ExpectSurfaceMatchesGoldenImage(*surface, std::string("renderer/") + shape.mName + "-" + format.mSuffix,
                                    kAggVersionNote);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AggRendererGoldenTest, testing::ValuesIn(kGoldenShapeCases),
                         [](const testing::TestParamInfo<TGoldenShapeCase>& info) {
                           std::string name = info.param.mName;
                           for (char& c : name) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // draw-round-rect becomes draw_round_rect; the image names keep their
                             // hyphens.
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });
