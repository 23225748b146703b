// Every text the module shows the user, in one table: the commands send them
// and the command line's hints recognise them by these same bytes. "err" goes
// through the host's error channel, "done." through info, every other text
// through warning.
#pragma once

namespace message {

inline constexpr char outOfMemory[] = "err";
inline constexpr char done[] = "done.";

// Brackwen
inline constexpr char noBackgroundLayer[] = "not select BG Layer";
inline constexpr char emptyBackground[] = "BG Layer is Empty";
inline constexpr char noBackgroundPointNear[] = "not found matched BG pnts";
// Brackwen, NormalizeWghtMap and the weight tools
inline constexpr char noUsedMap[] = "not found used vmaps";
inline constexpr char nothingChosen[] = "not select Maps";
// Our own text: the host may refuse the writing edit after the user has chosen (every command with a panel).
inline constexpr char writingEditRefused[] = "could not begin mesh edit";
// NormalizeWghtMap
inline constexpr char tooFewWeightMaps[] = "Need 2 or more WEIGHT";
// SetWgtByDist
inline constexpr char noCurrentWeightMap[] = "not select WHGT map";
inline constexpr char tooFewPoints[] = "need select 3 pts or more.";

// BrackwenTools.p: an argument text the command cannot read; nothing is written.
inline constexpr char badMirrorArgument[] = "bad argument: give the side +X, -X, +Y, -Y, +Z or -Z";
inline constexpr char badLimitArgument[] = "bad argument: give N from 1 to 64, then raw or nothing";
inline constexpr char badPruneArgument[] = "bad argument: give the threshold T, a number";
inline constexpr char badSmoothArgument[] = "bad argument: give K F, K steps from 1 to 1000 and F from 0 to 1";
inline constexpr char badQuantizeArgument[] = "bad argument: give S steps from 1 to 65535";

}  // namespace message
