// A structure result built with Scilab 6's own object calls and placed at an
// output position of the running command.
#ifndef VANTRA_HOST_SCILAB_STRUCT_RESULT_H
#define VANTRA_HOST_SCILAB_STRUCT_RESULT_H

#include "host/host_api.h"

namespace host {
namespace scilab {

// Creates the 1 x elements structure array at position iVar of the call whose
// Scilab context is ctx (fields[e * count + f]: field f of element e).
// Returns false when Scilab could not create it.
bool place_struct(void* ctx, int iVar, int elements, const StructField* fields, int count);

}  // namespace scilab
}  // namespace host

#endif
