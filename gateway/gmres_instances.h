// The solver instances the gateway exports: compressed-row matrix, dense
// vectors, dense Hessenberg block, 64-bit reals, with B = A^T, with the RIF
// factorisation and with the Greville-type approximate pseudo-inverse. They are
// defined in gmres_instances.cpp, rif_instances.cpp and grev_instances.cpp.
#ifndef VANTRA_GATEWAY_GMRES_INSTANCES_H
#define VANTRA_GATEWAY_GMRES_INSTANCES_H

#include "mv/mv.h"
#include "precond/llgrev_double.h"
#include "precond/zrif_double.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "sparse/vantramat.h"

// Keeps includers from instantiating the GMRESAB and GMRESBA templates for these types themselves,
// so that calls link to one compiled copy of each solver. Each declaration here needs an explicit
// instantiation definition with the same template arguments and parameter list, exactly once in
// the program; without it a call fails at link time. The plain pair takes no preconditioner, and
// the other two pairs differ only in the type of the one they take.
extern template int GMRESAB<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);
extern template int GMRESBA<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);

// A fifth template argument selects the overload that takes the preconditioner, by const reference
// between the const vector and the dense block. The solver receives it read-only, so the caller
// has to build it before the call.
extern template int GMRESAB<CompRow_Mat_double, MV_Vector_double, CompCol_ZRIFPreconditioner_double,
                            MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                                      const MV_Vector_double&,
                                                      const CompCol_ZRIFPreconditioner_double&,
                                                      MV_ColMat_double&, int&, int&, double&,
                                                      double&);
extern template int GMRESBA<CompRow_Mat_double, MV_Vector_double, CompCol_ZRIFPreconditioner_double,
                            MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                                      const MV_Vector_double&,
                                                      const CompCol_ZRIFPreconditioner_double&,
                                                      MV_ColMat_double&, int&, int&, double&,
                                                      double&);

// Same parameter list as the pair above but for the preconditioner type, which alone decides which
// instance a call reaches.
extern template int GMRESAB<CompRow_Mat_double, MV_Vector_double,
                            CompCol_LLGrevPreconditioner_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&,
    const CompCol_LLGrevPreconditioner_double&, MV_ColMat_double&, int&, int&, double&, double&);
extern template int GMRESBA<CompRow_Mat_double, MV_Vector_double,
                            CompCol_LLGrevPreconditioner_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&,
    const CompCol_LLGrevPreconditioner_double&, MV_ColMat_double&, int&, int&, double&, double&);

#endif
