// Global memory blocks: the storage behind every packed bitmap.
//
// GMEM_MOVEABLE blocks are reached through a handle that is not their address;
// GlobalLock gives the address until the matching GlobalUnlock. GMEM_FIXED blocks
// have their address as their handle. Large blocks are mapped fresh from the
// system (zero pages, huge pages where the system offers them), so zero-filling
// them costs nothing.
//
// Debug builds (_DEBUG) check the discipline: a lock count per block; a free while
// locked, an unlock without a lock, a freed or unknown handle are reported through
// the trace; blocks still allocated at exit are listed.
//
// Every block has an address of its own, a 0-byte one included, aligned to at
// least 16 bytes; GlobalSize reports exactly the size asked for, so it bounds
// what may be read. Bad handles are refused with the failure value (and
// counted, see MisuseCount), never followed. A free while locked still frees,
// as the platform does. Movable handles are never reused. Blocks of 1 MiB and
// more are mapped from the system; sanitizer builds poison the bytes after such
// a block so that a read past its end is caught there too. Their pages are not
// handed back at once when they are freed: freed mappings are kept, resident,
// for the next large block (cleared where GMEM_ZEROINIT asks for it), because
// pages returned to the system can be slow to fault in again after a pause;
// what is kept is bounded by the largest block expected (ExpectLargestBlock).
#pragma once

#include "framework/win32/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// NULL when the memory is exhausted (or a test made this allocation fail).
HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);
// The block's first byte, or NULL for NULL, a freed or an unknown handle.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block is still locked after this call, FALSE when the lock
// count reached 0 (or the handle was not locked).
BOOL GlobalUnlock(HGLOBAL hMem);
// The block's size in bytes (at least what was asked for); 0 for a bad handle.
std::size_t GlobalSize(HGLOBAL hMem);
// NULL on success; the handle back when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL hMem);

// ---- the block that holds an address -----------------------------------------
// For code given an address rather than a handle (the rotation): the bounds of
// the live block whose bytes include `address`, locked or not, fixed or
// movable. A 0-byte block holds its own address only, with begin == end.
struct GlobalBlockExtent {
  const BYTE* begin;  // the block's first byte
  const BYTE* end;    // one past its last byte (begin + GlobalSize)
};
// TRUE and *pExtent filled in when a live block holds `address`; FALSE (and
// *pExtent untouched) for NULL and for an address outside every block, a freed
// block's included.
BOOL FindGlobalBlockHolding(const void* address, GlobalBlockExtent* pExtent);

namespace global_memory {

// From this size on a reused block is cleared with streaming stores (the
// zeros go to memory, past the caches, on several threads where the machine
// has them): four times the last-level cache of the machines this runs on.
// Whoever then fills such a block has no use for its lines in the cache
// either, and streams its own stores from the same size on.
constexpr std::size_t kStreamedBlockBytes = std::size_t(64) << 20;

// The largest block the work at hand may ask for: the largest reduction of
// the picture just opened, 0 when there is none. Freed large blocks keep
// their pages for the next one only up to this size, so the pages of a huge
// picture go back to the system once a small one is opened. And a block of
// this size is prepared: mapped and faulted in on threads of its own and kept
// for that allocation, so the allocation finds its pages resident (and an
// allocation that comes while they are being faulted in waits for them). Not
// prepared below 1 MiB, beyond an eighth of the machine's memory or 2 GiB,
// beyond half the memory the system has to spare, nor when a kept mapping is
// already as large.
void ExpectLargestBlock(std::size_t bytes);

// While held, the work of ExpectLargestBlock waits, its pages not yet mapped:
// the program's start holds it, so that faulting in hundreds of megabytes does
// not compete with building and painting the first window, and releases it
// once that window has been painted.
void HoldPreparedBlocks();
void ReleasePreparedBlocks();

// ---- test seams ------------------------------------------------------------
// These change nothing unless a test calls them.

// Makes the n-th allocation from now fail (1: the next one). 0 disarms.
void FailAllocation(unsigned n);
// Makes every allocation fail while on (a full machine).
void FailAllAllocations(bool on);
// Allocations attempted since start (successful or failed): a test counts the
// allocations of a path, then makes each of them fail in turn.
unsigned long AllocationCount();
// Blocks allocated and not yet freed.
std::size_t LiveBlockCount();
// Lock count of a block (0 for an unknown handle).
unsigned LockCount(HGLOBAL hMem);
// Discipline faults reported so far (free while locked, unlock without lock,
// freed or unknown handle); each also went to the trace in debug builds.
unsigned long MisuseCount();
// Waits until every preparation has finished its work (never returns while
// one is held back).
void WaitForPreparedBlocks();
// Waits until at least `count` preparations are held back.
void WaitUntilPreparationsHeld(unsigned count);
// Bytes of freed (or prepared) mappings kept for reuse.
std::size_t CachedMappingBytes();
// Hands every kept mapping back to the system.
void DropCachedMappings();
// Forgets the largest block expected: freed blocks are kept up to an eighth of
// the machine's memory (at most 2 GiB), as before any ExpectLargestBlock.
void ForgetLargestBlock();

}  // namespace global_memory
