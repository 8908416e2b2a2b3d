// The classic host interface that the gateway is written against, provided on
// top of Scilab 6's own calls. Scilab registers each command with a
// trampoline that sets the interface state for that call (command number,
// input and output counts), runs the gateway's entry, then hands the results
// named in the output-position table back to Scilab.
//
// Guarantees for the user's session: no C++ exception and no process exit
// leaves a command (the libraries' fatal path is redirected to an exception
// for the duration of the call and becomes a Scilab error); every copy that
// Scilab hands out is released after the call; a failed api call always
// raises a visible Scilab error; complex values, hypermatrices and
// arguments that are no matrix at all are refused with a clear message
// instead of being read in part.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <libintl.h>
#include <list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/vantra_fatal.h"
#include "host/host_api.h"
#include "host/message_format.h"
#include "host/scilab/struct_input.h"
#include "host/scilab/struct_result.h"

extern "C" {
#include "api_scilab.h"
#include "api_stack_hypermat.h"
#include "Scierror.h"
#include "sciprint.h"
#include "c_gateway_prototype.h"
#include "addfunction.h"
}

extern "C" int vantragate_(void);

namespace host {

ComBlock com_ = {0, 0, 0};
IntersciBlock intersci_ = {};
void* pvApiCtx = nullptr;

namespace {

// State of the command being run.
struct Call {
  void* ctx = nullptr;          // Scilab's context of this call
  bool failed = false;          // an error was raised
  std::vector<void*> borrowed;  // copies handed out by Scilab, freed after the call
  // Addresses handed to the gateway and their input positions, for messages.
  std::vector<std::pair<int*, int>> positions;
  // Field names of structure inputs handed to the gateway, by structure.
  // (A list: the names handed out stay where they are as entries are added.)
  std::list<std::pair<int*, std::vector<std::string>>> field_names;
};
Call g_call;

void raise_error(int code, const std::string& msg) {
  if (g_call.failed) return;  // one error per call: the first one counts
  g_call.failed = true;
  // Code 0 would raise an empty error in Scilab.
  ::Scierror(code != 0 ? code : 999, "%s", msg.c_str());
}

host::SciErr from_scilab(const ::SciErr& e) {
  host::SciErr out{};
  out.iErr = e.iErr;
  out.iMsgCount = e.iMsgCount;
  for (int k = 0; k < 5; ++k) out.pstMsg[k] = e.pstMsg[k];
  return out;
}

std::string vformat_string(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = vformat(fmt, ap);
  va_end(ap);
  return out;
}

const char* command_name() {
  const char* name = (pvApiCtx != nullptr) ? static_cast<StrCtx*>(pvApiCtx)->pstName : nullptr;
  return name != nullptr ? name : "vantra";
}

int position_of(int* address) {
  for (const auto& p : g_call.positions)
    if (p.first == address) return p.second;
  return 0;
}

// Scilab's readers would silently drop the imaginary part: refuse the value,
// naming the input. Returns true when the variable was complex.
bool refuse_complex(int* address) {
  if (!::isVarComplex(g_call.ctx, address)) return false;
  int pos = position_of(address);
  if (pos > 0)
    raise_error(204, vformat_string(dgettext("vantra", "%s: input %d must be real, not complex\n"),
                                    command_name(), pos));
  else
    raise_error(204, vformat_string(dgettext("vantra", "%s: complex values are not accepted\n"),
                                    command_name()));
  return true;
}

// The error record returned after refuse_complex: the error is raised
// already, so its text is never shown (the first error of a call counts).
host::SciErr refused_record() {
  host::SciErr e{};
  e.iErr = 204;
  e.iMsgCount = 1;
  e.pstMsg[0] = const_cast<char*>("complex values are not accepted");
  return e;
}

int check_count(int code, const char* what, const char* fname, int count, int lo, int hi) {
  if (count >= lo && count <= hi) return 1;
  raise_error(code, count_message(fname, what, lo, hi));
  return 0;
}

}  // namespace

int sci_gateway(char* fname, CommandFunction f) {
  f(fname);
  return 0;
}

int checkrhs_(const char* fname, int* iMin, int* iMax, unsigned long) {
  return check_count(77, "input", fname, com_.rhs, *iMin, *iMax);
}

int checklhs_(const char* fname, int* iMin, int* iMax, unsigned long) {
  return check_count(78, "output", fname, com_.lhs, *iMin, *iMax);
}

SciErr getVarAddressFromPosition(void*, int iVar, int** piAddress) {
  SciErr e = from_scilab(::getVarAddressFromPosition(g_call.ctx, iVar, piAddress));
  if (e.iErr == 0) g_call.positions.emplace_back(*piAddress, iVar);
  return e;
}

int isSparseType(void*, int* piAddress) { return ::isSparseType(g_call.ctx, piAddress); }

// A complex double matrix is refused here, before any value is read; the
// command's own "dense matrix" message that follows is not shown, since the
// first error of a call is the one reported.
int isDoubleType(void*, int* piAddress) {
  if (!::isDoubleType(g_call.ctx, piAddress)) return 0;
  return refuse_complex(piAddress) ? 0 : 1;
}

int isVarComplex(void*, int* piAddress) { return ::isVarComplex(g_call.ctx, piAddress); }

int isHypermatType(void*, int* piAddress) { return ::isHypermatType(g_call.ctx, piAddress); }

VarKind getVarKind(void*, int* piAddress) {
  int type = 0;
  if (::getVarType(g_call.ctx, piAddress, &type).iErr != 0) return VarKind::Other;
  const bool complex = ::isVarComplex(g_call.ctx, piAddress) != 0;
  switch (type) {
    case sci_matrix: return complex ? VarKind::ComplexMatrix : VarKind::RealMatrix;
    case sci_sparse: return complex ? VarKind::ComplexSparse : VarKind::RealSparse;
    case sci_boolean: return VarKind::BooleanMatrix;
    case sci_boolean_sparse: return VarKind::BooleanSparse;
    case sci_strings: return VarKind::String;
    case sci_poly: return VarKind::Polynomial;
    case sci_list: return VarKind::List;
    case sci_tlist:
    case sci_mlist: return VarKind::TypedList;
    case sci_u_function:
    case sci_c_function:
    case sci_intrinsic_function: return VarKind::Function;
    case sci_ints: {
      int precision = 0;
      if (::getMatrixOfIntegerPrecision(g_call.ctx, piAddress, &precision).iErr != 0) break;
      switch (precision) {
        case SCI_INT8: return VarKind::Int8;
        case SCI_INT16: return VarKind::Int16;
        case SCI_INT32: return VarKind::Int32;
        case SCI_INT64: return VarKind::Int64;
        case SCI_UINT8: return VarKind::UInt8;
        case SCI_UINT16: return VarKind::UInt16;
        case SCI_UINT32: return VarKind::UInt32;
        case SCI_UINT64: return VarKind::UInt64;
        default: break;
      }
      break;
    }
    default: break;
  }
  return VarKind::Other;
}

SciErr getSparseMatrix(void*, int* piAddress, int* piRows, int* piCols, int* piNbItem,
                       int** piNbItemRow, int** piColPos, double** pdblReal) {
  // A complex sparse matrix is a sparse type but has no real-only form.
  if (refuse_complex(piAddress)) return refused_record();
  *piNbItemRow = nullptr;
  *piColPos = nullptr;
  *pdblReal = nullptr;
  ::SciErr e = ::getSparseMatrix(g_call.ctx, piAddress, piRows, piCols, piNbItem, piNbItemRow,
                                 piColPos, pdblReal);
  // Scilab 6 hands out fresh copies; they live until the command returns.
  if (*piNbItemRow != nullptr) g_call.borrowed.push_back(*piNbItemRow);
  if (*piColPos != nullptr) g_call.borrowed.push_back(*piColPos);
  if (*pdblReal != nullptr) g_call.borrowed.push_back(*pdblReal);
  return from_scilab(e);
}

// Dimensions as the gateway's shape tests need them:
// - a hypermatrix is folded to rows = first extent, columns = the product of
//   the others (empty when any extent is 0), so that a 2x1x2 right-hand side
//   or a 1x1x2 option fails the vector or scalar test instead of being read
//   in part;
// - a variable that is no matrix at all (list, structure, cell, function)
//   reports 1 x 1, so that the command's type test that follows refuses it
//   with its own message naming the input.
SciErr getVarDimension(void*, int* piAddress, int* piRows, int* piCols) {
  if (::isHypermatType(g_call.ctx, piAddress)) {
    int* dims = nullptr;
    int ndims = 0;
    ::SciErr e = ::getHypermatDimensions(g_call.ctx, piAddress, &dims, &ndims);
    if (e.iErr == 0 && dims != nullptr && ndims > 2) {
      long long rest = 1;
      bool empty = dims[0] == 0;
      for (int k = 1; k < ndims; ++k) {
        if (dims[k] == 0) empty = true;
        rest *= dims[k];
        if (rest > 2147483647LL) rest = 2147483647LL;
      }
      *piRows = empty ? 0 : dims[0];
      *piCols = empty ? 0 : static_cast<int>(rest);
      return host::SciErr{};
    }
  }
  if (!::isVarMatrixType(g_call.ctx, piAddress)) {
    *piRows = 1;
    *piCols = 1;
    return host::SciErr{};
  }
  return from_scilab(::getVarDimension(g_call.ctx, piAddress, piRows, piCols));
}

namespace {
const std::vector<std::string>* field_names_of(int* address) {
  for (const auto& f : g_call.field_names)
    if (f.first == address) return &f.second;
  std::vector<std::string> names;
  if (!scilab::struct_field_names(address, names)) return nullptr;
  g_call.field_names.emplace_back(address, std::move(names));
  return &g_call.field_names.back().second;
}
}  // namespace

int getStructFieldCount(void*, int* piAddress) {
  const std::vector<std::string>* names = field_names_of(piAddress);
  return names == nullptr ? -1 : static_cast<int>(names->size());
}

const char* getStructFieldName(void*, int* piAddress, int k) {
  const std::vector<std::string>* names = field_names_of(piAddress);
  if (names == nullptr || k < 0 || k >= static_cast<int>(names->size())) return nullptr;
  return (*names)[static_cast<std::size_t>(k)].c_str();
}

SciErr getStructFieldAddress(void*, int* piAddress, const char* name, int** piField) {
  *piField = scilab::struct_field(piAddress, name);
  host::SciErr e{};
  if (*piField == nullptr) {
    e.iErr = 999;
    e.iMsgCount = 1;
    e.pstMsg[0] = const_cast<char*>("getStructFieldAddress: Unable to get the field of a structure.");
  }
  return e;
}

SciErr getMatrixOfDouble(void*, int* piAddress, int* piRows, int* piCols, double** pdblReal) {
  if (refuse_complex(piAddress)) return refused_record();
  return from_scilab(::getMatrixOfDouble(g_call.ctx, piAddress, piRows, piCols, pdblReal));
}

int getScalarDouble(void*, int* piAddress, double* pdblReal) {
  if (refuse_complex(piAddress)) return 1;
  return ::getScalarDouble(g_call.ctx, piAddress, pdblReal);
}

SciErr createMatrixOfDouble(void*, int iVar, int iRows, int iCols, const double* pdblReal) {
  return from_scilab(::createMatrixOfDouble(g_call.ctx, iVar, iRows, iCols, pdblReal));
}

SciErr createStruct(void*, int iVar, int elements, const StructField* fields, int count) {
  host::SciErr e{};
  if (!scilab::place_struct(g_call.ctx, iVar, elements, fields, count)) {
    e.iErr = 999;
    e.iMsgCount = 1;
    e.pstMsg[0] = const_cast<char*>("createStruct: Unable to create variable in Scilab memory.");
  }
  return e;
}

int createScalarDouble(void*, int iVar, double dblValue) {
  return ::createScalarDouble(g_call.ctx, iVar, dblValue);
}

int printError(SciErr* err, int) {
  if (err == nullptr || err->iErr == 0) return 0;
  // Scilab's printError does not raise; the command must still fail visibly.
  std::string msg;
  for (int k = 0; k < err->iMsgCount && k < 5; ++k) {
    if (err->pstMsg[k] == nullptr) continue;
    if (!msg.empty()) msg += "\n";
    msg += err->pstMsg[k];
  }
  raise_error(err->iErr, std::string(command_name()) + ": " + msg + "\n");
  return 0;
}

int Scierror(int iv, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vformat(fmt, ap);
  va_end(ap);
  raise_error(iv, msg);
  return 0;
}

void sciprint(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vformat(fmt, ap);
  va_end(ap);
  ::sciprint("%s", msg.c_str());
}

void* MyHeapAlloc(std::size_t size, const char*, int) { return std::malloc(size); }

namespace {

template <int Row>
int run_command(char* fname, void* ctx) {
  g_call = Call{};
  g_call.ctx = ctx;
  com_.fin = Row;
  com_.rhs = nbInputArgument(ctx);
  // A statement-level call reports 0 outputs; the classic host counted it as 1.
  int lhs = nbOutputArgument(ctx);
  com_.lhs = lhs < 1 ? 1 : lhs;
  for (int& p : intersci_.lhsvar) p = 0;

  vantra::TerminateHook previous = vantra::set_terminate_hook(vantra::throw_on_terminate);
  try {
    vantragate_();
  } catch (const vantra::FatalExit&) {
    // The library has reported the error already (or printed it).
    raise_error(999, vformat_string(dgettext("vantra", "%s: the computation was stopped by an internal error.\n"), fname));
  } catch (const std::bad_alloc&) {
    raise_error(112, vformat_string("%s: No more memory.\n", fname));
  } catch (...) {
    raise_error(999, vformat_string(dgettext("vantra", "%s: unexpected internal error.\n"), fname));
  }
  vantra::set_terminate_hook(previous);

  for (void* p : g_call.borrowed) std::free(p);
  g_call.borrowed.clear();

  if (g_call.failed) return 0;
  for (int k = 0; k < com_.lhs && k < kMaxOutputs; ++k) {
    if (intersci_.lhsvar[k] <= 0) break;
    AssignOutputVariable(ctx, k + 1) = intersci_.lhsvar[k];
  }
  ReturnArguments(ctx);
  return 0;
}

struct Registration {
  const wchar_t* name;
  OLDGW_FUNC function;
};

const Registration kCommands[] = {
    {L"vantra_gmresba", &run_command<1>},     {L"vantra_gmresab", &run_command<2>},
    {L"vantra_rifgmresba", &run_command<3>},  {L"vantra_rifgmresab", &run_command<4>},
    {L"vantra_grevgmresba", &run_command<5>}, {L"vantra_grevgmresab", &run_command<6>},
    {L"vantra_nrsorgmresba", &run_command<7>}, {L"vantra_lsq", &run_command<8>},
};

}  // namespace
}  // namespace host

// Called by addinter once per command name; registers that command.
extern "C" __attribute__((visibility("default"))) int vantra_scilab_entry(wchar_t* name) {
  for (const host::Registration& r : host::kCommands) {
    if (name != nullptr && std::wcscmp(name, r.name) == 0) {
      addCStackFunction(r.name, r.function, L"vantra_scilab_entry");
      return 0;
    }
  }
  return 1;
}
