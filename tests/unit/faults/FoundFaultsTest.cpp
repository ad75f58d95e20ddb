// Faults found by the fuzz targets and the hostile-input tests, kept as tests
// of the sound behaviour so that they stay fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/ZoomText.h"
#include "support/DibBuilder.h"
#include "unit/faults/DocumentProbe.h"

namespace {

// A kept picture of 65536 rows or more is painted whole: given only the low 16
// bits of the height as its number of scan lines, the one-to-one copy drew of
// 70000 rows only the bottom 4464, and of 65536 rows none, so the top of the
// picture, which the view shows, stayed blank.
TEST(FoundFaults, PictureOf65536RowsOrMoreIsPaintedWhole) {
  LiveBlockCheck noLeaks;
  MessageLog log;
  for (LONG height : {65536, 70000}) {
    SCOPED_TRACE(std::to_string(height) + " rows");
    TempFile file(DibBuilder::Info(8, height, 1).SetPixel(0, 0, 1).SetPixel(7, height - 1, 1).BuildFile());
    ProbeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file.c_str()));
    PaintSurface top(8, 64);
    top.PaintLikeTheView(doc.GetDisplayDib());
    EXPECT_EQ(top.At(0, 0), 0xFFFFFFFFu) << "top-left pixel";
    EXPECT_EQ(top.At(1, 0), 0xFF000000u);
    PaintSurface bottom(8, 64, POINT{0, height - 64});
    bottom.PaintLikeTheView(doc.GetDisplayDib());
    EXPECT_EQ(bottom.At(7, height - 1), 0xFFFFFFFFu) << "bottom-right pixel";
  }
}

// Numbers beyond a double's range read like atof, by their value: 400 digits
// with "e-10" (about 1e390) are infinity (the factor becomes 0: nothing
// changes), a fraction of 400 zeros with "e5" (about 1e-396) is 0 (the factor
// becomes infinity: a reduction without pixels). Telling them apart by the sign
// of the exponent gave the opposite outcomes.
// Reproducers: tests/fuzz/regressions/zoom_text/.
TEST(FoundFaults, NumbersBeyondADoubleReadLikeAtof) {
  const std::string texts[] = {
      "1" + std::string(400, '0') + "e-10%",
      "0." + std::string(400, '0') + "1e5%",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 12) + "... (" + std::to_string(text.size()) + " characters)");
    EXPECT_EQ(ReadLeadingNumber(text.c_str()), std::strtod(text.c_str(), nullptr));
  }
}

}  // namespace
