// Fields of a structure input, read with Scilab 6's own types: the classic
// interface's variable address is the object itself, and so is the address
// of a field's value, which the classic readers then accept.
#ifndef VANTRA_HOST_SCILAB_STRUCT_INPUT_H
#define VANTRA_HOST_SCILAB_STRUCT_INPUT_H

#include <string>
#include <vector>

namespace host {
namespace scilab {

// The field names of the 1 x 1 structure at `address`, in their order, in
// UTF-8; false when the variable is no 1 x 1 structure.
bool struct_field_names(int* address, std::vector<std::string>& names);

// The address of the value of field `name`, or nullptr.
int* struct_field(int* address, const char* name);

}  // namespace scilab
}  // namespace host

#endif
