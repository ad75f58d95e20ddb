// The public BMP test suite, file by file: what each file is and what the
// viewer makes of it when File Open opens it. The suite tests of the document
// and of hostile input both read this one table.
#pragma once

namespace bmp_suite {

// What opening a file leads to. In the table the colour count outweighs damage: b/badrle.bmp and
// b/pal8badindex.bmp are broken, yet they are listed with the monochrome refusal because they have
// more than two colours. A specific reason is listed for files that are not BMP at all, or whose
// colour count is 2 but whose contents cannot be used. When adding a file, settle its colour count
// first and look at its damage afterwards.
enum class Outcome { Kept, RefusedNotMonochrome, RefusedWithReason, RefusedSilently };

// Gives the enumerator's own spelling, so that a failed comparison can be reported in words
// instead of a number. The result is a string literal: it is never null, lives as long as the
// program and must not be freed. Being inline, the function can be defined in this header and
// included by several test sources.
inline const char* OutcomeName(Outcome o) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out
  // one added to Outcome but not here. Without a case of its own, such a value would end at the
  // fallback below.
  switch (o) {
    // Covers sound two-colour files and also some with absurd header fields, as long as the viewer
    // does not read those fields. b/badplanes.bmp claims 30000 planes and b/badfilesize.bmp a
    // wrong size, and both are kept. If the viewer began to check such a field, these entries
    // would have to change with it.
    case Outcome::Kept: return "Kept";
    // Depends on the colour count, not on the bit depth alone. q/pal1p1.bmp has 1 bit per pixel
    // but a palette of one colour, and b/badheadersize.bmp is read with a colour count of 0;
    // neither count is 2, so both end here although their pixels are single bits.
    case Outcome::RefusedNotMonochrome: return "RefusedNotMonochrome";
    // The refusal whose wording differs from file to file, so the entry carries the expected words
    // as well. b/badbitcount.bmp shows why it is needed: its biClrUsed of 2 meets the colour count
    // rule, and what stops it is the bit count of 30000.
    case Outcome::RefusedWithReason: return "RefusedWithReason";
    case Outcome::RefusedSilently: return "RefusedSilently";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast, and keeps the
  // result printable even then.
  return "?";
}

// One row of the table. It is a plain aggregate filled by position, so the order of the members is
// part of the format: a new one belongs at the end with a default value, or the existing rows
// would no longer fit. Rows with three values leave `reason` null. The pointers refer to string
// literals and own nothing, which also lets the whole table be a compile-time constant.
struct File {
  // Relative, with a forward slash and no leading one, as in "g/pal1.bmp"; the reader has to put
  // the suite's folder in front. No path occurs twice in the table, so it can also name the case
  // in a test's output.
  const char* path;  // below the suite's folder
  // Tells whether `reason` may be used: the rows with RefusedWithReason have one, the others leave
  // it null. Look at this member before making a string of `reason`, since building a std::string
  // from a null pointer is undefined.
  Outcome outcome;
  // A description for people, which does not decide the outcome. Where a file is kept in spite of
  // a bad field, it says so with "(not read)".
  const char* what;  // what the file is
  // For RefusedWithReason: the words after "\"<name>\" cannot be shown: ".
  const char* reason = nullptr;
};

using enum Outcome;

// Written from each file's headers. The viewer keeps two-colour pictures
// only: 1 bit per pixel (or 4 and 8 bits with a two-entry table) whose colour
// count is 2; every other depth gets the monochrome message.
inline constexpr File kFiles[] = {
    // ---- g/: good files ----
    {"g/pal1.bmp", Kept, "1 bit, black and white"},
    {"g/pal1bg.bmp", Kept, "1 bit, blue and green"},
    {"g/pal1wb.bmp", Kept, "1 bit, white is index 0"},
    {"g/pal4.bmp", RefusedNotMonochrome, "4 bits, 12 colours"},
    {"g/pal4gs.bmp", RefusedNotMonochrome, "4 bits, 12 greys"},
    {"g/pal4rle.bmp", RefusedNotMonochrome, "4 bits, RLE4"},
    {"g/pal8-0.bmp", RefusedNotMonochrome, "8 bits, biClrUsed 0 (256 colours)"},
    {"g/pal8.bmp", RefusedNotMonochrome, "8 bits, 252 colours"},
    {"g/pal8gs.bmp", RefusedNotMonochrome, "8 bits, greys"},
    {"g/pal8nonsquare.bmp", RefusedNotMonochrome, "8 bits, non-square pixels"},
    {"g/pal8os2.bmp", RefusedNotMonochrome, "8 bits, 12-byte core header"},
    {"g/pal8rle.bmp", RefusedNotMonochrome, "8 bits, RLE8"},
    {"g/pal8topdown.bmp", RefusedNotMonochrome, "8 bits, top-down"},
    {"g/pal8v4.bmp", RefusedNotMonochrome, "8 bits, 108-byte header"},
    {"g/pal8v5.bmp", RefusedNotMonochrome, "8 bits, 124-byte header"},
    {"g/pal8w124.bmp", RefusedNotMonochrome, "8 bits, width 124"},
    {"g/pal8w125.bmp", RefusedNotMonochrome, "8 bits, width 125"},
    {"g/pal8w126.bmp", RefusedNotMonochrome, "8 bits, width 126"},
    {"g/rgb16-565.bmp", RefusedNotMonochrome, "16 bits, bit fields 5-6-5"},
    {"g/rgb16-565pal.bmp", RefusedNotMonochrome, "16 bits, 5-6-5, with a palette"},
    {"g/rgb16.bmp", RefusedNotMonochrome, "16 bits, 5-5-5"},
    {"g/rgb16bfdef.bmp", RefusedNotMonochrome, "16 bits, default bit fields"},
    {"g/rgb24.bmp", RefusedNotMonochrome, "24 bits"},
    {"g/rgb24pal.bmp", RefusedNotMonochrome, "24 bits with a palette"},
    {"g/rgb32.bmp", RefusedNotMonochrome, "32 bits"},
    {"g/rgb32bf.bmp", RefusedNotMonochrome, "32 bits, bit fields"},
    {"g/rgb32bfdef.bmp", RefusedNotMonochrome, "32 bits, default bit fields"},
    // ---- q/: questionable files ----
    {"q/pal1huffmsb.bmp", RefusedWithReason, "1 bit, OS/2 Huffman 1D compression (64-byte header)",
     "its pixels are stored compressed, in a form this program does not read"},
    {"q/pal1p1.bmp", RefusedNotMonochrome, "1 bit with a one-colour palette (biClrUsed 1)"},
    {"q/pal2.bmp", RefusedNotMonochrome, "2 bits, 4 greys"},
    {"q/pal2color.bmp", RefusedNotMonochrome, "2 bits, 4 colours"},
    {"q/pal4rlecut.bmp", RefusedNotMonochrome, "4 bits, RLE4 ending early"},
    {"q/pal4rletrns.bmp", RefusedNotMonochrome, "4 bits, RLE4 with skipped pixels"},
    {"q/pal8offs.bmp", RefusedNotMonochrome, "8 bits, gap before the pixels"},
    {"q/pal8os2-hs.bmp", RefusedNotMonochrome, "8 bits, core header"},
    {"q/pal8os2-sz.bmp", RefusedNotMonochrome, "8 bits, core header, odd sizes"},
    {"q/pal8os2sp.bmp", RefusedNotMonochrome, "8 bits, core header, short palette"},
    {"q/pal8os2v2-16.bmp", RefusedNotMonochrome, "8 bits, 16-byte OS/2 2.x header"},
    {"q/pal8os2v2-40sz.bmp", RefusedNotMonochrome, "8 bits, OS/2 2.x in 40 bytes"},
    {"q/pal8os2v2-sz.bmp", RefusedNotMonochrome, "8 bits, 64-byte header, odd size"},
    {"q/pal8os2v2.bmp", RefusedNotMonochrome, "8 bits, 64-byte OS/2 2.x header"},
    {"q/pal8oversizepal.bmp", RefusedNotMonochrome, "8 bits, 300 palette entries"},
    {"q/pal8rlecut.bmp", RefusedNotMonochrome, "8 bits, RLE8 ending early"},
    {"q/pal8rletrns.bmp", RefusedNotMonochrome, "8 bits, RLE8 with skipped pixels"},
    {"q/rgb16-231.bmp", RefusedNotMonochrome, "16 bits, 2-3-1 bit fields"},
    {"q/rgb16-3103.bmp", RefusedNotMonochrome, "16 bits, 3-10-3 bit fields"},
    {"q/rgb16faketrns.bmp", RefusedNotMonochrome, "16 bits, unused bit set"},
    {"q/rgb24jpeg.bmp", RefusedNotMonochrome, "JPEG inside, bit count 0"},
    {"q/rgb24largepal.bmp", RefusedNotMonochrome, "24 bits with 300 palette entries"},
    {"q/rgb24lprof.bmp", RefusedNotMonochrome, "24 bits, linked colour profile"},
    {"q/rgb24png.bmp", RefusedNotMonochrome, "PNG inside, bit count 0"},
    {"q/rgb24prof.bmp", RefusedNotMonochrome, "24 bits, embedded colour profile"},
    {"q/rgb24prof2.bmp", RefusedNotMonochrome, "24 bits, another profile"},
    {"q/rgb24rle24.bmp", RefusedNotMonochrome, "24 bits, OS/2 RLE24"},
    {"q/rgb32-111110.bmp", RefusedNotMonochrome, "32 bits, 11-11-10 bit fields"},
    {"q/rgb32-7187.bmp", RefusedNotMonochrome, "32 bits, 7-18-7 bit fields"},
    {"q/rgb32-xbgr.bmp", RefusedNotMonochrome, "32 bits, XBGR, 124-byte header"},
    {"q/rgb32fakealpha.bmp", RefusedNotMonochrome, "32 bits, unused byte set"},
    {"q/rgb32h52.bmp", RefusedNotMonochrome, "32 bits, 52-byte header"},
    {"q/rgba16-1924.bmp", RefusedNotMonochrome, "16 bits with alpha, 1-9-2-4"},
    {"q/rgba16-4444.bmp", RefusedNotMonochrome, "16 bits with alpha, 4-4-4-4"},
    {"q/rgba16-5551.bmp", RefusedNotMonochrome, "16 bits with alpha, 5-5-5-1"},
    {"q/rgba32-1.bmp", RefusedNotMonochrome, "32 bits with alpha"},
    {"q/rgba32-1010102.bmp", RefusedNotMonochrome, "32 bits with alpha, 10-10-10-2"},
    {"q/rgba32-2.bmp", RefusedNotMonochrome, "32 bits with alpha, other order"},
    {"q/rgba32-61754.bmp", RefusedNotMonochrome, "32 bits with alpha, 6-17-5-4"},
    {"q/rgba32-81284.bmp", RefusedNotMonochrome, "32 bits with alpha, 8-12-8-4"},
    {"q/rgba32abf.bmp", RefusedNotMonochrome, "32 bits, BI_ALPHABITFIELDS"},
    {"q/rgba32h56.bmp", RefusedNotMonochrome, "32 bits with alpha, 56-byte header"},
    {"q/rgba64.bmp", RefusedNotMonochrome, "64 bits per pixel"},
    // ---- b/: bad files ----
    {"b/badbitcount.bmp", RefusedWithReason, "bit count 30000, biClrUsed 2",
     "the file is damaged (its number of bits per pixel is not valid)"},
    {"b/badbitssize.bmp", Kept, "1 bit, absurd biSizeImage (not read)"},
    {"b/baddens1.bmp", Kept, "1 bit, absurd resolution (not read)"},
    {"b/baddens2.bmp", Kept, "1 bit, absurd resolution (not read)"},
    {"b/badfilesize.bmp", Kept, "1 bit, wrong bfSize (not read)"},
    {"b/badheadersize.bmp", RefusedNotMonochrome, "1 bit behind a 66-byte header size (read with the core layout, colour count 0)"},
    {"b/badpalettesize.bmp", RefusedNotMonochrome, "8 bits, biClrUsed 305402420"},
    {"b/badplanes.bmp", Kept, "1 bit, 30000 planes (not read)"},
    {"b/badrle.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badrle4.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrle4bis.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrle4ter.bmp", RefusedNotMonochrome, "4 bits, bad RLE4"},
    {"b/badrlebis.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badrleter.bmp", RefusedNotMonochrome, "8 bits, bad RLE8"},
    {"b/badwidth.bmp", RefusedWithReason, "1 bit, width -127",
     "the file is damaged (its width is negative)"},
    {"b/pal8badindex.bmp", RefusedNotMonochrome, "8 bits, 101 colours, indexes beyond them"},
    {"b/reallybig.bmp", RefusedNotMonochrome, "24 bits, 3000000 x 2000000"},
    {"b/rgb16-880.bmp", RefusedNotMonochrome, "16 bits, 8-8-0 bit fields"},
    {"b/rletopdown.bmp", RefusedNotMonochrome, "8 bits, RLE8 and top-down"},
    {"b/shortfile.bmp", RefusedWithReason, "1 bit, file cut off in the pixel rows",
     "the file is damaged (its pixel rows are incomplete)"},
    // ---- x/: not BMP files ----
    {"x/ba-bm.bmp", RefusedWithReason, "OS/2 bitmap array (\"BA\")", "it is not a BMP picture"},
};

}  // namespace bmp_suite
