// Shared by the hostile-input tests (faults, bmpsuite, scale): the document
// with its two fields in view, message boxes answered and recorded, and a
// pixel surface painted the way the view paints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/VistrelDoc.h"
#include "framework/core/App.h"
#include "framework/core/Testing.h"
#include "framework/win32/Gdi.h"
#include "framework/win32/GlobalMemory.h"
#include "framework/win32/ScopedGlobalLock.h"
#include "support/DocumentDouble.h"
#include "toolkit/PackedDib.h"

using ProbeDoc = DocumentDouble;

struct ShownMessage {
  std::string text;
  UINT type;
};

// Answers every message box with OK and records it while it lives.
class MessageLog {
 public:
  MessageLog() {
    framework_testing::SetMessageBoxHandler([this](const CString& text, UINT type) {
      messages.push_back({text.str(), type});
      return IDOK;
    });
  }
  ~MessageLog() { framework_testing::ResetSeams(); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  std::vector<ShownMessage> messages;
};

// A width × height surface covering the device area from `origin`, erased to
// a background no picture pixel has (its alpha byte is 0).
class PaintSurface {
 public:
  static constexpr std::uint32_t kBackground = 0x00ABCDEF;

  PaintSurface(int width, int height, POINT origin = {0, 0})
      : width_(width), origin_(origin),
        pixels_(std::size_t(width) * std::size_t(height), kBackground) {
    const RECT clip = {origin.x, origin.y, origin.x + width, origin.y + height};
    dc_ = CreateSurfaceDC(pixels_.data(), width, height, width * 4, origin, clip);
  }
  ~PaintSurface() { DeleteSurfaceDC(dc_); }
  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;

  // What the view's OnDraw does: the whole picture, one to one, at the top
  // left, no palette. The drawing call's result.
  int PaintLikeTheView(HPACKEDDIB hDib) {
    RECT rcDib;
    {
      ScopedGlobalLock lock(hDib);
      if (!lock) return 0;
      rcDib = {0, 0, LONG(PackedDibWidth(lock.As<char>())), LONG(PackedDibHeight(lock.As<char>()))};
    }
    return DrawPackedDib(dc_, &rcDib, hDib, &rcDib, nullptr);
  }

  HDC dc() const { return dc_; }
  // The pixel at a device point inside the surface.
  std::uint32_t At(int x, int y) const {
    return pixels_[std::size_t(y - origin_.y) * std::size_t(width_) + std::size_t(x - origin_.x)];
  }
  bool Untouched() const {
    for (std::uint32_t p : pixels_) {
      if (p != kBackground) return false;
    }
    return true;
  }

 private:
  int width_;
  POINT origin_;
  std::vector<std::uint32_t> pixels_;
  HDC dc_ = NULL;
};

// A surface pixel of grey level g, and of an RGBQUAD's colour.
inline std::uint32_t GreyPixel(unsigned g) { return 0xFF000000u | g << 16 | g << 8 | g; }
inline std::uint32_t QuadPixel(const BYTE* quad) {
  return 0xFF000000u | std::uint32_t(quad[2]) << 16 | std::uint32_t(quad[1]) << 8 | quad[0];
}
