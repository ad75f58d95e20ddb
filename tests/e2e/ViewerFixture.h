// The shared set-up of the end-to-end tests: one private X server for the
// whole run, and the pictures the tests open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/ExpectedView.h"
#include "e2e/ViewerDriver.h"
#include "e2e/XSession.h"

class ViewerOnXvfb : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;

  static XSession& session() { return *session_; }
  // A file in the session's scratch folder holding `bytes`; its path.
  static std::string WriteScratchFile(const std::string& name, const std::vector<unsigned char>& bytes);

  // A 300 × 200 pattern in two colours that are neither black nor white, so
  // that the opened picture (its own colours) and the grey reductions (a set
  // bit is white) tell apart: a noisy top half (its corner appears once on any
  // screen) over bands of vertical stripes 1 to 4 pixels wide, where the
  // placement of the reduced blocks shows.
  static std::vector<unsigned char> PatternFile();
  // 16 × 16 at 24 bits per pixel: a picture the viewer refuses.
  static std::vector<unsigned char> ColourFile();
  static std::vector<unsigned char> SamplePageFile();

  static inline std::unique_ptr<XSession> session_;
  static inline std::string skipReason_;
};

// Fails the test (with the view's difference) unless the view comes to show `picture`.
#define EXPECT_VIEW_SHOWS(driver, picture, what)                                      \
  do {                                                                                \
    Mismatch mismatch_;                                                               \
    EXPECT_TRUE((driver).WaitForView((picture), &mismatch_)) << (what) << ": " << mismatch_.Describe(); \
  } while (0)
