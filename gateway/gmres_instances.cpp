// The plain AB-GMRES and BA-GMRES instances the gateway exports (B = A^T):
// compressed-row matrix, dense vectors, dense Hessenberg block, 64-bit reals.
#include "gateway/gmres_instances.h"

template int GMRESAB<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);
template int GMRESBA<CompRow_Mat_double, MV_Vector_double, MV_ColMat_double, double>(
    const CompRow_Mat_double&, MV_Vector_double&, const MV_Vector_double&, MV_ColMat_double&,
    int&, int&, double&, double&);
