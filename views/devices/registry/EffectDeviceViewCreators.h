#pragma once

// Gives the native effect kinds that have views of their own in this folder their view
// creators, under their document class names (process-wide, once the native kinds are bound).
// A kind that is not bound is skipped.

void BindEffectDeviceViews();
