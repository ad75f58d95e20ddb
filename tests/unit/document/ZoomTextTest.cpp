// The leading number of the zoom box's text, read as atof reads it in the
// "C" locale whatever the user's locale is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

#include "document/ZoomText.h"
#include "support/ZoomTexts.h"

namespace {

struct NumberCase {
  const char* text;
  double value;
};

const NumberCase kNumberCases[] = {
    // Typed texts.
    {"200%", 200}, {"50", 50}, {" 50 %", 50}, {"\t\n 33%", 33}, {"50.5%", 50.5}, {"67%", 67},
    {"-50%", -50}, {"+67%", 67}, {".5%", 0.5}, {"5.%", 5}, {"0%", 0}, {"007%", 7},
    {"1e2%", 100}, {"2.5E1", 25}, {"1e%", 1}, {"12abc", 12}, {"50,5%", 50},
    // Every white space of the "C" locale comes before the number.
    {"\v50%", 50}, {"\f50%", 50}, {"\r50%", 50},
    // No leading number.
    {"", 0}, {"%", 0}, {"%50", 0}, {"abc", 0}, {"- 50", 0}, {"+-5", 0}, {".", 0}, {".%", 0},
    {"inf", 0}, {"nan", 0}, {"x10", 0},
};

TEST(ZoomTextTest, LeadingNumberOfEachText) {
  for (const ZoomText& zoom : kZoomTexts) {
    EXPECT_EQ(ReadLeadingNumber(zoom.text), zoom.percent) << "text \"" << zoom.text << "\" of the list";
  }
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(ReadLeadingNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
  EXPECT_EQ(ReadLeadingNumber(nullptr), 0.0);
}

TEST(ZoomTextTest, FactorsOfTheTypedTextsAreThoseOfTheirNumbers) {
  // 100 / v in double precision, as the zoom request divides.
  EXPECT_EQ(100.0 / ReadLeadingNumber("50.5%"), 100.0 / 50.5);
  EXPECT_EQ(100.0 / ReadLeadingNumber("33%"), 100.0 / 33.0);
  EXPECT_TRUE(std::isinf(100.0 / ReadLeadingNumber("abc")));
  EXPECT_LT(100.0 / ReadLeadingNumber("-50%"), 0.0);
}

TEST(ZoomTextTest, MagnitudesBeyondADoubleReadLikeStrtod) {
  EXPECT_EQ(ReadLeadingNumber("1e400%"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadLeadingNumber("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadLeadingNumber("1e-400%"), 0.0);
  EXPECT_EQ(ReadLeadingNumber(("0." + std::string(400, '0') + "1").c_str()), 0.0);
  EXPECT_EQ(ReadLeadingNumber((std::string(400, '9') + "%").c_str()), std::numeric_limits<double>::infinity());
  // Exponents beyond any integer (2^64 - 1, which a 64-bit count would wrap
  // to -1): still the side of 1 that they put the number on.
  EXPECT_EQ(ReadLeadingNumber("1e18446744073709551615%"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadLeadingNumber("1e-18446744073709551615%"), 0.0);
  EXPECT_EQ(ReadLeadingNumber("0.001e+99999999999999999999"), std::numeric_limits<double>::infinity());
}

// A locale whose decimal separator is a comma: an installed one, else one
// compiled with localedef into a private folder (LOCPATH). Empty when neither
// works.
std::string CommaLocale(const std::string& folder) {
  const char* const installed[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  for (const char* name : installed) {
    if (std::setlocale(LC_ALL, name)) return name;
  }
  const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  setenv("LOCPATH", folder.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return "de_DE.UTF-8";
  unsetenv("LOCPATH");
  return {};
}

TEST(ZoomTextTest, FractionPointIsThePointInEveryLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  char folder[] = "/tmp/vistrel-locale-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string chosen = CommaLocale(folder);
  double value = 0, commaValue = 0, atofValue = 0;
  if (!chosen.empty()) {
    value = ReadLeadingNumber("50.5%");
    commaValue = ReadLeadingNumber("50,5%");
    atofValue = std::atof("50.5%");
  }
  std::setlocale(LC_ALL, before.c_str());
  unsetenv("LOCPATH");
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
  if (chosen.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed and localedef cannot make one";

  // atof itself stops at the point there: the case the reading must not follow.
  EXPECT_EQ(atofValue, 50.0) << "under " << chosen;
  EXPECT_EQ(value, 50.5) << "under " << chosen;
  EXPECT_EQ(commaValue, 50.0) << "under " << chosen;
}

}  // namespace
