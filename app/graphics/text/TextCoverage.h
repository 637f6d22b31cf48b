#pragma once

// The coverage tables of glyph drawing: 257 opacities, entry i for a glyph coverage of i/256.
// Light text is drawn with boosted coverage (min(e^(i/256) − 1, 1)), dark text with reduced
// coverage ((i/256)^1.25), so that both look equally heavy. Built once (the windowing start-up
// fills them first; the first glyph otherwise); read-only afterwards.

inline constexpr int kTextCoverageTableSize = 257;

const float* LightTextCoverageTable();
const float* DarkTextCoverageTable();
