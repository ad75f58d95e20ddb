// Running a loop over the rows of a job, in bands on several threads for huge
// pictures, and the streaming stores of huge outputs. Read by GreyReduction.cpp
// and the tests of the bands.
#pragma once

#include <cstdint>

#include "document/GreyReductionLoopKit.h"

namespace grey_reduction {

// Runs loop over the rows of job. Sources of more pixels than the threading
// threshold (64 Mi by default) are filled in bands of rows by worker threads
// (one for every 8 Mi source pixels, at most one per hardware thread) and the
// calling thread, each taking the next band as it finishes one, up to four
// bands per thread; the bytes are the same as on one thread, since every
// reduced row is made from the source alone. Threads that cannot be started
// leave their bands to the others. Every band of a streamed job ends with a
// fence.
void RunInBands(Loop loop, const Job& job);

// Whether a reduction of this many pixel bytes is streamed.
bool StreamedOutput(std::uint64_t pixelBytes);
// Whether a reduction of this many pixel bytes zeroes its rows ahead of its
// loop (and takes a block not cleared).
bool ZeroesAhead(std::uint64_t pixelBytes);

// Makes the streaming stores of this thread visible to the others.
void FenceStreamedBytes();

}  // namespace grey_reduction
