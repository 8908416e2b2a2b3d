// JSON lines and the table. Numbers that are not finite have no JSON form and
// are written as null.
#include "tools/vantra-solve/report.h"

#include <cmath>
#include <cstdio>

namespace vantra_solve {
namespace {

// Turns a finished RunResult into one JSON object or one table row. The overloads taking
// SparseRows only read off its size and pass it on as a Shape; the formatting happens in the Shape
// overloads. Doubles go through number for JSON, where NaN and both infinities become null, and
// through cell for the table, where NaN becomes a dash but an infinity stays visible. Text fields
// of the JSON go through json_string, so quotes or line breaks in a solver's message cannot end
// the string early.
std::string number(double v, const char* fmt = "%.17g") {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string cell(double v, const char* fmt) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// The order of the tests matters: a failed run is also marked available, so its error code must
// win before the status word is looked at. The converged flag decides only when the command
// reported no status word.
std::string status(const RunResult& r) {
  if (!r.available) return "unavailable";
  if (r.failed) return "error " + std::to_string(r.error_code);
  if (!r.status.empty()) return r.status;
  return r.converged ? "converged" : "not converged";
}

}  // namespace

std::string json_string(const std::string& s) {
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up compare as large values and pass through unchanged; as
  // negative chars they would fall into the control character branch.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string json_line(const RunResult& r, const SparseRows& a, bool with_history) {
  return json_line(r, Shape{a.m, a.n, a.nnz()}, with_history);
}

std::string json_line(const RunResult& r, const Shape& a, bool with_history) {
  std::string s = "{";
  s += "\"method\": " + json_string(r.method->name);
  s += ", \"available\": " + std::string(r.available ? "true" : "false");
  s += ", \"m\": " + std::to_string(a.m);
  s += ", \"n\": " + std::to_string(a.n);
  s += ", \"nnz\": " + std::to_string(a.nnz);
  // The count is kept as a double so that NaN can mean "none reported": 12.0 prints as 12, NaN as
  // null.
  s += ", \"iterations\": " + number(r.iterations, "%.0f");
  s += ", \"residual\": " + number(r.residual);
  s += ", \"relres\": " + number(r.relres);
  s += ", \"nrel\": " + number(r.nrel);
  s += ", \"seconds\": " + number(r.seconds, "%.6f");
  s += ", \"converged\": " + std::string(r.converged ? "true" : "false");
  s += ", \"warning\": " + (r.console.empty() ? std::string("null") : json_string(r.console));
  s += ", \"status\": " + (r.status.empty() ? std::string("null") : json_string(r.status));
  s += ", \"message\": " + (r.message.empty() ? std::string("null") : json_string(r.message));
  if (!r.chosen.empty()) s += ", \"chosen\": " + json_string(r.chosen);
  if (with_history) {
    s += ", \"history\": [";
    // A NaN entry becomes null rather than being dropped, so positions in the array still match
    // those in r.history.
    for (std::size_t k = 0; k < r.history.size(); ++k)
      s += (k > 0 ? ", " : "") + number(r.history[k]);
    s += "]";
  }
  if (r.failed)
    s += ", \"error\": {\"code\": " + std::to_string(r.error_code) +
         ", \"message\": " + json_string(r.error_message) + "}";
  else
    s += ", \"error\": null";
  return s + "}";
}

std::string table_header() {
  char buf[256];
  // The widths must stay equal to those in table_row, or the columns shift.
  std::snprintf(buf, sizeof buf, "%-13s %8s %8s %10s %7s %12s %12s %12s %10s  %s", "method", "m",
                "n", "nnz", "iter", "residual", "relres", "nrel", "seconds", "status");
  return buf;
}

std::string table_row(const RunResult& r, const SparseRows& a) {
  return table_row(r, Shape{a.m, a.n, a.nnz()});
}

std::string table_row(const RunResult& r, const Shape& a) {
  char buf[512];
  // Numbers are made into strings first, so a dash fills the same width as a value. The
  // temporaries behind c_str() live until the whole snprintf statement ends. A row longer than the
  // buffer is cut off, and status comes last, so it is cut first.
  std::snprintf(buf, sizeof buf, "%-13s %8lld %8lld %10lld %7s %12s %12s %12s %10s  %s", r.method->name,
                a.m, a.n, a.nnz, cell(r.iterations, "%.0f").c_str(),
                cell(r.residual, "%.4e").c_str(), cell(r.relres, "%.4e").c_str(),
                cell(r.nrel, "%.4e").c_str(), cell(r.seconds, "%.3f").c_str(), status(r).c_str());
  return buf;
}

}  // namespace vantra_solve
