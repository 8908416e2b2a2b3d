// Structure inputs for Scilab 6 through its types (struct.hxx).
#include "host/scilab/struct_input.h"

#include <cwchar>

#define __API_SCILAB_UNSAFE__
extern "C" {
#include "api_scilab.h"
}
#include "internal.hxx"
#include "singlestruct.hxx"
#include "struct.hxx"

namespace host {
namespace scilab {
namespace {

// Wide (Scilab's) to UTF-8.
std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const unsigned long c = static_cast<unsigned long>(wc);
    // The lead byte carries the high bits and each following byte six more, so U+00E9 takes the
    // two-byte branch and gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The classic address is taken as the Scilab object itself, so it must come from Scilab's own
// address calls. Null, a non-structure and a structure array of any size but 1 all give nullptr.
types::SingleStruct* single_struct(int* address) {
  if (address == nullptr) return nullptr;
  types::InternalType* it = reinterpret_cast<types::InternalType*>(address);
  if (!it->isStruct()) return nullptr;
  types::Struct* s = it->getAs<types::Struct>();
  if (s->getSize() != 1) return nullptr;
  return s->get(0);
}

}  // namespace

bool struct_field_names(int* address, std::vector<std::string>& names) {
  names.clear();
  types::SingleStruct* ss = single_struct(address);
  if (ss == nullptr) return false;
  // name -> index; listed by index, the order the fields were made in.
  const auto& fields = ss->getFields();
  // Sized first so that each name can be put straight at its index, because walking the map need
  // not follow that order.
  names.resize(fields.size());
  for (const auto& f : fields)
    if (f.second >= 0 && static_cast<std::size_t>(f.second) < names.size())
      names[static_cast<std::size_t>(f.second)] = narrow(f.first);
  return true;
}

int* struct_field(int* address, const char* name) {
  types::SingleStruct* ss = single_struct(address);
  if (ss == nullptr || name == nullptr) return nullptr;
  std::wstring w;
  // The cast to unsigned char keeps a byte above 0x7F from turning into a negative wide character.
  for (const char* p = name; *p != 0; ++p) w.push_back(static_cast<unsigned char>(*p));
  // Asked before get, so that an unknown name ends as nullptr, which getStructFieldAddress turns
  // into an error record.
  if (!ss->exists(w)) return nullptr;
  return reinterpret_cast<int*>(ss->get(w));
}

}  // namespace scilab
}  // namespace host
