// A method run through the library's C++ interface instead of the host: used
// when a solve needs a time limit or progress lines, which only the interface
// offers. It shares its solve with the commands, so x is the same.
#include "tools/vantra-solve/api_run.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vantra/vantra.h"

namespace vantra_solve {

// Turns the tool's options into vantra::Options, makes one vantra::solve call and copies its
// result into res; a vantra::Error becomes a failed result rather than leaving the function.
RunResult run_method_api(const Method& m, const SolveInput& in, const Options& o,
                         const std::vector<double>* x0) {
  RunResult res;
  res.method = &m;
  res.available = true;
  const std::string name = std::string("vantra_") + m.name;
  // The row pointers are converted to 32-bit here, and the view is built from raw pointers, so ptr
  // has to live until the solve returns.
  std::vector<std::int32_t> ptr(in.a.ptr.begin(), in.a.ptr.end());
  const vantra::MatrixView A =
      vantra::MatrixView::rows(in.a.m, in.a.n, ptr.data(), in.a.col.data(), in.a.val.data());
  vantra::Options opt;
  // An argument that is absent or empty leaves *value alone, so the default already stored there
  // stands.
  auto given = [&o](Arg a, double* value) {
    const ArgValue& v = o.args[static_cast<int>(a)];
    if (v.given && !v.empty) *value = v.value;
  };
  // The integer options go through doubles because given() writes a double; without an argument,
  // restart and maxit stay -1 and nin stays 1.
  double restart = -1, maxit = -1, nin = 1;
  given(Arg::Restart, &restart);
  given(Arg::Maxit, &maxit);
  given(Arg::Tol, &opt.tol);
  given(Arg::Droptol, &opt.droptol);
  given(Arg::Deptol, &opt.deptol);
  given(Arg::Omega, &opt.omega);
  given(Arg::Nin, &nin);
  opt.restart = static_cast<std::int64_t>(restart);
  opt.maxit = static_cast<std::int64_t>(maxit);
  opt.nin = static_cast<std::int64_t>(nin);
  if (x0 != nullptr) opt.x0 = x0->data();
  opt.maxfill = static_cast<std::int64_t>(o.maxfill);
  opt.time_limit = o.time_limit;
  if (o.progress) {
    // one line per cycle, at most every 50 iterations
    const std::int64_t every =
        m.residual_history ? 50 : (restart > 0 && restart < 50 ? static_cast<std::int64_t>(restart) : 50);
    // With every = 50 this prints iterations 1, 50, 100; a restart of 20 on a method without
    // residual_history gives 1, 20, 40.
    opt.progress = [&name, every](const vantra::Progress& p) {
      if (p.iteration == 1 || p.iteration % every == 0)
        std::fprintf(stderr, "%s: iteration %lld  measure %.4e  %.3f s\n", name.c_str(),
                     static_cast<long long>(p.iteration), p.measure, p.seconds);
      return true;
    };
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    const vantra::Result r = vantra::solve(A, in.b.data(), vantra::method_from_name(m.name), opt);
    res.x = r.x;
    res.iterations = r.command_iterations;
    // Searches backwards for the last entry that is not NaN: {0.5, 0.1, NaN} gives 0.1. An empty
    // history leaves res.residual untouched.
    for (std::size_t k = r.command_residual.size(); k-- > 0;)
      if (!std::isnan(r.command_residual[k])) {
        res.residual = r.command_residual[k];
        break;
      }
    res.status = r.report.status_word;
    res.message = r.report.message;
    res.history = r.report.history;
    res.converged = r.report.converged();
    res.relres = r.report.relres;
    res.nrel = r.report.nrel;
    if (!res.converged) res.console = name + ": Warning :\nAlgorithm did not converge.\n";
  } catch (const vantra::Error& e) {
    res.failed = true;
    res.error_code = e.code();
    res.error_message = name + e.tail();
    std::fputs(res.error_message.c_str(), stderr);
  }
  // Taken after the try block, so a failed run reports its time too.
  res.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return res;
}

}  // namespace vantra_solve
