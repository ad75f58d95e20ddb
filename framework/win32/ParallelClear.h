// Clearing the reused pages of a large block (inside the memory layer).
#pragma once

#include <cstddef>

// Sets `size` bytes at `address` to zero. A block of a huge picture (from
// global_memory::kStreamedBlockBytes on) is cleared with streaming stores on
// several threads; anything smaller with memset on the calling thread.
void ClearBlockBytes(void* address, std::size_t size);
