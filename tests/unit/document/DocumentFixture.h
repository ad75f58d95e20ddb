// Shared pieces of the document tests: a document whose two fields the test
// can see, message boxes answered and recorded, a leak check, and pictures
// that can be written in every header kind the document accepts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/reference/LiteralReduction.h"
#include "document/GreyReduction.h"
#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/Testing.h"
#include "framework/win32/GlobalMemory.h"
#include "support/DibBuilder.h"
#include "support/DocumentDouble.h"

using TestDoc = DocumentDouble;

// The reduction of a kept 40-byte, 1-bit source by the reference loop, white
// as its colour table says; empty when the factor gives no reduction.
inline Bytes LiteralReduction(const Bytes& kept, double f) {
  BITMAPINFOHEADER info;
  std::memcpy(&info, kept.data(), sizeof info);
  GreyReductionLayout layout{};
  if (!PlanGreyReduction(info.biWidth, info.biHeight, f, &layout)) return {};
  Bytes block(layout.blockBytes, 0);
  const DWORD stride = DWORD((std::uint64_t(info.biWidth) + 31) / 32 * 4);
  BuildGreyReductionLiteral(kept.data(), kept.data() + 48, info.biWidth, info.biHeight, stride, f, layout,
                            block.data(), WhitePixelsOf(kept.data() + 40));
  return block;
}

enum class DocState { Empty, Loaded, Reduced };

inline DocState StateOf(const TestDoc& doc) {
  if (!doc.Source()) return DocState::Empty;
  return doc.Reduced() ? DocState::Reduced : DocState::Loaded;
}

inline const char* DocStateName(DocState s) {
  switch (s) {
    case DocState::Empty: return "Empty";
    case DocState::Loaded: return "Loaded";
    case DocState::Reduced: return "Reduced";
  }
  return "?";
}

struct ShownMessage {
  std::string text;
  UINT type;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework_testing::SetMessageBoxHandler([this](const CString& text, UINT type) {
      messages.push_back({text.str(), type});
      return IDOK;
    });
  }
  void TearDown() override {
    global_memory::FailAllocation(0);
    framework_testing::ResetSeams();
  }

  // Writes the bytes to "picture.bmp" in a fresh folder and opens that.
  BOOL OpenBytes(const Bytes& fileBytes) {
    TempFile file(fileBytes);
    return doc.OnOpenDocument(file.c_str());
  }

  LiveBlockCheck leakCheck;  // first member: checked after doc is gone
  TestDoc doc;
  std::vector<ShownMessage> messages;
};

// A two-colour picture, pixel (x, y) counted from the top left as shown.
struct Picture {
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> pixels;  // row-major from the top, 0 or 1

  static Picture Random(LONG width, LONG height, std::uint32_t seed) {
    Picture p{width, height, std::vector<BYTE>(std::size_t(width) * std::size_t(height))};
    std::mt19937 random(seed);
    for (BYTE& px : p.pixels) px = BYTE(random() & 1);
    return p;
  }
  BYTE At(LONG x, LONG y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

  // The picture drawn into a builder of any depth (indexes 0 and 1).
  DibBuilder Into(DibBuilder builder) const {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) builder.SetPixel(int(x), int(y), At(x, y));
    return builder;
  }
  // The 40-byte, 1-bit, bottom-up form with a black-and-white table: what the
  // document keeps for every accepted kind of file.
  Bytes KeptForm() const { return Into(DibBuilder::Info(width, height, 1)).Build(); }
};

// The content of a 40-byte-header bitmap rewritten with a longer info header
// (the first 40 bytes kept, zeros up to headerSize, the table and rows after).
inline Bytes WithLongInfoHeader(const Bytes& content40, DWORD headerSize) {
  // The zeros are inserted into a copy: appending to a resized header makes
  // g++ 12 at -O3 warn of a copy out of bounds that cannot happen.
  Bytes out = content40;
  out.insert(out.begin() + 40, headerSize - 40, 0);
  out[0] = BYTE(headerSize);
  out[1] = BYTE(headerSize >> 8);
  return out;
}

// A .bmp file around content whose pixel rows start at pixelOffset.
inline Bytes AsFile(const Bytes& content, std::size_t pixelOffset) {
  return WithFileHeader(content, DWORD(14 + pixelOffset), DWORD(14 + content.size()));
}

// The first n bytes of a block.
inline Bytes BlockPrefix(HGLOBAL hMem, std::size_t n) {
  Bytes all = BlockBytes(hMem);
  if (all.size() > n) all.resize(n);
  return all;
}
