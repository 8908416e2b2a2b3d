// Malformed Harwell-Boeing files: each ends the process with its message and
// status 1, never with a crash, a hang or an unbounded allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sparse/iohb.h"
#include "sparse/iohb_mat.h"
#include "tests/hb/hb_test_util.h"

using hb_test::join;
using hb_test::left;
using hb_test::right;

namespace {

// Many different defects share this text, so a match does not tell which check ended the read. The
// blank after the line break belongs to the message.
const char* const kIncomplete = "Cannot complete reading file information.\n ";

// Item k starts at offset k * width. The offsets in the expected error messages follow from this:
// the third item at width 10 is at 20.
std::string fields(const std::vector<std::string>& items, std::size_t width) {
  std::string s;
  for (const std::string& it : items) s += right(it, width);
  return s;
}

// A valid 3 x 2 file, line by line: (0,0) = 1, (2,0) = 2, (1,1) = 3, and one
// right-hand side (4, 5, 6).
std::vector<std::string> valid_lines() {
  // The order must match enum Line, whose values index this vector. The pointers 1, 3, 4 count
  // from 1: column 0 owns entries 1 and 2, with rows 1 and 3, and column 1 owns entry 3, with row
  // 2.
  return {left("valid", 72) + "VALID",
          fields({"5", "1", "1", "1", "1"}, 14),
          "RUA" + std::string(11, ' ') + fields({"3", "2", "3", "0"}, 14),
          left("(8I10)", 16) + left("(8I10)", 16) + left("(4E20.12)", 20) + left("(4E20.12)", 20),
          left("F", 14) + "1",
          fields({"1", "3", "4"}, 10),
          fields({"1", "3", "2"}, 10),
          fields({"1.0E+00", "2.0E+00", "3.0E+00"}, 20),
          fields({"4.0E+00", "5.0E+00", "6.0E+00"}, 20)};
}

// Unscoped, so that a value converts to an index into valid_lines() without a cast; a line added
// there needs its enumerator at the same place.
enum Line { kTitle, kCounts, kSizes, kFormats, kRhsLine, kPointers, kIndices, kValues, kRhs };

using Edit = std::function<void(std::vector<std::string>&)>;

// The text is captured by value because the edit runs long after the arguments of this call are
// gone.
Edit set(Line l, std::string text) {
  return [l, text](std::vector<std::string>& v) { v[l] = text; };
}
// Keeps the lines before l: erase_from(kFormats) leaves title, counts and sizes, three lines.
Edit erase_from(Line l) {
  return [l](std::vector<std::string>& v) { v.resize(l); };
}
// Removes a single line and moves later ones up, after which the enumerators past l no longer fit.
// The table uses it on the last line only.
Edit erase(Line l) {
  return [l](std::vector<std::string>& v) { v.erase(v.begin() + l); };
}

std::string counts(const std::vector<std::string>& c) { return fields(c, 14); }
// The numbers are strings so that a case can hold what no int can: "99999999999999" fills the 14
// columns exactly.
std::string sizes(const std::string& M, const std::string& N, const std::string& nz) {
  return "RUA" + std::string(11, ' ') + fields({M, N, nz, "0"}, 14);
}
// Field widths are 16, 16, 20 and 20 columns; an empty argument leaves its field blank and the
// others in place.
std::string formats(const std::string& p, const std::string& i, const std::string& v,
                    const std::string& r) {
  return left(p, 16) + left(i, 16) + left(v, 20) + left(r, 20);
}

enum class Reader { kMatrix, kClass, kRhs };

// One row of the table: how to build the file, which reader gets it and the message that must end
// the read. The name becomes part of the test name, so it has to be unique and made of letters,
// digits and underscores.
struct Malformed {
  const char* name;
  std::function<std::string()> content;
  std::string message;
  Reader reader;
};

// Starts from a fresh valid_lines() at each call, so an edit cannot carry over into another case.
std::function<std::string()> edited(Edit e) {
  return [e] {
    std::vector<std::string> v = valid_lines();
    e(v);
    return join(v);
  };
}
std::function<std::string()> text(std::string s) {
  return [s] { return s; };
}

std::vector<Malformed> cases() {
  const std::string valid = join(valid_lines());
  std::string nul = valid;
  // The first run of nine blanks and a 3 is in the sizes line, so the NUL lands inside the
  // row-count field. The string keeps its length and the rest of the file follows the NUL.
  nul[nul.find("         3")] = '\0';
  std::string no_breaks = valid;
  // Blanks replace the breaks one for one, which leaves the same number of characters on one
  // overlong line.
  for (char& c : no_breaks) {
    if (c == '\n') c = ' ';
  }
  // Substring messages quote the line together with its line break, so the expected text needs it
  // too.
  const std::string substring_line = fields({"1", "3"}, 10) + "\n";
  // Apart from the named defect a case stays close to the valid file, so the read gets as far as
  // that defect. Some numbers sit on a limit: the counts line is 5 x 14 = 70 columns, and 20 more
  // blanks take it past 80; 2147483647 columns fit an int, but the N + 1 pointers they need do
  // not; with 3 entries the last pointer must be 4, so 5 runs past them; 9999999999 fills its 10
  // columns and exceeds 32 bits.
  return {
      {"EmptyFile", text(""), kIncomplete, Reader::kMatrix},
      {"TitleOnly", text("title\n"), kIncomplete, Reader::kMatrix},
      {"HeaderEndsBeforeDescriptors", edited(erase_from(kFormats)), kIncomplete, Reader::kMatrix},
      {"RhsLineMissing", edited(erase_from(kRhsLine)), kIncomplete, Reader::kMatrix},
      {"LineLongerThan80", edited(set(kCounts, counts({"5", "1", "1", "1", "1"}) + std::string(20, ' '))),
       kIncomplete, Reader::kMatrix},
      {"NoLineBreaks", text(no_breaks), kIncomplete, Reader::kMatrix},
      {"NulByte", text(nul), kIncomplete, Reader::kMatrix},
      {"NegativeEntryCount", edited(set(kSizes, sizes("3", "2", "-3"))), kIncomplete, Reader::kMatrix},
      {"NegativeColumnCount", edited(set(kSizes, sizes("3", "-2", "3"))), kIncomplete, Reader::kMatrix},
      {"NegativeLineCount", edited(set(kCounts, counts({"5", "-1", "1", "1", "1"}))), kIncomplete,
       Reader::kMatrix},
      {"ColumnsBeyond32Bits", edited(set(kSizes, sizes("3", "2147483647", "3"))), kIncomplete,
       Reader::kMatrix},
      {"HugeRowCount", edited(set(kSizes, sizes("99999999999999", "2", "3"))), kIncomplete,
       Reader::kMatrix},
      {"EntryCountLargerThanTheFile",
       edited([](std::vector<std::string>& v) {
         // 2000000000 still fits an int, so the number itself parses and the read has to fail on
         // what the file holds.
         v[kSizes] = sizes("3", "2", "2000000000");
         // Three indices per line make the existing line exactly full. Under (8I10) a fourth field
         // would be sought at offset 30 of the same line and end in the substring message, as in
         // EntryCountBeyondShortLine.
         v[kFormats] = formats("(8I10)", "(3I10)", "(4E20.12)", "(4E20.12)");
       }),
       kIncomplete, Reader::kMatrix},
      {"ColumnCountLargerThanTheFile",
       edited([](std::vector<std::string>& v) {
         v[kSizes] = sizes("3", "2000000000", "3");
         // The same arrangement for the pointers: three per line, so the one pointer line is full
         // and no field is sought beyond its end.
         v[kFormats] = formats("(3I10)", "(8I10)", "(4E20.12)", "(4E20.12)");
       }),
       kIncomplete, Reader::kClass},
      {"EntryCountBeyondShortLine", edited(set(kSizes, sizes("3", "2", "2000000000"))),
       "Error: Substring (" + fields({"1", "3", "2"}, 10) +
           "\n, 30, 10) will read beyond string boundary.\n",
       Reader::kMatrix},
      {"LineCountLargerThanTheFile", edited(set(kCounts, counts({"5", "1", "2000000000", "1", "1"}))),
       kIncomplete, Reader::kMatrix},
      {"PointersDecrease", edited(set(kPointers, fields({"1", "4", "3"}, 10))), kIncomplete,
       Reader::kMatrix},
      {"PointersRunPastEntries", edited(set(kPointers, fields({"1", "3", "5"}, 10))), kIncomplete,
       Reader::kClass},
      {"FirstPointerNotOne", edited(set(kPointers, fields({"2", "3", "4"}, 10))), kIncomplete,
       Reader::kMatrix},
      {"NegativePointer", edited(set(kPointers, fields({"1", "-3", "4"}, 10))), kIncomplete,
       Reader::kMatrix},
      {"HugePointer", edited(set(kPointers, fields({"1", "9999999999", "4"}, 10))), kIncomplete,
       Reader::kMatrix},
      {"RowIndexZero", edited(set(kIndices, fields({"1", "0", "2"}, 10))), kIncomplete, Reader::kMatrix},
      {"RowIndexBeyondRows", edited(set(kIndices, fields({"1", "4", "2"}, 10))), kIncomplete,
       Reader::kClass},
      {"NoPointerLines", edited(set(kCounts, counts({"4", "0", "1", "1", "1"}))), kIncomplete,
       Reader::kMatrix},
      {"ValueLinesMissing", edited(erase_from(kValues)), kIncomplete, Reader::kMatrix},
      {"FieldBeyondLineEnd", edited(set(kPointers, fields({"1", "3"}, 10))),
       "Error: Substring (" + substring_line + ", 20, 10) will read beyond string boundary.\n",
       Reader::kMatrix},
      {"PointerDescriptorWithoutCount",
       edited(set(kFormats, formats("(I10)", "(8I10)", "(4E20.12)", "(4E20.12)"))),
       "Character I not found in input string.\n", Reader::kMatrix},
      {"IndexDescriptorZeroCount",
       edited(set(kFormats, formats("(8I10)", "(0I10)", "(4E20.12)", "(4E20.12)"))),
       "Character I not found in input string.\n", Reader::kMatrix},
      {"IndexDescriptorWithoutWidth",
       edited(set(kFormats, formats("(8I10)", "(8I)", "(4E20.12)", "(4E20.12)"))),
       "Character I not found in input string.\n", Reader::kMatrix},
      {"ValueDescriptorUnsupported",
       edited(set(kFormats, formats("(8I10)", "(8I10)", "(4G20.12)", "(4E20.12)"))),
       "Real format in H/B file not supported.\n", Reader::kMatrix},
      {"ValueDescriptorMissing", edited(set(kFormats, formats("(8I10)", "(8I10)", "", ""))),
       "Real format in H/B file not supported.\n", Reader::kMatrix},
      {"ValueDescriptorWithoutPoint",
       edited(set(kFormats, formats("(8I10)", "(8I10)", "(4E20)", "(4E20.12)"))),
       "Character . not found in input string.\n", Reader::kMatrix},
      {"ValueDescriptorZeroWidth",
       edited(set(kFormats, formats("(8I10)", "(8I10)", "(4E0.12)", "(4E20.12)"))),
       "Character E not found in input string.\n", Reader::kClass},
      {"RhsDescriptorZeroCount",
       edited(set(kFormats, formats("(8I10)", "(8I10)", "(4E20.12)", "(0E20.12)"))),
       "Character E not found in input string.\n", Reader::kRhs},
      {"RhsLinesMissing", edited(erase(kRhs)), kIncomplete, Reader::kRhs},
      {"RhsFieldBeyondLineEnd", edited(set(kRhs, fields({"4.0E+00", "5.0E+00"}, 20))),
       "Error: Substring (" + fields({"4.0E+00", "5.0E+00"}, 20) +
           "\n, 40, 20) will read beyond string boundary.\n",
       Reader::kRhs},
      {"NegativeRhsCount", edited(set(kRhsLine, left("F", 14) + "-1")), kIncomplete, Reader::kRhs},
      {"RhsNotFull", edited(set(kRhsLine, left("M", 14) + "1")),
       "Attempt to read rhs which is not stored in Full form.\nRhs must be specified as full. \n",
       Reader::kRhs},
  };
}

// Does not return: a malformed file ends the process inside the reader, and a successful read ends
// it below with status 0. The arrays are therefore never freed here.
void read_with(Reader reader, const std::string& path) {
  switch (reader) {
    case Reader::kMatrix: {
      int M, N, nz, *p, *r;
      double* v;
      readHB_newmat_double(path.c_str(), &M, &N, &nz, &p, &r, &v);
      break;
    }
    case Reader::kClass: {
      CompCol_Mat_double A;
      readHB_mat(path.c_str(), &A);
      break;
    }
    case Reader::kRhs: {
      MV_Vector_double b;
      // Number 0 is the first right-hand side, the only one in the valid file.
      readHB_rhs(path.c_str(), &b, 0);
      break;
    }
  }
  std::exit(0);  // a read that succeeds fails the death test
}

class HBMalformedDeathTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(HBMalformedDeathTest, EndsWithItsMessageAndStatusOne) {
  hb_test::ScratchDir dir;
  // The content is built here, when the test runs; the table carries only the function that makes
  // it.
  const std::string path = dir.write("bad.rua", GetParam().content());
  EXPECT_HB_EXIT(read_with(GetParam().reader, path), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, HBMalformedDeathTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Malformed>& param_info) {
                           // Replaces the default numeric suffix, so a failure report names the
                           // defect.
                           return std::string(param_info.param.name);
                         });

}  // namespace

