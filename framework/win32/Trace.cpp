#include "framework/win32/Trace.h"

#include <cstdarg>
#include <cstdio>

namespace diagnostics {
namespace {

// Never destroyed: blocks and objects still alive at process exit are reported
// after every static destructor has run, and those reports go through here.
// Read without a lock: SetTraceSink is called only while no other thread
// traces (Trace.h).
TraceSink*& CurrentTraceSink() {
  static TraceSink* sink = nullptr;
  return sink;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  std::string text(std::size_t(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(std::size_t(n));
  return text;
}

}  // namespace

void SetTraceSink(TraceSink sink) {
  TraceSink*& current = CurrentTraceSink();
  delete current;
  current = sink ? new TraceSink(std::move(sink)) : nullptr;
}

void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  TraceText(text);
}

void TraceText(const std::string& text) {
  TraceSink* sink = CurrentTraceSink();
  if (sink && *sink) {
    (*sink)(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

}  // namespace diagnostics
