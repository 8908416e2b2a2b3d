// Our own small in-process host: variables by position, real sparse and dense
// matrices, the error and console channels, and a call that runs a command of
// the gateway by its table number. Used by the tests and by vantra-solve.
#ifndef VANTRA_HOST_SIM_HOST_SIM_H
#define VANTRA_HOST_SIM_HOST_SIM_H

#include <string>
#include <utility>
#include <vector>

namespace host {
namespace sim {

enum class Kind {
  Empty,
  RealSparse,
  ComplexSparse,
  BoolSparse,
  RealDense,
  ComplexDense,
  String,
  Struct
};

// A host variable. Sparse matrices are kept the way the host hands them over:
// row counts (m), 1-based column positions and values (nnz), row by row.
struct Variable {
  Kind kind = Kind::Empty;
  int rows = 0;
  int cols = 0;
  std::vector<int> row_counts;
  std::vector<int> col_pos;
  std::vector<double> values;  // sparse values, or dense column-major values
  std::string text;            // a string's value
  // A structure's fields, in order (of its first element for an array),
  // and, for a 1 x k structure array, its k elements as 1 x 1 structures.
  std::vector<std::pair<std::string, Variable>> fields;
  std::vector<Variable> elements;

  // The field of a structure with this name, nullptr if absent.
  const Variable* field(const std::string& name) const;
};

// Builds a real sparse variable from 0-based (row, col, value) triplets;
// entries are ordered by row, then column.
Variable sparse_from_triplets(int rows, int cols, const std::vector<int>& ri,
                              const std::vector<int>& ci, const std::vector<double>& v);
// Builds a real sparse variable from a dense column-major array (zeros not stored).
Variable sparse_from_dense(int rows, int cols, const std::vector<double>& colmajor);
Variable dense(int rows, int cols, const std::vector<double>& colmajor);
Variable scalar(double v);
Variable empty_matrix();  // [] : 0 x 0 real
Variable string_value(const std::string& s);
// A 1 x 1 structure with these fields, in order.
Variable struct_value(const std::vector<std::pair<std::string, Variable>>& fields);

// Which api call to make fail (for testing how failed host calls are reported).
enum class FailPoint {
  None,
  GetVarAddress,
  GetSparse,
  GetDimension,
  GetMatrix,
  CreateMatrix,
  CreateStruct
};

// Clears everything: variables, results, console, error state, fail point.
void reset();
// Places the inputs at positions 1..inputs.size().
void set_inputs(const std::vector<Variable>& inputs);
// Places (or replaces) one input at position pos >= 1.
void set_input(int pos, const Variable& input);
// Variable at a position (inputs and created results), nullptr if absent.
const Variable* variable(int pos);
void set_fail_point(FailPoint p);
// Copies Scierror messages to standard error as they are raised.
void set_echo_errors(bool on);

struct CallResult {
  bool failed = false;        // an error was raised (Scierror or printError)
  int error_code = 0;         // code of the first error
  std::string error_message;  // formatted message of the first error
  std::string console;        // everything sciprint wrote during the call
  std::vector<Variable> outputs;  // results named in the output-position table, in order
};

// Runs command number `row` through the dispatch entry with input count `rhs`
// and output count `lhs`, as the host's interpreter does.
CallResult call_entry(int (*entry)(), int row, int rhs, int lhs);

}  // namespace sim
}  // namespace host

extern "C" int vantragate_(void);

namespace host {
namespace sim {

// Runs command number `row` (1..7) of the gateway with the inputs placed by
// set_inputs (input count = their number) and `lhs` requested results.
inline CallResult call(int row, int lhs) {
  int rhs = 0;
  while (variable(rhs + 1) != nullptr) ++rhs;
  return call_entry(&vantragate_, row, rhs, lhs);
}
// As call(), with an explicit input count.
inline CallResult call_with_counts(int row, int rhs, int lhs) {
  return call_entry(&vantragate_, row, rhs, lhs);
}

}  // namespace sim
}  // namespace host

#endif
