// Large blocks on huge pages where the system grants them on request. The
// transfer's look-ups jump through hundreds of megabytes in an order the
// object file chose; on 4 KiB pages much of each one's wait is address
// translation, and first touches fault page by page. 2 MiB pages cut both.
#pragma once

#include <cstddef>

namespace modeler {

// Smaller blocks gain nothing: they hold at most a page or two of 2 MiB.
inline constexpr std::size_t hugePageWorthy = std::size_t(4) << 20;

// Asks for huge pages under the whole pages of a block of at least
// hugePageWorthy bytes; a hint only, and nothing where the system has none.
void adviseHugePages(void* block, std::size_t bytes);

}  // namespace modeler
