// Debug trace output: text for the developer, never for users. It goes to
// standard error unless a test captures it. It sits at the bottom of the
// framework so that the memory and drawing stand-ins can trace as well as the
// classes above them; framework/core/Diagnostics.h adds the assertions.
// In release builds TRACE expands to nothing.
#pragma once

#include <functional>
#include <string>

namespace diagnostics {

// Where trace text goes: standard error unless a test captures it.
//
// Threads: tracing may happen on any thread (the memory layer's helpers trace
// from theirs), and a sink is then called on that thread, so a sink that more
// than one thread may reach guards what it writes. Setting a sink is not
// synchronised with tracing: the old sink is destroyed at once, so a sink is
// set and reset only while no other thread can trace (a test sets it before
// the work it watches starts and resets it after that work has ended).
using TraceSink = std::function<void(const std::string&)>;
void SetTraceSink(TraceSink sink);  // an empty function restores standard error
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends finished text to the current sink.
void TraceText(const std::string& text);

}  // namespace diagnostics

#ifdef _DEBUG
#define TRACE(...) ::diagnostics::Trace(__VA_ARGS__)
#else
#define TRACE(...) ((void)0)
#endif
