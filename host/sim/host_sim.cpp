// In-process host: variables by position, the classic interface state, count
// checks, dispatcher, argument interface, error and console channels.
#include "host/sim/host_sim.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/host_api.h"
#include "host/message_format.h"

namespace host {

ComBlock com_ = {0, 0, 0};
IntersciBlock intersci_ = {};
void* pvApiCtx = nullptr;

namespace sim {
namespace {

// The one store behind every host call in this file. Inputs and results share `vars`, keyed by
// 1-based position; the two tag arrays only lend their addresses as handles, and their contents
// are never read.
struct State {
  std::map<int, Variable> vars;
  int address_tags[1024];  // &address_tags[pos] is the address of variable pos
  // &field_tags[k] is the address of field_vars[k], a field of an input
  // structure handed out during the current call.
  int field_tags[256];
  // Points into the variables held by `vars`, so an entry is good only while the structure it came
  // from stays in place; call_entry and reset empty the list.
  std::vector<const Variable*> field_vars;
  bool failed = false;
  int error_code = 0;
  std::string error_message;
  std::string console;
  FailPoint fail = FailPoint::None;
  bool echo = false;
};

State& state() {
  static State s;
  return s;
}

// Only the first error of a call is recorded, as in the Scilab adapter, so a follow-up message
// cannot hide the cause. With echo on, later ones are still printed to stderr.
void raise(int code, const std::string& msg) {
  State& s = state();
  if (s.echo) {
    std::fputs(msg.c_str(), stderr);
    std::fflush(stderr);
  }
  if (!s.failed) {
    s.failed = true;
    s.error_code = code;
    s.error_message = msg;
  }
}

SciErr ok() {
  SciErr e{};
  return e;
}

// The record keeps the pointer and not a copy of the text, so `msg` must outlive it; the callers
// here pass string literals.
SciErr api_error(int code, const char* msg) {
  SciErr e{};
  e.iErr = code;
  e.iMsgCount = 1;
  e.pstMsg[0] = const_cast<char*>(msg);
  return e;
}

// Turns a handle back into its variable. A tag of a field handed out in this call gives that
// field; otherwise the offset in address_tags is the position, so &address_tags[3] gives variable
// 3. A position that holds nothing gives nullptr, which the readers below treat as a failure or a
// "no".
Variable* at_address(int* addr) {
  State& s = state();
  if (addr == nullptr) return nullptr;
  const long field = addr - s.field_tags;
  if (field >= 0 && field < static_cast<long>(s.field_vars.size()))
    return const_cast<Variable*>(s.field_vars[static_cast<std::size_t>(field)]);
  long pos = addr - s.address_tags;
  if (pos < 0 || pos >= 1024) return nullptr;
  auto it = s.vars.find(static_cast<int>(pos));
  return it == s.vars.end() ? nullptr : &it->second;
}

}  // namespace

// Takes 0-based triplets in any order and builds the layout that getSparseMatrix hands out:
// entries by row then column, a count per row, 1-based columns. With 2 rows, ri {1,0,0}, ci
// {0,2,0} and v {5,6,7} give row_counts {2,1}, col_pos {1,3,1} and values {7,6,5}. `ri` and `ci`
// must be at least as long as `v`, and row indices must lie in 0..rows-1.
Variable sparse_from_triplets(int rows, int cols, const std::vector<int>& ri,
                              const std::vector<int>& ci, const std::vector<double>& v) {
  Variable out;
  out.kind = Kind::RealSparse;
  out.rows = rows;
  out.cols = cols;
  out.row_counts.assign(static_cast<std::size_t>(rows > 0 ? rows : 0), 0);
  // A multimap sorts by (row, column) and keeps repeated pairs as separate entries in the order
  // given; they are not summed.
  std::multimap<std::pair<int, int>, double> ordered;
  for (std::size_t k = 0; k < v.size(); ++k) ordered.emplace(std::make_pair(ri[k], ci[k]), v[k]);
  for (const auto& e : ordered) {
    out.row_counts[static_cast<std::size_t>(e.first.first)] += 1;
    out.col_pos.push_back(e.first.second + 1);
    out.values.push_back(e.second);
  }
  return out;
}

Variable sparse_from_dense(int rows, int cols, const std::vector<double>& colmajor) {
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) {
      // Column-major index: in a matrix of 2 rows, element (1, 2) is at 1 + 2 * 2 = 5.
      double a = colmajor[static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * j];
      // NaN compares unequal to zero and so is stored, while -0.0 is dropped.
      if (a != 0.0) {
        ri.push_back(i);
        ci.push_back(j);
        v.push_back(a);
      }
    }
  return sparse_from_triplets(rows, cols, ri, ci, v);
}

// The length of `colmajor` is not compared with rows * cols; the caller must make them agree.
Variable dense(int rows, int cols, const std::vector<double>& colmajor) {
  Variable out;
  out.kind = Kind::RealDense;
  out.rows = rows;
  out.cols = cols;
  out.values = colmajor;
  return out;
}

Variable scalar(double v) { return dense(1, 1, {v}); }

// Its kind is RealDense, not Kind::Empty, so isDoubleType and getMatrixOfDouble accept it.
Variable empty_matrix() { return dense(0, 0, {}); }

Variable struct_value(const std::vector<std::pair<std::string, Variable>>& fields) {
  Variable out;
  out.kind = Kind::Struct;
  out.rows = 1;
  out.cols = 1;
  out.fields = fields;
  return out;
}

Variable string_value(const std::string& s) {
  Variable out;
  out.kind = Kind::String;
  out.rows = 1;
  out.cols = 1;
  out.text = s;
  return out;
}

// With repeated names the first one wins. The result points into `fields` and lasts only as long
// as that vector is unchanged.
const Variable* Variable::field(const std::string& name) const {
  for (const auto& f : fields)
    if (f.first == name) return &f.second;
  return nullptr;
}

// Clears variables, errors, console and fail point between scenarios; the echo setting is kept.
void reset() {
  State& s = state();
  s.vars.clear();
  s.field_vars.clear();
  s.failed = false;
  s.error_code = 0;
  s.error_message.clear();
  s.console.clear();
  s.fail = FailPoint::None;
}

void set_inputs(const std::vector<Variable>& inputs) {
  State& s = state();
  s.vars.clear();
  for (std::size_t k = 0; k < inputs.size(); ++k) s.vars[static_cast<int>(k) + 1] = inputs[k];
}

// Replaces one position and leaves the rest. A position above the `rhs` of the next call_entry is
// erased when that call starts.
void set_input(int pos, const Variable& input) { state().vars[pos] = input; }

const Variable* variable(int pos) {
  State& s = state();
  auto it = s.vars.find(pos);
  return it == s.vars.end() ? nullptr : &it->second;
}

// Stays armed over any number of calls until it is changed or reset() is run.
void set_fail_point(FailPoint p) { state().fail = p; }

void set_echo_errors(bool on) { state().echo = on; }

// Runs one command as the dispatcher would: clear the leftovers, set the interface state, run the
// entry, then copy out what it left. The inputs must be in place before, and `rhs` should match
// their number, since higher positions are erased.
CallResult call_entry(int (*entry)(), int row, int rhs, int lhs) {
  State& s = state();
  // Results of an earlier call are dropped; the inputs stay.
  for (auto it = s.vars.begin(); it != s.vars.end();) {
    if (it->first > rhs) it = s.vars.erase(it);
    else ++it;
  }
  s.field_vars.clear();
  s.failed = false;
  s.error_code = 0;
  s.error_message.clear();
  s.console.clear();
  // A zero marks an unused output slot and ends the collection below, so positions from an earlier
  // call must not remain.
  for (int& p : intersci_.lhsvar) p = 0;
  com_.fin = row;
  com_.rhs = rhs;
  com_.lhs = lhs;
  entry();
  CallResult r;
  r.failed = s.failed;
  r.error_code = s.error_code;
  r.error_message = s.error_message;
  r.console = s.console;
  // A failed call returns no outputs, even if the entry had created some before the error.
  if (!s.failed) {
    // A request for 0 outputs still collects one, as for a statement-level call in Scilab.
    int count = lhs < 1 ? 1 : lhs;
    for (int k = 0; k < count && k < kMaxOutputs; ++k) {
      int pos = intersci_.lhsvar[k];
      // Stops at the first gap: with lhs 3 and lhsvar {3, 0, 4}, only variable 3 is returned.
      if (pos <= 0) break;
      const Variable* v = variable(pos);
      if (v == nullptr) break;
      r.outputs.push_back(*v);
    }
  }
  return r;
}

}  // namespace sim

