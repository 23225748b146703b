// Which points of one mesh stand where points of another stand: every axis
// within the tolerance the transfer pairs points by, so that a difference
// panel compares a result's points with their sources.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli/transfer/exact_partners.h"
#include "cli/show/camera.h"

namespace picture {

inline constexpr double coincidence = cli::partnerTolerance;
inline constexpr std::uint32_t noPartner = cli::noPoint;

// For each point of to, a point of from at its position: the one of the same
// number when it is there (an object before and after an edit keeps its
// numbers), else the first; noPartner when there is none.
std::vector<std::uint32_t> coincidentPoints(std::span<const Vec3f> from, std::span<const Vec3f> to);

}  // namespace picture
