// Reading Harwell-Boeing files: descriptors, string functions, exponent
// letters and scale factors, right-hand-side positions, the class layer, and
// the messages that end a read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/vantra_fatal.h"
#include "sparse/iohb.h"
#include "sparse/iohb_mat.h"
#include "tests/hb/hb_test_util.h"

using hb_test::counts_line;
using hb_test::join;
using hb_test::left;
using hb_test::right;

namespace {

// Type and numbers take 14 columns apiece; the fourth number is fixed at 0.
std::string sizes_line(const std::string& type, int M, int N, int nz) {
  return left(type, 14) + right(std::to_string(M), 14) + right(std::to_string(N), 14) +
         right(std::to_string(nz), 14) + right("0", 14);
}

// Right-justifies the items in fields of equal width, so the width must be that of the descriptor
// the file declares.
std::string fields(const std::vector<std::string>& items, std::size_t width) {
  std::string s;
  for (const std::string& it : items) s += right(it, width);
  return s;
}

// A 2 x 2 file with values 150 and -0.25 under the given value descriptor.
std::string two_by_two(const std::string& valfmt, const std::vector<std::string>& value_fields,
                       std::size_t width) {
  // Pointers 1, 2, 3 and rows 1, 2 put the two values on the diagonal. The caller has to keep
  // width equal to the one in valfmt, since nothing here compares them. The counts are 3 data
  // lines in all, one each for pointers, indices and values, and the fourth descriptor is left out
  // because there is no right-hand side.
  return join({left("D exponents", 72) + "DEXP", counts_line(3, 1, 1, 1, 0),
               sizes_line("RUA", 2, 2, 2),
               left("(8I10)", 16) + left("(8I10)", 16) + left(valfmt, 20),
               fields({"1", "2", "3"}, 10), fields({"1", "2"}, 10),
               fields(value_fields, width)});
}

// The values come back in file order. They are copied out before the reader's three arrays are
// freed.
std::vector<double> values_of(const std::string& path) {
  int M, N, nz;
  int *p, *r;
  double* v;
  readHB_newmat_double(path.c_str(), &M, &N, &nz, &p, &r, &v);
  std::vector<double> out(v, v + nz);
  std::free(p);
  std::free(r);
  std::free(v);
  return out;
}

// A 9 x 1 matrix with entry (8, 0) = 5 and two right-hand sides 1 ... 18,
// four values per line: lines (1-4) (5-8) (9-12) (13-16) (17-18).
std::string nine_rows_two_rhs() {
  // The 8 data lines are 1 + 1 + 1 + 5, the five holding 18 values at four per line. Since 9 is
  // not a multiple of 4, the second vector starts in the middle of a line, which is what the
  // position tests need.
  std::vector<std::string> lines = {left("M = 9", 72) + "NINE", counts_line(8, 1, 1, 1, 5),
                                    sizes_line("RUA", 9, 1, 1),
                                    left("(8I10)", 16) + left("(8I10)", 16) +
                                        left("(4E20.12)", 20) + left("(4E20.12)", 20),
                                    "F             2", fields({"1", "2"}, 10), fields({"9"}, 10),
                                    fields({"5.0E+00"}, 20)};
  for (int first = 1; first <= 18; first += 4) {
    std::vector<std::string> vals;
    // The second condition cuts the last line short: first is 17 there, and only 17 and 18 are
    // written.
    for (int v = first; v < first + 4 && v <= 18; ++v) vals.push_back(std::to_string(v) + ".0E+00");
    lines.push_back(fields(vals, 20));
  }
  return join(lines);
}

}  // namespace

struct IfmtCase {
  const char* fmt;
  int perline;
  int width;
};

// The width comes back twice, as the return value and through the pointer, and both are checked.
// The lower-case i must parse like the capital.
TEST(HBParse, IntegerDescriptors) {
  for (const IfmtCase& c : {IfmtCase{"(8I10)", 8, 10}, IfmtCase{"(16I5)", 16, 5},
                            IfmtCase{"(20i4)", 20, 4}, IfmtCase{"(26I3)", 26, 3}}) {
    SCOPED_TRACE(c.fmt);
    // A writable copy, so the string literal itself is never handed to the parser.
    char buf[32];
    std::strcpy(buf, c.fmt);
    // A valid descriptor cannot yield -1, so an output left unset shows up as a mismatch.
    int perline = -1, width = -1;
    EXPECT_EQ(ParseIfmt(buf, &perline, &width), c.width);
    EXPECT_EQ(perline, c.perline);
    EXPECT_EQ(width, c.width);
  }
}

