// The kinds of bitmap header, told apart by the 32-bit size field that opens
// every one of them. One table, read by the header queries (which layout a
// header is read with) and by the document (which headers open with a
// BITMAPINFOHEADER and can be shortened to it).
#pragma once

#include "framework/win32/WinTypes.h"

enum class DibHeaderLayout {
  Core,  // BITMAPCOREHEADER: 16-bit width, height and bit count; 3-byte table entries
  Info,  // BITMAPINFOHEADER: 32-bit width and height, biClrUsed; 4-byte table entries
};

struct DibHeaderKind {
  DWORD size;
  const char* name;
  // The layout the header queries read it with. Only the 40-byte header has the
  // info layout there: every other size, a longer info header included, is
  // read with the core layout, the format's oldest rule.
  DibHeaderLayout queriedAs;
  // Its first 40 bytes are a BITMAPINFOHEADER (biSize aside): the longer kinds
  // add colour masks, colour space and profile fields behind it.
  bool opensWithInfoHeader;
};

inline constexpr DibHeaderKind kDibHeaderKinds[] = {
    {12, "BITMAPCOREHEADER", DibHeaderLayout::Core, false},
    {40, "BITMAPINFOHEADER", DibHeaderLayout::Info, true},
    {52, "BITMAPV2INFOHEADER (colour masks)", DibHeaderLayout::Core, true},
    {56, "BITMAPV3INFOHEADER (colour and alpha masks)", DibHeaderLayout::Core, true},
    {64, "OS/2 2.x BITMAPINFOHEADER2", DibHeaderLayout::Core, true},
    {108, "BITMAPV4HEADER", DibHeaderLayout::Core, true},
    {124, "BITMAPV5HEADER", DibHeaderLayout::Core, true},
};

// The kind with this size field; nullptr for a size that is none of them.
constexpr const DibHeaderKind* FindDibHeaderKind(DWORD size) {
  for (const DibHeaderKind& kind : kDibHeaderKinds) {
    if (kind.size == size) return &kind;
  }
  return nullptr;
}

// The layout the header queries read a header of this size with: an unknown
// size is read with the core layout, as is every known size but 40.
constexpr DibHeaderLayout QueriedLayout(DWORD size) {
  const DibHeaderKind* kind = FindDibHeaderKind(size);
  return kind ? kind->queriedAs : DibHeaderLayout::Core;
}