using sim::state;

int sci_gateway(char* fname, CommandFunction f) {
  f(fname);
  return 0;
}

namespace {
// Both bounds are inclusive. On a mismatch the error is recorded but control returns normally, so
// the command has to stop by itself when it gets 0.
int check_count(int code, const char* what, const char* fname, int count, int lo, int hi) {
  if (count >= lo && count <= hi) return 1;
  sim::raise(code, count_message(fname, what, lo, hi));
  return 0;
}
}  // namespace

int checkrhs_(const char* fname, int* iMin, int* iMax, unsigned long) {
  return check_count(77, "input", fname, com_.rhs, *iMin, *iMax);
}

int checklhs_(const char* fname, int* iMin, int* iMax, unsigned long) {
  return check_count(78, "output", fname, com_.lhs, *iMin, *iMax);
}

SciErr getVarAddressFromPosition(void*, int iVar, int** piAddress) {
  auto& s = state();
  // Valid positions are 1 to 1023: slot 0 of address_tags is unused, and the upper bound keeps the
  // tag inside the array.
  if (s.fail == sim::FailPoint::GetVarAddress || iVar < 1 || iVar >= 1024 ||
      s.vars.find(iVar) == s.vars.end()) {
    *piAddress = nullptr;
    return sim::api_error(999, "getVarAddressFromPosition: Unable to get address of variable.");
  }
  *piAddress = &s.address_tags[iVar];
  return sim::ok();
}

