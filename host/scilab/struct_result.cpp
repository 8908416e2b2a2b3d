// Structure results for Scilab 6: the structure, its fields and their values
// are Scilab objects made with the object calls of api_scilab.h; the classic
// interface places a result by its position, which for position iVar is
// output slot iVar - (input count) - 1 of the call.
#include "host/scilab/struct_result.h"

#include <string>

// Scilab's headers define their own gettext shorthand.
#undef _
#define __API_SCILAB_UNSAFE__
extern "C" {
#include "api_scilab.h"
}
#include "gatewaystruct.hxx"

namespace host {
namespace scilab {
namespace {

// UTF-8 (the catalogues' encoding) to the wide strings Scilab keeps; a
// malformed byte becomes U+FFFD.
std::wstring widen(const char* s) {
  std::wstring out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p != 0) {
    unsigned int c = *p++;
    int more = 0;
    if (c >= 0xF0 && c < 0xF8) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    } else if (c >= 0x80) {
      out.push_back(L'\uFFFD');
      continue;
    }
    for (; more > 0; --more) {
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

}  // namespace

bool place_struct(void* ctx, int iVar, int elements, const StructField* fields, int count) {
  auto* gw = static_cast<types::GatewayStruct*>(ctx);
  const int slot = iVar - gw->m_iIn - 1;
  if (slot < 0 || elements < 1) return false;
  scilabVar st = elements == 1 ? scilab_createStruct(ctx)
                               : scilab_createStructMatrix2d(ctx, 1, elements);
  if (st == nullptr) return false;
  for (int k = 0; k < count; ++k) scilab_addField(ctx, st, widen(fields[k].name).c_str());
  for (int e = 0; e < elements; ++e) {
    for (int k = 0; k < count; ++k) {
      const StructField& f = fields[static_cast<std::size_t>(e) * count + k];
      scilabVar value = nullptr;
      if (f.text != nullptr) {
        value = scilab_createString(ctx, widen(f.text).c_str());
      } else {
        value = scilab_createDoubleMatrix2d(ctx, f.rows, f.cols, 0);
        if (value != nullptr && f.rows > 0 && f.cols > 0) scilab_setDoubleArray(ctx, value, f.values);
      }
      if (value == nullptr) return false;
      scilab_setStructMatrix2dData(ctx, st, widen(f.name).c_str(), 0, e, value);
    }
  }
  gw->m_pOut[slot] = reinterpret_cast<types::InternalType*>(st);
  return true;
}

}  // namespace scilab
}  // namespace host
