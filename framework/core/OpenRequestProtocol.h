// The bytes a start sends to the running window with its file: "OPEN", the
// path's length as 4 bytes big-endian, the path's bytes. The window answers
// kOpenRequestTaken once it has taken the request.
#pragma once

#include <cstddef>
#include <string>

#include "framework/core/String.h"

// The longest path a file can be opened by at once on Linux (PATH_MAX with its
// terminating NUL). Anything longer is no request.
constexpr std::size_t kOpenRequestMaxPath = 4095;
// The longest request there can be: tag, length and the longest path.
constexpr std::size_t kOpenRequestMaxBytes = 8 + kOpenRequestMaxPath;
constexpr char kOpenRequestTaken = 'T';

std::string EncodeOpenRequest(const CString& path);

enum class OpenRequestParse {
  Incomplete,  // a beginning of a request; more may come
  Complete,    // exactly one request: the path is set
  Invalid,     // no request, whatever follows
};

// What the bytes that have arrived so far hold. A request is checked as a path
// only (absolute, no NUL, not longer than a path can be); whether it names a
// picture that opens is the open's to find out, as with File Open.
OpenRequestParse ParseOpenRequest(const char* bytes, std::size_t size, CString& path);