int isSparseType(void*, int* piAddress) {
  const sim::Variable* v = sim::at_address(piAddress);
  return v != nullptr && (v->kind == sim::Kind::RealSparse || v->kind == sim::Kind::ComplexSparse);
}

int isDoubleType(void*, int* piAddress) {
  const sim::Variable* v = sim::at_address(piAddress);
  return v != nullptr && (v->kind == sim::Kind::RealDense || v->kind == sim::Kind::ComplexDense);
}

int isVarComplex(void*, int* piAddress) {
  const sim::Variable* v = sim::at_address(piAddress);
  return v != nullptr && (v->kind == sim::Kind::ComplexSparse || v->kind == sim::Kind::ComplexDense);
}

int isHypermatType(void*, int*) { return 0; }

// A structure reports TypedList, the same kind the Scilab adapter gives for its tlist and mlist
// types.
VarKind getVarKind(void*, int* piAddress) {
  const sim::Variable* v = sim::at_address(piAddress);
  if (v == nullptr) return VarKind::Other;
  switch (v->kind) {
    case sim::Kind::Empty:
    case sim::Kind::RealDense: return VarKind::RealMatrix;
    case sim::Kind::ComplexDense: return VarKind::ComplexMatrix;
    case sim::Kind::RealSparse: return VarKind::RealSparse;
    case sim::Kind::ComplexSparse: return VarKind::ComplexSparse;
    case sim::Kind::BoolSparse: return VarKind::BooleanSparse;
    case sim::Kind::String: return VarKind::String;
    case sim::Kind::Struct: return VarKind::TypedList;
  }
  return VarKind::Other;
}

