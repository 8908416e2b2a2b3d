// The host interface as the gateway and the libraries use it: interpreter
// state, argument access by position, count checks, the dispatcher, the error
// and console channels and the tracked allocator.
//
// Everything lives in namespace host so that our names never bind to a host
// process's own symbols of the same name; the in-process implementation in
// host/sim (tests, command-line tool) and the Scilab adapter each define them.
#ifndef VANTRA_HOST_HOST_API_H
#define VANTRA_HOST_HOST_API_H

#include <cstddef>

#include "host/var_kind.h"

namespace host {

// Error record of an argument-interface call; iErr == 0 means success.
struct SciErr {
  int iErr;
  int iMsgCount;
  char* pstMsg[5];
};

// Interpreter block: current command number, input count, output count.
struct ComBlock {
  int fin;
  int rhs;
  int lhs;
};

// Interface block: lhsvar[k] is the variable position that becomes result k+1.
constexpr int kMaxOutputs = 16;
struct IntersciBlock {
  int lhsvar[kMaxOutputs];
};

// Argument-interface context: the name of the command being run.
struct StrCtx {
  char* pstName;
};

extern ComBlock com_;
extern IntersciBlock intersci_;
extern void* pvApiCtx;

// A command function receives the command name and returns 0.
using CommandFunction = int (*)(char* fname);

// Runs a command and hands the results named in intersci_.lhsvar to the
// interpreter. Returns 0.
int sci_gateway(char* fname, CommandFunction f);

// Count checks: 1 when the count lies in [*iMin, *iMax], else reports
// code 77 (inputs) or 78 (outputs) and returns 0.
int checkrhs_(const char* fname, int* iMin, int* iMax, unsigned long fname_len);
int checklhs_(const char* fname, int* iMin, int* iMax, unsigned long fname_len);

// Argument interface (positions are 1-based).
SciErr getVarAddressFromPosition(void* pvCtx, int iVar, int** piAddress);
int isSparseType(void* pvCtx, int* piAddress);
int isDoubleType(void* pvCtx, int* piAddress);
int isVarComplex(void* pvCtx, int* piAddress);
// 1 for an array of more than two dimensions.
int isHypermatType(void* pvCtx, int* piAddress);
// The variable's kind, for messages that say what was given.
VarKind getVarKind(void* pvCtx, int* piAddress);
// Real sparse matrix, row-wise: row counts (m), 1-based column positions and
// values (nnz). The arrays are the variable's own storage.
SciErr getSparseMatrix(void* pvCtx, int* piAddress, int* piRows, int* piCols, int* piNbItem,
                       int** piNbItemRow, int** piColPos, double** pdblReal);
// Structure input. The number of fields of the 1 x 1 structure at piAddress,
// or -1 when the variable is no 1 x 1 structure.
int getStructFieldCount(void* pvCtx, int* piAddress);
// The name of field k (0-based) of that structure, in UTF-8; valid until the
// command returns. nullptr when there is no such field.
const char* getStructFieldName(void* pvCtx, int* piAddress, int k);
// The address of the value of field `name`, for the readers of this
// interface (getVarDimension, isDoubleType, getMatrixOfDouble, ...).
SciErr getStructFieldAddress(void* pvCtx, int* piAddress, const char* name, int** piField);
SciErr getVarDimension(void* pvCtx, int* piAddress, int* piRows, int* piCols);
SciErr getMatrixOfDouble(void* pvCtx, int* piAddress, int* piRows, int* piCols, double** pdblReal);
int getScalarDouble(void* pvCtx, int* piAddress, double* pdblReal);
SciErr createMatrixOfDouble(void* pvCtx, int iVar, int iRows, int iCols, const double* pdblReal);
int createScalarDouble(void* pvCtx, int iVar, double dblValue);
int printError(SciErr* err, int iLastMsg);

// One field of a structure result: a string when `text` is not null,
// otherwise a real rows x cols matrix (column-major `values`).
struct StructField {
  const char* name;
  const char* text;
  int rows;
  int cols;
  const double* values;
};
// Creates at position iVar a 1 x elements structure array whose elements all
// have the same `count` fields: fields[e * count + f] is field f of element e.
SciErr createStruct(void* pvCtx, int iVar, int elements, const StructField* fields, int count);

// Error channel: records code and formatted message, marks the call failed.
int Scierror(int iv, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Console channel.
void sciprint(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Tracked allocator.
void* MyHeapAlloc(std::size_t size, const char* file, int line);

}  // namespace host

#endif
