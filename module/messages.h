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
// Brackwen and NormalizeWghtMap
inline constexpr char noUsedMap[] = "not found used vmaps";
inline constexpr char nothingChosen[] = "not select Maps";
// Our own text: the host may refuse the writing edit after the user has chosen.
inline constexpr char writingEditRefused[] = "could not begin mesh edit";
// NormalizeWghtMap
inline constexpr char tooFewWeightMaps[] = "Need 2 or more WEIGHT";
// SetWgtByDist
inline constexpr char noCurrentWeightMap[] = "not select WHGT map";
inline constexpr char tooFewPoints[] = "need select 3 pts or more.";

}  // namespace message
