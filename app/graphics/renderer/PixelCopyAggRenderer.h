#pragma once

// TPixelCopyAggRenderer: the anti-aliased renderer of a software surface, one per pixel format.
// Its drawing operations come with the renderer itself; until then a surface has none and the
// operations that need one draw nothing.

#include "base/core/ReferenceCountable.h"

class TPixelCopyAggRenderer : public TReferenceCountable {
public:
  ~TPixelCopyAggRenderer() override = default;
};
