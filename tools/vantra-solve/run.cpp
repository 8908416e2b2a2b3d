// One command call: inputs in the command's argument order, the call timed on
// the wall clock, results read back as a host user reads them.
#include "tools/vantra-solve/run.h"

#include <chrono>
#include <cmath>

namespace vantra_solve {
namespace {

// Runs one solver command on the simulated host and gathers its outcome in a RunResult.
// command_inputs turns the options into the argument list, run_method resets the host, sets those
// inputs, times the call and unpacks up to four outputs, and residuals then measures the returned
// x against the tool's own copy of A and b. The host state is shared between runs, so the reset
// has to come before the inputs are set. Convergence is judged by looking for this text in the
// console output.
const char kNonconvergence[] = "Algorithm did not converge.";

// Dividing a nonzero number by zero would give inf; NaN is returned instead, which the table shows
// as a dash.
double ratio(double num, double den) {
  if (den == 0.0) return num == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
  return num / den;
}

}  // namespace

std::vector<host::sim::Variable> command_inputs(const Method& m, const SolveInput& in,
                                                const Options& o, const std::vector<double>* x0) {
  std::vector<host::sim::Variable> inputs = {in.a_var, in.b_var};
  if (m.option_struct) {
    // The given options as fields of one structure ([] stays [], the default).
    std::vector<std::pair<std::string, host::sim::Variable>> fields;
    for (Arg a : m.args) {
      const ArgValue& v = o.args[static_cast<int>(a)];
      if (v.given)
        fields.emplace_back(field_name(a), v.empty ? host::sim::empty_matrix()
                                                   : host::sim::scalar(v.value));
    }
    // With no option given the structure is left out altogether, and the command sees just A and
    // b.
    if (!fields.empty()) inputs.push_back(host::sim::struct_value(fields));
    return inputs;
  }
  // Trailing absent arguments are dropped, inner ones are kept as []. With three arguments and
  // only the second given, last is 2 and the inputs are A, b, [], value.
  std::size_t last = 0;  // number of optional arguments to pass
  for (std::size_t k = 0; k < m.args.size(); ++k)
    if (o.args[static_cast<int>(m.args[k])].given) last = k + 1;
  const bool fill = o.maxfill > 0.0 && (m.row >= 3 && m.row <= 6);
  // x0 and the fill bound sit behind all optional arguments, so every earlier position must be
  // filled, even when none was given.
  if (x0 != nullptr || fill) last = m.args.size();
  for (std::size_t k = 0; k < last; ++k) {
    const ArgValue& v = o.args[static_cast<int>(m.args[k])];
    inputs.push_back(v.given && !v.empty ? host::sim::scalar(v.value) : host::sim::empty_matrix());
  }
  // Without x0 its position still needs a [], or the fill bound would be taken for the initial
  // guess.
  if (x0 != nullptr)
    inputs.push_back(host::sim::dense(static_cast<int>(x0->size()), 1, *x0));
  else if (fill)
    inputs.push_back(host::sim::empty_matrix());
  if (fill) inputs.push_back(host::sim::scalar(o.maxfill));
  return inputs;
}

// Needs b with a.m values and x with a.n values; neither size is checked here, run_method does
// that before calling.
void residuals(const SparseRows& a, const std::vector<double>& b, const std::vector<double>& x,
               double& relres, double& nrel) {
  std::vector<double> r = multiply(a, x);
  for (int i = 0; i < a.m; ++i) r[i] = b[i] - r[i];
  relres = ratio(norm2(r), norm2(b));
  nrel = ratio(norm2(trans_multiply(a, r)), norm2(trans_multiply(a, b)));
}

RunResult run_method(const Method& m, const SolveInput& in, const Options& o,
                     const std::vector<double>* x0) {
  RunResult res;
  // Only the address is kept, so the Method must outlive the result.
  res.method = &m;
  host::sim::reset();
  host::sim::set_echo_errors(true);
  host::sim::set_inputs(command_inputs(m, in, o, x0));
  const auto start = std::chrono::steady_clock::now();
  host::sim::CallResult call = host::sim::call(m.row, 4);
  const auto stop = std::chrono::steady_clock::now();
  res.seconds = std::chrono::duration<double>(stop - start).count();
  res.console = call.console;
  if (call.failed) {
    res.available = true;
    res.failed = true;
    res.error_code = call.error_code;
    res.error_message = call.error_message;
    return res;
  }
  // An empty table row returns at once without results.
  if (call.outputs.empty()) {
    // The elapsed time of a call that did no work is discarded, and available stays false.
    res.seconds = std::numeric_limits<double>::quiet_NaN();
    return res;
  }
  res.available = true;
  res.converged = res.console.find(kNonconvergence) == std::string::npos;
  if (call.outputs.size() >= 1) res.x = call.outputs[0].values;
  if (call.outputs.size() >= 2 && !call.outputs[1].values.empty())
    res.iterations = call.outputs[1].values[0];
  if (call.outputs.size() >= 3) {
    const std::vector<double>& r3 = call.outputs[2].values;
    if (m.residual_history) {
      // The history keeps maxit rows; entries after convergence are NaN.
      for (std::size_t k = r3.size(); k-- > 0;) {
        if (!std::isnan(r3[k])) {
          res.residual = r3[k];
          break;
        }
      }
    } else if (!r3.empty()) {
      res.residual = r3[0];
    }
  }
  if (call.outputs.size() >= 4) {
    const host::sim::Variable& info = call.outputs[3];
    if (const host::sim::Variable* f = info.field("status")) res.status = f->text;
    if (const host::sim::Variable* f = info.field("chosen")) res.chosen = f->text;
    if (const host::sim::Variable* f = info.field("message")) res.message = f->text;
    if (const host::sim::Variable* f = info.field("history")) res.history = f->values;
  }
  // in.b is empty when the given right-hand side had the wrong shape. Skipping the call then
  // avoids reading past the end and leaves relres and nrel as NaN.
  if (static_cast<long long>(in.b.size()) == in.a.m &&
      static_cast<long long>(res.x.size()) == in.a.n)
    residuals(in.a, in.b, res.x, res.relres, res.nrel);
  return res;
}

}  // namespace vantra_solve
