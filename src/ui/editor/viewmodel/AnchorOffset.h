#pragma once
// Re-expresses one coordinate of a box for another anchor (0 start, 1 centre,
// 2 end; any other kind counts as the centre) so the box does not move.
// `offset` shifts the centre anchor only. No clamping or rounding.

namespace jx {

double convertAnchorOffset(int fromAnchor, int toAnchor, double value, double size, double offset);

} // namespace jx
