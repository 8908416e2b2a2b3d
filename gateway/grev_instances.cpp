// The Greville-preconditioned AB-GMRES and BA-GMRES instances the gateway
// exports: compressed-row matrix, dense vectors, the approximate
// pseudo-inverse Z D V^T, dense Hessenberg block, 64-bit reals.
#include "gateway/gmres_instances.h"

template int GMRESAB<CompRow_Mat_double, MV_Vector_double, CompCol_LLGrevPreconditioner_double,
                     MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                               const MV_Vector_double&,
                                               const CompCol_LLGrevPreconditioner_double&,
                                               MV_ColMat_double&, int&, int&, double&, double&);
template int GMRESBA<CompRow_Mat_double, MV_Vector_double, CompCol_LLGrevPreconditioner_double,
                     MV_ColMat_double, double>(const CompRow_Mat_double&, MV_Vector_double&,
                                               const MV_Vector_double&,
                                               const CompCol_LLGrevPreconditioner_double&,
                                               MV_ColMat_double&, int&, int&, double&, double&);
