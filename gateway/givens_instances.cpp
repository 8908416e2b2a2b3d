// The rotation and update routines the gateway exports, for 64-bit reals,
// MV_ColMat_double and MV_Vector_double.
#include "mv/mv.h"
#include "solvers/givens.h"

template void GeneratePlaneRotation<double>(const double&, const double&, double&, double&);
template void ApplyPlaneRotation<double>(double&, double&, const double&, const double&);
template void Update<MV_ColMat_double, MV_Vector_double>(MV_Vector_double&, int,
                                                         const MV_ColMat_double&,
                                                         const MV_Vector_double&,
                                                         const MV_Vector_double[]);
