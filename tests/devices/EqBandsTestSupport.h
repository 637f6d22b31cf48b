#pragma once

// The old-chunk check shared by the band equalisers: an optional name with the active byte,
// then one gain per band, whole or cut, in both byte orders.

#include "model/devices/eq/Eq5Device.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

struct TEqChunkCase {
  const char* mName;
  bool mNamed;
  int mCut;
  bool mActive;
  int mGainsRead;
};

// `readChunk` reads a layout into a fresh device and answers it with the read's result.
inline void ExpectEqChunksRead(
    const char* chunkName, int bandCount, const float* defaultFrequencies, const float* defaultBandWidths,
    const std::initializer_list<TEqChunkCase>& cases,
    const std::function<TPtr<TEqBandsDevice>(const TChunkLayout&, TChunkOrder, int, TChunkReadResult&)>& readChunk) {
  for (const TChunkOrder order : kChunkOrders) {
    for (const TEqChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      TChunkLayout layout;
      if (c.mNamed) {
        layout = {TChunkField::Name(chunkName), TChunkField::Byte(0)};
      }
      for (int band = 0; band < bandCount; ++band) {
        layout.push_back(TChunkField::Float(-7.5f + static_cast<float>(band)));
      }
      TChunkReadResult result;
      const TPtr<TEqBandsDevice> eq = readChunk(layout, order, c.mCut, result);
      ASSERT_TRUE(eq);
      EXPECT_EQ(result.mError, c.mCut > 0 ? "Unexpected end of file!" : "");
      if (c.mCut == 0) {
        EXPECT_EQ(result.mPosition, result.mSize);
      }
      EXPECT_EQ(eq->IsActive(), c.mActive);
      for (int band = 0; band < bandCount; ++band) {
        EXPECT_EQ(eq->Gain(band).AudioValue().Value(), band < c.mGainsRead ? -7.5f + band : 0.0f) << band;
        EXPECT_EQ(eq->Frequency(band).AudioValue().Value(), defaultFrequencies[band]) << band;
        EXPECT_EQ(eq->BandWidth(band).AudioValue().Value(), defaultBandWidths[band]) << band;
      }
    }
  }
}