struct RfmtCase {
  const char* fmt;
  int perline;
  int width;
  char letter;
};

// The digit of a scale factor must not be taken for the repeat count: "(1P4E20.12)" has 4 fields
// per line, with or without a comma after the P. In "(5E15.8E2)" the second E gives the exponent
// width and must not disturb the 15. The letter is reported in upper case even for "(3e26.18)".
TEST(HBParse, RealDescriptorsWithAndWithoutScaleFactor) {
  for (const RfmtCase& c :
       {RfmtCase{"(4E20.16)", 4, 20, 'E'}, RfmtCase{"(5D16.8)", 5, 16, 'D'},
        RfmtCase{"(3F25.16)", 3, 25, 'F'}, RfmtCase{"(1P,5D16.9)", 5, 16, 'D'},
        RfmtCase{"(1P4E20.12)", 4, 20, 'E'}, RfmtCase{"(1P5D16.8)", 5, 16, 'D'},
        RfmtCase{"(3e26.18)", 3, 26, 'E'}, RfmtCase{"(5E15.8E2)", 5, 15, 'E'}}) {
    SCOPED_TRACE(c.fmt);
    char buf[32];
    std::strcpy(buf, c.fmt);
    int perline = -1, width = -1, letter = -1;
    ParseRfmt(buf, &perline, &width, &letter);
    EXPECT_EQ(perline, c.perline);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(letter, c.letter);
  }
  int perline = -1, width = -1, letter = -1;
  // A null descriptor is no error here: it sets the three outputs to zero, while a malformed
  // string ends the process.
  ParseRfmt(nullptr, &perline, &width, &letter);
  EXPECT_EQ(perline, 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(letter, 0);
}

// The flag chooses the parser: true for ParseIfmt, false for ParseRfmt.
struct BadFormat {
  const char* fmt;
  bool integer;
  const char* message;
};

TEST(HBParseDeathTest, BadDescriptorsEndWithTheirMessage) {
  // The messages name the character being looked for, not the actual defect: a zero or absent
  // repeat count and an absent width are reported as if the letter itself were missing.
  // "(1PE20.12)" belongs with "(E20.16)", because the 1 is the scale factor and no count follows
  // the P.
  const BadFormat cases[] = {
      {"(I10)", true, "Character I not found in input string.\n"},
      {"(8X10)", true, "Character I not found in input string.\n"},
      {"(0I10)", true, "Character I not found in input string.\n"},
      {"(8I)", true, "Character I not found in input string.\n"},
      {"(4X20.16)", false, "Real format in H/B file not supported.\n"},
      {"(E20.16)", false, "Character E not found in input string.\n"},
      {"(4E20)", false, "Character . not found in input string.\n"},
      {"(0D16.8)", false, "Character D not found in input string.\n"},
      {"(4E.16)", false, "Character E not found in input string.\n"},
      {"(1PE20.12)", false, "Character E not found in input string.\n"},
  };
  for (const BadFormat& c : cases) {
    SCOPED_TRACE(c.fmt);
    char buf[32];
    std::strcpy(buf, c.fmt);
    int a, b, d;
    if (c.integer) {
      EXPECT_HB_EXIT(ParseIfmt(buf, &a, &b), c.message);
    } else {
      EXPECT_HB_EXIT(ParseRfmt(buf, &a, &b, &d), c.message);
    }
  }
}

TEST(HBStrings, SubstringsCaseAndExponentLetters) {
  // The substring functions return allocated strings that the caller must free; this copies the
  // text and frees the original.
  auto take = [](char* s) {
    std::string out = s;
    std::free(s);
    return out;
  };
  // The position counts from 0 and is followed by a length: 3 characters from index 1 are B, C and
  // D.
  EXPECT_EQ(take(substr("ABCDEF", 1, 3)), "BCD");
  // Position plus length may equal the string length, here 1 + 2 = 3; one more is refused, as the
  // death test below shows with 2 + 2.
  EXPECT_EQ(take(substr("ABC", 1, 2)), "BC");
  // Only substr_through keeps the character searched for; the other two leave it out.
  EXPECT_EQ(take(substr_after("(8I10)", 'I')), "10)");
  EXPECT_EQ(take(substr_before("(8I10)", 'I')), "(8");
  EXPECT_EQ(take(substr_through("(8I10)", 'I')), "(8I");
  EXPECT_EQ(my_index("(8I10)", 'I'), 2);
  // A character that is absent gives -1 here, where the substring functions end the process.
  EXPECT_EQ(my_index("(8I10)", 'E'), -1);
  // An array, not a pointer to a literal, because upcase changes the text in place.
  char up[] = "(3e26.18)x";
  upcase(up);
  EXPECT_STREQ(up, "(3E26.18)X");
  char d[] = "1.5D+02 -2.5d-01";
  convertDtoE(d);
  // The case of the letter survives: D becomes E and d becomes e.
  EXPECT_STREQ(d, "1.5E+02 -2.5e-01");
  nullchk("present");
}

TEST(HBStringsDeathTest, MisuseEndsWithTheStringMessages) {
  // The free calls only matter if a function returns against expectation; its string is then not
  // leaked.
  EXPECT_HB_EXIT(std::free(substr("ABC", 2, 2)),
                 "Error: Substring (ABC, 2, 2) will read beyond string boundary.\n");
  EXPECT_HB_EXIT(std::free(substr_after("ABC", 'Z')), "Character Z not found in input string.\n");
  EXPECT_HB_EXIT(std::free(substr_before("(I10)", 'I')),
                 "Character I not found in input string.\n");
  // Likewise with the letter at index 0. Both give the message of an absent character, so callers
  // cannot tell the two situations apart.
  EXPECT_HB_EXIT(std::free(substr_through("I10", 'I')), "Character I not found in input string.\n");
  EXPECT_HB_EXIT(nullchk(nullptr), "Cannot complete reading file information.\n ");
}

// Under a D descriptor both spellings of the letter count: 1.5D+02 is 150 and -2.5d-01 is -0.25.
TEST(HBRead, DExponentsReadAsE) {
  hb_test::ScratchDir dir;
  const std::string path =
      dir.write("d.rua", two_by_two("(4D20.12)", {"1.500000000000D+02", "-2.50000000000d-01"}, 20));
  EXPECT_EQ(values_of(path), (std::vector<double>{150.0, -0.25}));
}

TEST(HBRead, ScaleFactorDescriptorsReadTheirFields) {
  hb_test::ScratchDir dir;
  // Values touching each other, as in the least-squares collection.
  const std::string p1 = dir.write(
      "p1.rua", two_by_two("(1P,5D16.9)", {"1.500000000D+02", "-2.500000000D-01"}, 16));
  // The second value is exactly 16 characters long, so no blank separates it from the first and
  // only the width 16 can split the line. The 1P leaves fields with an exponent of their own
  // alone: 1.5D+02 stays 150 and does not become 15.
  EXPECT_EQ(values_of(p1), (std::vector<double>{150.0, -0.25}));
  const std::string p2 = dir.write(
      "p2.rua", two_by_two("(1P4E20.12)", {"1.500000000000E+02", "-2.500000000000E-01"}, 20));
  EXPECT_EQ(values_of(p2), (std::vector<double>{150.0, -0.25}));
}

TEST(HBRead, FortranFieldQuirksReadAsFortranDoes) {
  hb_test::ScratchDir dir;
  // A D exponent under an E descriptor, a blank exponent sign, and an exponent
  // given by its sign alone.
  const std::string a = dir.write("a.rua", two_by_two("(4E20.12)", {"1.5D+02", "0.25E 01"}, 20));
  // With the blank taken as a plus sign, 0.25E 01 is 0.25 x 10 = 2.5.
  EXPECT_EQ(values_of(a), (std::vector<double>{150.0, 2.5}));
  const std::string b = dir.write("b.rua", two_by_two("(4E20.12)", {"1.5+02", "-2.5-01"}, 20));
  // In "-2.5-01" the first minus is the sign of the number and the second one begins the exponent,
  // which makes -0.25.
  EXPECT_EQ(values_of(b), (std::vector<double>{150.0, -0.25}));
}

TEST(HBRead, CarriageReturnLineBreaksAndMissingFinalBreakAreAccepted) {
  hb_test::ScratchDir dir;
  std::string text = two_by_two("(4E20.12)", {"1.5E+02", "-2.5E-01"}, 20);
  std::string crlf;
  for (char c : text) {
    // The carriage return goes in front of the line break, so each line keeps its fields at the
    // same columns and gains one character at the end.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(values_of(dir.write("crlf.rua", crlf)), (std::vector<double>{150.0, -0.25}));
  // Removes the final line break, so the value line ends with the file itself.
  text.pop_back();
  EXPECT_EQ(values_of(dir.write("nobreak.rua", text)), (std::vector<double>{150.0, -0.25}));
}

// Blanks are treated differently by field: those inside the key are data and stay, those inside a
// descriptor are dropped. The pointer fields are 5 wide to match the 16I5 that has to come out of
// "( 16I5)".
TEST(HBRead, HeaderFieldsAndKeyWithBlanks) {
  hb_test::ScratchDir dir;
  const std::string path = dir.write(
      "key.rua", join({left("1TITLE WITH CARRIAGE CONTROL", 72) + "FS 183 6",
                       counts_line(3, 1, 1, 1, 0), sizes_line("RUA", 2, 2, 2),
                       left("( 16I5)", 16) + left("(8I10)", 16) + left("(4E20.12)", 20),
                       fields({"1", "2", "3"}, 5), fields({"1", "2"}, 10),
                       fields({"1.0", "2.0"}, 20)}));
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The buffers take their sizes from the library's constants, which have to leave room for the
  // terminating zero; the title alone is 72 characters.
  char title[kHBTitleBuffer], key[kHBKeyBuffer], type[kHBTypeBuffer], rhstype[kHBTypeBuffer];
  char ptrfmt[kHBLineBuffer], indfmt[kHBLineBuffer], valfmt[kHBLineBuffer], rhsfmt[kHBLineBuffer];
  int M, N, nz, nrhs, ptrcrd, indcrd, valcrd, rhscrd;
  // This call works on a stream the test has opened, so the test closes it, unlike the calls that
  // take a path.
  readHB_header(f, title, key, type, &M, &N, &nz, &nrhs, ptrfmt, indfmt, valfmt, rhsfmt, &ptrcrd,
                &indcrd, &valcrd, &rhscrd, rhstype);
  std::fclose(f);
  EXPECT_STREQ(title, left("1TITLE WITH CARRIAGE CONTROL", 72).c_str());
  EXPECT_STREQ(key, "FS 183 6");
  EXPECT_STREQ(type, "RUA");
  EXPECT_EQ(M, 2);
  EXPECT_EQ(N, 2);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(nrhs, 0);
  EXPECT_STREQ(ptrfmt, "(16I5)");  // blanks inside the parentheses dropped
  EXPECT_STREQ(indfmt, "(8I10)");
  EXPECT_STREQ(valfmt, "(4E20.12)");
  // The fourth descriptor is absent from the line and must come back as an empty string.
  EXPECT_STREQ(rhsfmt, "");
  // The data lines are read through the same header, which shows that the cleaned descriptor is
  // the one in use.
  EXPECT_EQ(values_of(path), (std::vector<double>{1.0, 2.0}));
}

// A pattern file has a value line count of 0. The structure is still read, and the caller's value
// array must not be touched, so code that needs values has to set them beforehand.
TEST(HBRead, NoValueLinesLeaveTheValuesAsTheyAre) {
  hb_test::ScratchDir dir;
  const std::string path = dir.write(
      "pattern.psa", join({left("pattern", 72) + "P", counts_line(2, 1, 1, 0, 0),
                           sizes_line("PSA", 2, 2, 2), left("(8I10)", 16) + left("(8I10)", 16),
                           fields({"1", "2", "3"}, 10), fields({"2", "1"}, 10)}));
  // No pointer or row index in this file can be -7, so an element the reader skips is noticed.
  int colptr[3] = {-7, -7, -7};
  int rowind[2] = {-7, -7};
  double val[2] = {42.0, 43.0};
  readHB_mat_double(path.c_str(), colptr, rowind, val);
  EXPECT_EQ(std::vector<int>(colptr, colptr + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::vector<int>(rowind, rowind + 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(val[0], 42.0);
  EXPECT_EQ(val[1], 43.0);
}

TEST(HBRead, RightHandSidePositionsForNineRows) {
  hb_test::ScratchDir dir;
  const std::string text = nine_rows_two_rhs();
  const std::string path = dir.write("nine.rua", text);
  int M, N, nz, nrhs;
  readHB_info(path.c_str(), &M, &N, &nz, &nrhs);
  EXPECT_EQ(M, 9);
  EXPECT_EQ(nrhs, 2);
  for (int j = 0; j < 2; ++j) {
    // NaN equals nothing, so an element that is never written fails its comparison.
    std::vector<double> b(9, NAN);
    readHB_rhs_double(path.c_str(), b.data(), j);
    // The right-hand sides run on without a gap, so element i of vector j is 9j + i + 1. Vector 1
    // starts with 10, the second field of the third line.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 9 * j + i + 1);
  }
  // Vector 0 needs the first three right-hand-side lines only (4, 4 and 1
  // values); vector 1 starts in the third at field 1 and needs the fifth.
  std::string cut = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
  // The search starts just before the final line break and finds the previous one, so only the
  // last line, with 17 and 18, is cut off.
  const std::string short_path = dir.write("nine-cut.rua", cut);
  std::vector<double> b(9, NAN);
  readHB_rhs_double(short_path.c_str(), b.data(), 0);
  EXPECT_EQ(b[8], 9.0);
  // Elements 7 and 8 of vector 1 were on the line cut off, so this read must end with an error and
  // not return a partly filled vector.
  EXPECT_HB_EXIT(readHB_rhs_double(short_path.c_str(), b.data(), 1),
                 "Cannot complete reading file information.\n ");
}

// One file is read into column, row and coordinate storage, and the results are compared through
// element access, which does not depend on how the entries are ordered.
TEST(HBClassLayer, ReadsIntoEveryStorageKeepingTheBase) {
  hb_test::ScratchDir dir;
  // 3 x 2: (0,0) = 1, (2,0) = 2, (1,1) = 3, written by the array layer.
  const int colptr[] = {0, 2, 3};
  const int rowind[] = {0, 2, 1};
  const double val[] = {1.0, 2.0, 3.0};
  const double rhs[] = {4.0, 5.0, 6.0};
  const std::string path = dir.file("three.rua");
  // Takes zero-based arrays; the reads below must bring back the same positions, so the round trip
  // through the file's one-based numbers is tested too.
  writeHB_mat_double(path.c_str(), 3, 2, 3, colptr, rowind, val, 1, rhs, "three", "T");

  const double one = 9.0;
  const int r1[] = {0};
  const int c1[] = {0, 1};
  // Starts out 1 x 1 with one entry and base 1. The read has to replace size and contents but keep
  // the base of the object it fills.
  CompCol_Mat_double C(1, 1, 1, &one, r1, c1, 1);
  // The result is a reference to the argument, not a copy, so the addresses must match.
  EXPECT_EQ(&readHB_mat(path.c_str(), &C), &C);
  EXPECT_EQ(C.base(), 1);
  CompRow_Mat_double R;
  readHB_mat(path.c_str(), &R);
  Coord_Mat_double T;
  readHB_mat(path.c_str(), &T);
  // Goes through all six positions, so that places without a stored entry are also seen to read as
  // zero.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double expected = (i == 0 && j == 0) ? 1.0 : (i == 2 && j == 0) ? 2.0
                                                     : (i == 1 && j == 1)   ? 3.0
                                                                            : 0.0;
      EXPECT_EQ(C(i, j), expected);
      EXPECT_EQ(R(i, j), expected);
      EXPECT_EQ(T(i, j), expected);
    }
  }
  EXPECT_EQ(R.dim(0), 3);
  EXPECT_EQ(R.NumNonzeros(), 3);
  EXPECT_EQ(T.dim(1), 2);

  MV_Vector_double b;
  // Without a number the call takes the first right-hand side. The vector is empty beforehand and
  // must be resized to the three rows.
  EXPECT_EQ(&readHB_rhs(path.c_str(), &b), &b);
  ASSERT_EQ(b.size(), 3);
  EXPECT_EQ(b(0), 4.0);
  EXPECT_EQ(b(2), 6.0);
}

TEST(HBClassLayerDeathTest, RightHandSideNumberOutsideTheFileEnds) {
  hb_test::ScratchDir dir;
  const std::string path = dir.write("nine.rua", nine_rows_two_rhs());
  MV_Vector_double b;
  // Two vectors are numbered 0 and 1, so 2 is the first number out of range. The message repeats
  // the number as passed, counted from 0.
  EXPECT_HB_EXIT(readHB_rhs(path.c_str(), &b, 2),
                 "Error: HB file right-hand-size vector #2 in file '" + path + "' not found.\n");
  EXPECT_HB_EXIT(readHB_rhs(path.c_str(), &b, -1),
                 "Error: HB file right-hand-size vector #-1 in file '" + path + "' not found.\n");
}

TEST(HBReadDeathTest, RightHandSidesThatCannotBeRead) {
  hb_test::ScratchDir dir;
  // The counts line declares no right-hand-side lines, which leads to a message of its own rather
  // than the one for an incomplete file.
  const std::string none = dir.write("none.rua", two_by_two("(4E20.12)", {"1.0", "2.0"}, 20));
  double b[2];
  EXPECT_HB_EXIT(readHB_rhs_double(none.c_str(), b, 0),
                 "Attempt to read rhs when none is present.\n");

  std::string sparse_rhs = nine_rows_two_rhs();
  // Changes the one letter in front of the count from F to M and leaves every column in place, so
  // the storage form is the only difference from a file that reads.
  sparse_rhs.replace(sparse_rhs.find("F             2"), 1, "M");
  const std::string m = dir.write("m.rua", sparse_rhs);
  double b9[9];
  EXPECT_HB_EXIT(readHB_rhs_double(m.c_str(), b9, 0),
                 "Attempt to read rhs which is not stored in Full form.\n"
                 "Rhs must be specified as full. \n");
}

TEST(HBReadDeathTest, MissingIDescriptorEnds) {
  hb_test::ScratchDir dir;
  std::string text = two_by_two("(4E20.12)", {"1.0", "2.0"}, 20);
  // Both strings are 7 characters, so the following descriptors keep their columns. The
  // replacement hits the first match, the pointer descriptor, and leaves the index descriptor
  // intact.
  text.replace(text.find("(8I10) "), 7, "(I10)  ");
  const std::string path = dir.write("noi.rua", text);
  int M, N, nz, *p, *r;
  double* v;
  EXPECT_HB_EXIT(readHB_newmat_double(path.c_str(), &M, &N, &nz, &p, &r, &v),
                 "Character I not found in input string.\n");
}

// With a throwing terminate hook a failed read leaves by an exception, the
// message kept for the caller, nothing leaked (the sanitizer build checks).
TEST(HBRead, TerminateHookTurnsTheExitIntoAnException) {
  hb_test::ScratchDir dir;
  const std::string path = dir.write("bad.rua", "title only\n");
  // The hook and the quiet flag outlive this test, so both old values are kept and put back at the
  // end; otherwise later tests would run with the throwing hook.
  const vantra::TerminateHook old = vantra::set_terminate_hook(vantra::throw_on_terminate);
  const bool quiet = vantra::hb_set_quiet(true);
  // Null at the start, so that the check after the failed read can tell whether a pointer was
  // handed out.
  int M, N, nz, *p = nullptr, *r = nullptr;
  double* v = nullptr;
  try {
    readHB_newmat_double(path.c_str(), &M, &N, &nz, &p, &r, &v);
    ADD_FAILURE() << "read did not fail";
  } catch (const vantra::FatalExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  // The text stays available after the exception has been handled, also with quiet switched on.
  EXPECT_STREQ(vantra::hb_last_message(), "Cannot complete reading file information.\n ");
  // A failed read leaves the caller's pointers alone, so there is nothing for the caller to free.
  EXPECT_EQ(p, nullptr);
  vantra::hb_set_quiet(quiet);
  vantra::set_terminate_hook(old);
}
