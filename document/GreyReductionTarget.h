// Builds the functions between GREY_REDUCTION_TARGET_BEGIN("features") and
// GREY_REDUCTION_TARGET_END for the named instruction sets ("avx2", say),
// under g++ and clang alike, while the rest of the program keeps running on
// any x86-64. A set's file includes every header before the BEGIN, so that no
// inline function of theirs is built for instructions the CPU may lack.
#pragma once

#define GREY_REDUCTION_PRAGMA_TEXT(...) #__VA_ARGS__

#if defined(__clang__)
#define GREY_REDUCTION_TARGET_BEGIN(features) \
  _Pragma(GREY_REDUCTION_PRAGMA_TEXT(clang attribute push(__attribute__((target(features))), apply_to = function)))
#define GREY_REDUCTION_TARGET_END _Pragma("clang attribute pop")
#else
#define GREY_REDUCTION_TARGET_BEGIN(features) \
  _Pragma("GCC push_options") _Pragma(GREY_REDUCTION_PRAGMA_TEXT(GCC target(features)))
#define GREY_REDUCTION_TARGET_END _Pragma("GCC pop_options")
#endif