// Guards the table above: were the unedited file refused, the cases expecting the general message
// could pass without their defect being noticed.
TEST(HBMalformed, TheValidBaseFileReads) {
  hb_test::ScratchDir dir;
  const std::string path = dir.write("good.rua", join(valid_lines()));
  CompCol_Mat_double A;
  readHB_mat(path.c_str(), &A);
  EXPECT_EQ(A.NumNonzeros(), 3);
  // The second entry has row 3 in the file, which counts from 1, and so is found at (2, 0).
  EXPECT_EQ(A(2, 0), 2.0);
  MV_Vector_double b;
  readHB_rhs(path.c_str(), &b, 0);
  EXPECT_EQ(b(2), 6.0);
}

TEST(HBMalformedDeathTest, AbsentFileEndsWithOpenMessage) {
  const std::string path = "/nonexistent-vantra-dir/none.rua";
  int M, N, nz, r;
  // The message carries the path as it was passed, so the expected text is put together from the
  // same string.
  EXPECT_HB_EXIT(readHB_info(path.c_str(), &M, &N, &nz, &r), "Cannot open file: " + path + "\n");
}

namespace {

// One field of the valid file replaced by a malformed number.
struct BadNumber {
  Line line;
  std::vector<std::string> items;  // the line's fields, one of them malformed
  // Has to agree with the descriptors of the valid file, 10 for pointers and indices and 20 for
  // values and right-hand sides.
  std::size_t width;
  // A zero-based character offset, not a field number: the third field at width 20 has 40.
  int column;  // of the malformed field
  Reader reader;
};

}  // namespace

