// The pages of large blocks (inside the memory layer): blocks from 1 MiB on
// are mapped fresh from the system, and the mappings of freed blocks are kept,
// resident, for the next large block, because pages returned to the system can
// be slow to fault in again after a pause (on virtual machines the host takes
// them back). What is kept is bounded by the largest block the work at hand
// may ask for (SetLargestBlock), so a small picture after a huge one gives the
// memory back; a mapping of that size can be prepared ahead (BeginPreparing,
// EndPreparing; PreparedBlocks.cpp does it).
#pragma once

#include <cstddef>

namespace mapping_cache {

// Blocks from this size on are mapped.
constexpr std::size_t kMappedBlockSize = std::size_t(1) << 20;

// The length mapped for a block of `size` bytes (whole huge pages); 0 when it
// cannot be mapped.
std::size_t MappedLength(std::size_t size);

// Pages for a block of `size` bytes (at least kMappedBlockSize): a kept mapping
// when one is large enough (or one being prepared, which is waited for), else
// fresh pages; every byte zero when `zero` asks for it. *length gets the bytes
// mapped, which Release takes back. NULL when the system has no pages.
void* Acquire(std::size_t size, bool zero, std::size_t* length);
// A block's pages back: kept for the next large block when `keep`, else
// unmapped at once.
void Release(void* address, std::size_t length, bool keep);

// The largest mapping the work at hand may need (a mapped length, 0 for
// none): kept mappings beyond it are unmapped at once, and from then on no
// more than it is kept. Never more than CeilingBytes.
void SetLargestBlock(std::size_t length);
// Back to the bound before any SetLargestBlock: CeilingBytes.
void ForgetLargestBlock();
// The most ever kept: an eighth of the machine's memory, at most 2 GiB.
std::size_t CeilingBytes();

// For the preparation of a block ahead of its allocation: true when a
// mapping of `length` bytes is worth preparing now (within the bound, none
// as large kept or being prepared); it then counts as being prepared until
// EndPreparing, which keeps the fresh, zero pages (NULL: none to be had).
bool BeginPreparing(std::size_t length);
void EndPreparing(void* address, std::size_t length);

// Fresh anonymous pages of a mapped length, aligned to a huge page; NULL when
// the system has none.
void* MapPages(std::size_t length);

}  // namespace mapping_cache
