// Result hand-over shared by the six GMRES commands: x (n x 1), then the
// non-convergence warning when the solver did not converge, then the
// iteration count and the returned tolerance value, and the output positions.
#ifndef VANTRA_GATEWAY_GMRES_RESULTS_H
#define VANTRA_GATEWAY_GMRES_RESULTS_H

// Returns 1 when the results were created, 0 after a reported failure.
int vantra_handGmresResults(char* fname, const double* x, int n, int solverReturn, int iterations,
                            double tol);

#endif