TEST(HBMalformedDeathTest, NumberFieldsAreReadToTheirEnd) {
  // A plain strtod would take "nan", "-inf" and "0x1p3" as numbers and would stop quietly at the
  // colon of "0.1000:0000E+01" or the second point of "3.0.0". The fields must be refused as a
  // whole, also when only a sign is present or an exponent letter has no digits after it.
  const std::vector<BadNumber> cases = {
      {kValues, {"0.1000:0000E+01", "2.0E+00", "3.0E+00"}, 20, 0, Reader::kMatrix},
      {kValues, {"1.0E+00", "abcde", "3.0E+00"}, 20, 20, Reader::kMatrix},
      {kValues, {"1.0E+00", "2.0E+00", "nan"}, 20, 40, Reader::kClass},
      {kValues, {"-inf", "2.0E+00", "3.0E+00"}, 20, 0, Reader::kMatrix},
      {kValues, {"0x1p3", "2.0E+00", "3.0E+00"}, 20, 0, Reader::kMatrix},
      {kValues, {"1.0E+00", "2.0E", "3.0E+00"}, 20, 20, Reader::kMatrix},
      {kValues, {"1.0E+00", "2.0E+00", "3.0.0"}, 20, 40, Reader::kMatrix},
      {kPointers, {"1", "3x", "4"}, 10, 10, Reader::kMatrix},
      {kPointers, {"1", "3", "-"}, 10, 20, Reader::kMatrix},
      {kIndices, {"1", "+", "2"}, 10, 10, Reader::kMatrix},
      {kIndices, {"1", "2.5", "2"}, 10, 10, Reader::kClass},
      {kRhs, {"4.0E+00", "5,0E+00", "6.0E+00"}, 20, 20, Reader::kRhs},
  };
  for (const BadNumber& c : cases) {
    const std::string line = fields(c.items, c.width);
    SCOPED_TRACE(line);
    hb_test::ScratchDir dir;
    const std::string path = dir.write("bad.rua", edited(set(c.line, line))());
    // Unlike the substring messages, this one quotes the line without its line break.
    EXPECT_HB_EXIT(read_with(c.reader, path), "Error: Field (" + line + ", " +
                                                  std::to_string(c.column) + ", " +
                                                  std::to_string(c.width) + ") is not a number.\n");
  }
}

TEST(HBMalformed, BlankFieldsAndBlanksInsideNumbersReadAsFortranReadsThem) {
  hb_test::ScratchDir dir;
  // "  3 " is 3; an all-blank value field is 0; "2. 0E+0 0" is 2.
  const std::string path = dir.write(
      "blanks.rua", edited([](std::vector<std::string>& v) {
        // Right-justified, " 3 " leaves a blank in the last column of its field. Reading that
        // blank as a zero would give 30, beyond the three entries.
        v[kPointers] = fields({"1", " 3 ", "4"}, 10);
        v[kValues] = fields({"", "2. 0E+0 0", "3.0E+00"}, 20);
      })());
  CompCol_Mat_double A;
  readHB_mat(path.c_str(), &A);
  // The blank value field still counts as an entry: it is stored as an explicit zero, not dropped.
  EXPECT_EQ(A.NumNonzeros(), 3);
  EXPECT_EQ(A(0, 0), 0.0);
  EXPECT_EQ(A(2, 0), 2.0);
  EXPECT_EQ(A(1, 1), 3.0);
}
