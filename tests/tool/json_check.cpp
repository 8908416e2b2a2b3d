// Recursive-descent JSON reader (RFC 8259 grammar without arrays).
#include "json_check.h"

#include <cctype>
#include <cstdlib>

namespace json_check {
namespace {

// Turns one JSON text into a tree of Value nodes. The methods share a single cursor, pos_, which
// moves forward through the text: value() looks at the next character and hands over to object(),
// string(), literal() or number(), and object() calls value() again for its members. A false
// result passes straight up to document(), which reports the offset where the cursor stopped.
class Parser {
 public:
  explicit Parser(const std::string& t) : t_(t) {}
  bool document(Value& v, std::string& error) {
    if (!value(v)) {
      error = "invalid JSON at offset " + std::to_string(pos_);
      return false;
    }
    space();
    if (pos_ != t_.size()) {
      error = "trailing text at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  void space() {
    while (pos_ < t_.size() &&
           (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\n' || t_[pos_] == '\r'))
      ++pos_;
  }
  // Leaves pos_ alone on a mismatch, so value() can try the next word. What follows the word is
  // not examined: "truex" matches here and document() then reports trailing text at offset 4.
  bool literal(const char* word) {
    const std::string w(word);
    if (t_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }
  // Appends the decoded characters to out and leaves pos_ just past the closing quote. Raw bytes
  // below 0x20 and text that ends before that quote are rejected.
  bool string(std::string& out) {
    if (pos_ >= t_.size() || t_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= t_.size()) return false;
      const char e = t_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (pos_ + 4 > t_.size()) return false;
          const std::string hex = t_.substr(pos_, 4);
          for (char h : hex)
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
          const long code = std::strtol(hex.c_str(), nullptr, 16);
          // Code 0041 becomes 'A'; anything from 0080 up becomes a single '?', so a surrogate pair
          // yields two.
          if (code < 0x80)
            out += static_cast<char>(code);
          else
            out += '?';
          pos_ += 4;
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // The grammar is checked by hand because strtod alone would also take forms such as "+1", ".5"
  // or "inf". A leading 0 ends the integer part, so "01" stops after the 0 and document() reports
  // trailing text at offset 1.
  bool number(double& out) {
    const std::size_t start = pos_;
    if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
    if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_]))) return false;
    if (t_[pos_] == '0')
      ++pos_;
    else
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    if (pos_ < t_.size() && t_[pos_] == '.') {
      ++pos_;
      if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_]))) return false;
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
      if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_]))) return false;
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    out = std::strtod(t_.substr(start, pos_ - start).c_str(), nullptr);
    return true;
  }
  // Expects a fresh v: the "false" branch relies on boolean still having its default.
  bool value(Value& v) {
    space();
    if (pos_ >= t_.size()) return false;
    const char c = t_[pos_];
    if (c == '{') return object(v);
    if (c == '"') {
      v.type = Value::String;
      return string(v.string);
    }
    if (literal("true")) {
      v.type = Value::Bool;
      v.boolean = true;
      return true;
    }
    if (literal("false")) {
      v.type = Value::Bool;
      return true;
    }
    if (literal("null")) {
      v.type = Value::Null;
      return true;
    }
    v.type = Value::Number;
    return number(v.number);
  }
  // Called with pos_ on the opening brace. After a comma the loop demands another key, so {"a":1,}
  // fails at the closing brace.
  bool object(Value& v) {
    v.type = Value::Object;
    ++pos_;
    space();
    if (pos_ < t_.size() && t_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      space();
      std::string key;
      if (!string(key)) return false;
      if (v.object.count(key) != 0) return false;  // duplicate key
      space();
      if (pos_ >= t_.size() || t_[pos_] != ':') return false;
      ++pos_;
      auto child = std::make_shared<Value>();
      if (!value(*child)) return false;
      v.object[key] = child;
      space();
      if (pos_ < t_.size() && t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < t_.size() && t_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  // Held by reference, so the text must outlive the parser; parse() uses it within one expression.
  const std::string& t_;
  std::size_t pos_ = 0;
};

}  // namespace

const Value& Value::at(const std::string& key) const {
  // Shared by all misses, so lookups can be chained through absent keys and still end at a Null
  // value.
  static const Value kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it->second;
}

bool parse(const std::string& text, Value& out, std::string& error) {
  // Clears results of an earlier parse; after a failure out may hold a partly built tree.
  out = Value();
  return Parser(text).document(out, error);
}

}  // namespace json_check
