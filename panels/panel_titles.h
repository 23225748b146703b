// The title of every chooser panel the modules show: the user reads them, and
// the command line names a panel by its title.
#pragma once

inline constexpr char transferPanelTitle[] = "Brackwen(BGtoFG)";
inline constexpr char normalizePanelTitle[] = "Normalize Weight Maps";
inline constexpr char mirrorPanelTitle[] = "Mirror Vertex Maps";
inline constexpr char limitPanelTitle[] = "Limit Weight Maps";
inline constexpr char prunePanelTitle[] = "Prune Weight Maps";
inline constexpr char smoothPanelTitle[] = "Smooth Weight Maps";
inline constexpr char quantizePanelTitle[] = "Quantize Weight Maps";
