// The kind of a host variable, as the commands name it when they refuse an
// argument of the wrong type ("..., an int8 matrix given").
#ifndef VANTRA_HOST_VAR_KIND_H
#define VANTRA_HOST_VAR_KIND_H

#include "common/vantra_i18n.h"

namespace host {

enum class VarKind {
  RealMatrix,
  ComplexMatrix,
  RealSparse,
  ComplexSparse,
  BooleanMatrix,
  BooleanSparse,
  Int8,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  String,
  Polynomial,
  List,
  TypedList,
  Function,
  Other
};

// The kind as a translated noun phrase with its article.
inline const char* var_kind_description(VarKind kind) {
  switch (kind) {
    case VarKind::RealMatrix: return _("a real matrix");
    case VarKind::ComplexMatrix: return _("a complex matrix");
    case VarKind::RealSparse: return _("a real sparse matrix");
    case VarKind::ComplexSparse: return _("a complex sparse matrix");
    case VarKind::BooleanMatrix: return _("a boolean matrix");
    case VarKind::BooleanSparse: return _("a boolean sparse matrix");
    case VarKind::Int8: return _("an int8 matrix");
    case VarKind::Int16: return _("an int16 matrix");
    case VarKind::Int32: return _("an int32 matrix");
    case VarKind::Int64: return _("an int64 matrix");
    case VarKind::UInt8: return _("a uint8 matrix");
    case VarKind::UInt16: return _("a uint16 matrix");
    case VarKind::UInt32: return _("a uint32 matrix");
    case VarKind::UInt64: return _("a uint64 matrix");
    case VarKind::String: return _("a string");
    case VarKind::Polynomial: return _("a polynomial");
    case VarKind::List: return _("a list");
    case VarKind::TypedList: return _("a structure or typed list");
    case VarKind::Function: return _("a function");
    case VarKind::Other: break;
  }
  return _("a value of another type");
}

}  // namespace host

#endif
