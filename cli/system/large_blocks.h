// How the programs that run commands on whole objects hold their memory.
#pragma once

namespace cli {

// Large blocks come from the program's own heap and stay there when freed,
// for the next phase to reuse: a million-point run frees and obtains
// hundreds of megabytes between reading, the command and writing, and
// memory handed back to the system comes back as fresh pages to fault in
// and clear. Called first thing in main.
// Also keeps a reserve (keepReserve).
void keepFreedMemory();

// A few MB kept aside, given back to the heap when it refuses a block, so that
// the run unwinding to its out-of-memory message gets the small blocks that
// takes. Called again once that message is told, for the next run of a batch.
void keepReserve() noexcept;

// Before a batch runs its objects on threads of their own: a heap for each
// of them (and the first thread's), so that each run's blocks are taken and
// given back on its thread's heap, not queued on the lock of one heap for
// all, which would make the runs take their turns.
void keepHeapsFor(unsigned threads);

}  // namespace cli