SciErr getSparseMatrix(void*, int* piAddress, int* piRows, int* piCols, int* piNbItem,
                       int** piNbItemRow, int** piColPos, double** pdblReal) {
  // The three arrays handed out are the variable's own storage, not copies: the caller must not
  // free them, and they last until that variable is replaced or erased.
  sim::Variable* v = sim::at_address(piAddress);
  // Complex sparse input fails here although isSparseType says yes to it.
  if (state().fail == sim::FailPoint::GetSparse || v == nullptr || v->kind != sim::Kind::RealSparse)
    return sim::api_error(8, "getSparseMatrix: Unable to get argument as a real sparse matrix.");
  *piRows = v->rows;
  *piCols = v->cols;
  *piNbItem = static_cast<int>(v->values.size());
  *piNbItemRow = v->row_counts.data();
  *piColPos = v->col_pos.data();
  *pdblReal = v->values.data();
  return sim::ok();
}

SciErr getVarDimension(void*, int* piAddress, int* piRows, int* piCols) {
  const sim::Variable* v = sim::at_address(piAddress);
  if (state().fail == sim::FailPoint::GetDimension || v == nullptr)
    return sim::api_error(999, "getVarDimension: Unable to get argument dimension.");
  *piRows = v->rows;
  *piCols = v->cols;
  return sim::ok();
}

// -1 means "no 1 x 1 structure", which differs from 0, a structure without fields. A structure
// array made by createStruct with several elements also gives -1.
int getStructFieldCount(void*, int* piAddress) {
  const sim::Variable* v = sim::at_address(piAddress);
  if (v == nullptr || v->kind != sim::Kind::Struct || v->rows != 1 || v->cols != 1) return -1;
  return static_cast<int>(v->fields.size());
}

const char* getStructFieldName(void* ctx, int* piAddress, int k) {
  // The count of -1 for a non-structure makes this test true for every k, so the address used next
  // is known to resolve.
  if (k < 0 || k >= getStructFieldCount(ctx, piAddress)) return nullptr;
  return sim::at_address(piAddress)->fields[static_cast<std::size_t>(k)].first.c_str();
}

SciErr getStructFieldAddress(void* ctx, int* piAddress, const char* name, int** piField) {
  auto& s = state();
  *piField = nullptr;
  const sim::Variable* v = getStructFieldCount(ctx, piAddress) >= 0 ? sim::at_address(piAddress)
                                                                    : nullptr;
  const sim::Variable* f = v != nullptr ? v->field(name) : nullptr;
  // The limit is the size of field_tags. Each request takes a new tag, even for a field already
  // handed out.
  if (f == nullptr || s.field_vars.size() >= 256)
    return sim::api_error(999, "getStructFieldAddress: Unable to get the field of a structure.");
  // The tag index equals the index in field_vars, which is how at_address finds the field again. A
  // field that is itself a structure can therefore be opened through the same calls.
  s.field_vars.push_back(f);
  *piField = &s.field_tags[s.field_vars.size() - 1];
  return sim::ok();
}

SciErr getMatrixOfDouble(void*, int* piAddress, int* piRows, int* piCols, double** pdblReal) {
  sim::Variable* v = sim::at_address(piAddress);
  if (state().fail == sim::FailPoint::GetMatrix || v == nullptr ||
      (v->kind != sim::Kind::RealDense && v->kind != sim::Kind::ComplexDense))
    return sim::api_error(202, "getMatrixOfDouble: Unable to get argument as a double matrix.");
  *piRows = v->rows;
  *piCols = v->cols;
  *pdblReal = v->values.data();
  return sim::ok();
}

int getScalarDouble(void*, int* piAddress, double* pdblReal) {
  const sim::Variable* v = sim::at_address(piAddress);
  // Failure is reported only by the return value 1; no error is raised and the output is left as
  // it was.
  if (v == nullptr || v->kind != sim::Kind::RealDense || v->rows != 1 || v->cols != 1) return 1;
  *pdblReal = v->values[0];
  return 0;
}

