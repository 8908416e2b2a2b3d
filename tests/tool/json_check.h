// A strict little JSON reader for the tool's output lines (objects, strings,
// numbers, true, false, null), enough to validate and pick fields.
#ifndef VANTRA_TESTS_TOOL_JSON_CHECK_H
#define VANTRA_TESTS_TOOL_JSON_CHECK_H

#include <map>
#include <memory>
#include <string>

namespace json_check {

struct Value {
  enum Type { Null, Bool, Number, String, Object } type = Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::map<std::string, std::shared_ptr<Value>> object;
  const Value& at(const std::string& key) const;  // a Null value when absent
  bool has(const std::string& key) const { return object.count(key) != 0; }
};

// Parses exactly one JSON value filling the whole text; false with a reason otherwise.
bool parse(const std::string& text, Value& out, std::string& error);

}  // namespace json_check

#endif
