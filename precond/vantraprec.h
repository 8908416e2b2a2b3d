// vantraprec: least-squares preconditioners applied through Bsolve.
#ifndef VANTRA_PRECOND_VANTRAPREC_H
#define VANTRA_PRECOND_VANTRAPREC_H

#include "precond/zrif_double.h"    // CompCol_ZRIFPreconditioner_double
#include "precond/llgrev_double.h"  // CompCol_LLGrevPreconditioner_double

#endif
