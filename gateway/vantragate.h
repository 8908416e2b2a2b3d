// Public interface of the gateway library: the dispatch entry the host calls,
// the eight command functions and the argument helpers they share.
//
// Helpers return 1 on success and 0 on failure; on failure they have already
// reported the error through the host, and the caller returns at once.
#ifndef VANTRA_GATEWAY_VANTRAGATE_H
#define VANTRA_GATEWAY_VANTRAGATE_H

extern "C" int vantragate_(void);

// Command functions (table rows 1..8).
int sci_gmresba(char* fname);
int sci_gmresab(char* fname);
int sci_rifgmresba(char* fname);
int sci_rifgmresab(char* fname);
int sci_grevgmresba(char* fname);
int sci_grevgmresab(char* fname);
int sci_nrsorgmresba(char* fname);
int sci_lsq(char* fname);  // the automatic command vantra_lsq

// Number of rows of the command table and the name of row k (1-based).
constexpr int kVantraCommandCount = 8;
const char* vantra_commandName(int row);

// Reads the sparse matrix at `pos`: converts the host's 1-based column
// positions to 0-based in place (*colIndices is the host's array) and builds
// 0-based row pointers (m + 1 ints, owned by the caller, released with free).
int vantra_getmatrix(char* fname, int pos, int* m, int* n, int* nnz, int** rowCounts,
                     int** colIndices, double** values, int** rowPtr);
// Reads the dense m x 1 right-hand side at `pos` (host storage, read only).
int vantra_getvector(char* fname, int pos, int expectedRows, int* rows, int* cols, double** values);
int vantra_getScalarIntegerFromScalarDouble(char* fname, int pos, int rhs, int defaultValue,
                                            int* value);
int vantra_getScalarDouble(char* fname, int pos, int rhs, double defaultValue, double* value);
int vantra_checkIntegerInRange(char* fname, int pos, int value, int lower, int upper);
int vantra_checkDoubleInRange(char* fname, int pos, double value, double lower, double upper);
// Optional tolerance at `pos`: default 1e-6, range [0, 1].
int vantra_getArgumentTol(char* fname, int pos, double* tol);
// Optional iteration limit at `pos`: default min(m, n), range [0, 2147483647].
int vantra_getArgumentMaxiter(char* fname, int pos, int m, int n, int* maxit);
// count doubles / ints from malloc (contents undefined); code 112 on failure.
int vantra_allocDoubleVector(char* fname, int count, double** out);
int vantra_allocIntVector(char* fname, int count, int** out);
// Reads the right-hand sides at `pos`: m x k, k >= 1 (host storage, read
// only); a shape other than m x k with k > 1 gets vantra_getvector's messages.
int vantra_getRightHandSides(char* fname, int pos, int m, int* k, double** values);
// Reads the optional initial guess at `pos` (absent or [] gives *values =
// nullptr, meaning x0 = 0): a real n x k matrix of finite values.
int vantra_getInitialGuess(char* fname, int pos, int rhs, int n, int k, const double** values);
// 1 when the count values are all finite; otherwise reports code 204 naming
// input pos (NaN or Inf in A or b).
int vantra_checkFiniteValues(char* fname, int pos, const double* values, long long count);
// 1 unless value is NaN (which passes every range check); code 204 then.
int vantra_checkNotNaN(char* fname, int pos, double value);
// Prints "<fname>: Warning :" / "Algorithm did not converge."; returns 0.
int vantra_warningNonconvergence(char* fname);

#endif
