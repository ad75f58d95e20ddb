// The texts of the zoom box's list, index 0 first, with the percentage each
// names, and the factor the document reduces by for each (100 / percentage,
// as the zoom request divides). For the tests, fuzz targets and benchmarks
// that go through every text of the list; a test of the list itself (that the
// box holds exactly these texts) writes its own expectation out instead.
// Header only, so that the fuzz and benchmark programs include it without
// linking the test support library.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>

struct ZoomText {
  const char* text;
  double percent;
};

inline constexpr ZoomText kZoomTexts[] = {{"100%", 100}, {"90%", 90}, {"85%", 85}, {"75%", 75},
                                          {"65%", 65},   {"50%", 50}, {"35%", 35}, {"25%", 25}};

inline constexpr std::size_t kZoomTextCount = std::size(kZoomTexts);

inline constexpr std::array<double, kZoomTextCount> kZoomFactors = [] {
  std::array<double, kZoomTextCount> factors{};
  for (std::size_t i = 0; i < kZoomTextCount; ++i) factors[i] = 100.0 / kZoomTexts[i].percent;
  return factors;
}();

// Percentages a user types to see a whole large page, past the list's last
// text: block sides from 5 ("20%") to 200 ("0.5%"), and 333 ("0.3%"), where
// blocks are wider than a column count's byte.
inline constexpr ZoomText kTypedZoomTexts[] = {{"20%", 20}, {"15%", 15}, {"12%", 12}, {"10%", 10},
                                               {"8%", 8},   {"6%", 6},   {"4%", 4},   {"2%", 2},
                                               {"1%", 1},   {"0.5%", 0.5}, {"0.3%", 0.3}};