SciErr createMatrixOfDouble(void*, int iVar, int iRows, int iCols, const double* pdblReal) {
  auto& s = state();
  if (s.fail == sim::FailPoint::CreateMatrix || iVar < 1 || iVar >= 1024)
    return sim::api_error(999, "createMatrixOfDouble: Unable to create variable in Scilab memory.");
  // Negative extents count as 0, so the product cannot wrap to a huge size.
  std::size_t count = static_cast<std::size_t>(iRows > 0 ? iRows : 0) *
                      static_cast<std::size_t>(iCols > 0 ? iCols : 0);
  // A null pointer gives an empty range, and the variable then keeps its extents but holds no
  // values. Otherwise the data is copied, so the caller may release its buffer afterwards.
  std::vector<double> vals(pdblReal, pdblReal + (pdblReal != nullptr ? count : 0));
  s.vars[iVar] = sim::dense(iRows, iCols, vals);
  return sim::ok();
}

SciErr createStruct(void*, int iVar, int elements, const StructField* fields, int count) {
  auto& s = state();
  if (s.fail == sim::FailPoint::CreateStruct || iVar < 1 || iVar >= 1024 || elements < 1)
    return sim::api_error(999, "createStruct: Unable to create variable in Scilab memory.");
  sim::Variable st;
  st.kind = sim::Kind::Struct;
  st.rows = 1;
  st.cols = elements;
  for (int e = 0; e < elements; ++e) {
    sim::Variable one;
    one.kind = sim::Kind::Struct;
    one.rows = 1;
    one.cols = 1;
    for (int k = 0; k < count; ++k) {
      // Fields are laid out element by element: with count 3, field 2 of element 1 is fields[1 * 3
      // + 2] = fields[5].
      const StructField& f = fields[static_cast<std::size_t>(e) * count + k];
      if (f.text != nullptr) {
        one.fields.emplace_back(f.name, sim::string_value(f.text));
      } else {
        const std::size_t len = static_cast<std::size_t>(f.rows > 0 ? f.rows : 0) *
                                static_cast<std::size_t>(f.cols > 0 ? f.cols : 0);
        std::vector<double> vals(f.values, f.values + (f.values != nullptr ? len : 0));
        one.fields.emplace_back(f.name, sim::dense(f.rows, f.cols, vals));
      }
    }
    st.elements.push_back(std::move(one));
  }
  // The first element's fields are repeated at the top level, so field() works on an array too. A
  // single element then drops its `elements` list and has the same form as struct_value gives.
  st.fields = st.elements.front().fields;
  if (elements == 1) st.elements.clear();
  s.vars[iVar] = std::move(st);
  return sim::ok();
}

// Goes through createMatrixOfDouble, so the CreateMatrix fail point hits scalars as well; 0 means
// success.
int createScalarDouble(void* ctx, int iVar, double dblValue) {
  SciErr e = createMatrixOfDouble(ctx, iVar, 1, 1, &dblValue);
  return e.iErr;
}

// Joins at most five texts, each ended by a newline, and raises them as one error. A record with
// iErr 0 does nothing, so it can be called without testing first.
int printError(SciErr* err, int) {
  if (err == nullptr || err->iErr == 0) return 0;
  std::string msg;
  for (int k = 0; k < err->iMsgCount && k < 5; ++k) {
    if (err->pstMsg[k] == nullptr) continue;
    msg += err->pstMsg[k];
    msg += "\n";
  }
  sim::raise(err->iErr, msg);
  return 0;
}

int Scierror(int iv, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vformat(fmt, ap);
  va_end(ap);
  sim::raise(iv, msg);
  return 0;
}

void sciprint(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Nothing is printed: the text gathers in the state and comes back in CallResult::console.
  state().console += vformat(fmt, ap);
  va_end(ap);
}

void* MyHeapAlloc(std::size_t size, const char*, int) { return std::malloc(size); }

}  // namespace host
