// Side by side: the seven commands at their default arguments and the peers
// on the generated large tier and the corpus matrices. For each solver and
// each target t in {1e-6, 1e-10}: the wall time of a solve run with its
// tolerance set to t, its iterations, and ||A^T r|| / ||A^T b|| recomputed
// from the returned x, which decides whether the target was reached. Every
// run is a child process (its peak memory above the prepared problem is its
// own) stopped after --cap seconds ("capped"); iteration limits keep the
// GMRES bases within memory ("limit" when they end a run short of t).
// The child starts with the parent's free heap given back (malloc_trim), so
// its first solve finds memory as a process of its own would.
//
// With --warm 1 each child first runs the same solve once untimed (then
// prepares it afresh), so the timed run finds the process warm: its threads
// started, its memory mapped, as in a session that solves more than once.
//
// usage: lsq_compare [--cap SECONDS] [--json FILE] [--md FILE] [--warm 0|1]
//                    [--tier large|corpus|all] [--only PROBLEM] [--solver NAME]
//                    [--peers NAME]
// --only keeps the problems whose names contain the text; --solver a
// comma-separated list of solver names, each naming the solver of exactly
// that name, or else every solver whose name contains it (the peers are
// always run: the ratios need them, unless --peers names the ones to run in
// the same way, or is "none").
// The markdown table goes to standard output and --md, one JSON object per
// run to --json.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/lsq/problems.h"
#include "bench/lsq/solvers.h"

namespace {

using namespace lsq_bench;

struct Run {
  std::string status;  // reached, limit, capped, error, not_reached
  double seconds = NAN;
  long long iterations = -1;
  double nrel = NAN;
  double relres = NAN;
  double peak_mib = NAN;
  std::string error;
};

long current_rss_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One solve in a child process.
Run run_child(const Solver& s, const Problem& p, double target, unsigned cap_seconds, bool warm) {
  Run out;
  int fd[2];
  if (pipe(fd) != 0) {
    out.status = "error";
    out.error = "pipe";
    return out;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    // The parent's free heap goes back to the system first: the child shares
    // the parent's pages until it writes them, and a solve whose buffers
    // landed in that freed memory would pay for copying each page, which no
    // process of its own pays (it gets zeroed pages, as it does now).
    malloc_trim(0);
    if (warm) {
      alarm(cap_seconds);
      s.prepare(p)(target, s.iteration_cap(p));
      alarm(0);
    }
    const Solver::Solve solve = s.prepare(p);
    const long rss0 = current_rss_kib();
    alarm(cap_seconds);
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome o = solve(target, s.iteration_cap(p));
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    alarm(0);
    char line[1024];
    if (o.failed || o.x.size() != static_cast<std::size_t>(p.n)) {
      std::snprintf(line, sizeof line, "E %ld %.200s", rss0, o.error.c_str());
    } else {
      const Measures m = true_measures(p, o.x);
      std::snprintf(line, sizeof line, "R %ld %.9g %lld %.6e %.6e", rss0, sec, o.iterations, m.nrel,
                    m.relres);
    }
    const ssize_t len = static_cast<ssize_t>(std::strlen(line));
    _exit(write(fd[1], line, static_cast<std::size_t>(len)) == len ? 0 : 1);
  }
  close(fd[1]);
  std::string got;
  char buf[1024];
  ssize_t k = 0;
  while ((k = read(fd[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(k));
  close(fd[0]);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  long rss0 = 0;
  if (got.size() > 2 && got[0] == 'R') {
    char tag = 0;
    std::sscanf(got.c_str(), "%c %ld %lf %lld %lf %lf", &tag, &rss0, &out.seconds, &out.iterations,
                &out.nrel, &out.relres);
    out.status = out.nrel <= target ? "reached"
                 : (out.iterations >= s.iteration_cap(p) && !s.peer) ? "limit"
                                                                     : "not_reached";
  } else if (got.size() > 2 && got[0] == 'E') {
    char tag = 0;
    int used = 0;
    std::sscanf(got.c_str(), "%c %ld %n", &tag, &rss0, &used);
    out.status = "error";
    out.error = got.substr(static_cast<std::size_t>(used));
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    out.status = "capped";
    out.seconds = cap_seconds;
  } else {
    out.status = "error";
    out.error = WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                    : "no result";
  }
  if (rss0 > 0) out.peak_mib = static_cast<double>(ru.ru_maxrss - rss0) / 1024.0;
  return out;
}

std::string escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r;
}

std::string fmt(const char* f, double v) {
  if (std::isnan(v)) return "–";
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// "0.123" when reached, otherwise the reason and what was achieved.
std::string cell(const Run& r) {
  if (r.status == "reached") return fmt("%.3g", r.seconds);
  if (r.status == "capped") return "capped " + fmt("%.0f s", r.seconds);
  if (r.status == "error") return "error";
  if (r.status == "skipped") return "–";
  return (r.status == "limit" ? "limit " : "stopped ") + fmt("%.3g s", r.seconds) + " (" +
         fmt("%.1e", r.nrel) + ")";
}

struct Row {
  std::string solver;
  bool peer;
  int threads;
  Run at[2];
};

// True when the comma-separated list names `name` exactly, or holds a part
// that names no solver exactly and is contained in `name`.
bool selected(const std::string& list, const std::string& name, const std::vector<Solver>& all) {
  std::size_t from = 0;
  while (from <= list.size()) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string part = list.substr(from, comma - from);
    from = comma + 1;
    if (part.empty()) continue;
    if (part == name) return true;
    bool exact = false;
    for (const Solver& s : all) exact = exact || s.name == part;
    if (!exact && name.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned cap = 10;
  bool warm = false;
  std::string json_path = "lsq_compare.json", md_path = "lsq_compare.md", tier = "all", only,
              solver_filter, peer_filter;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--cap") cap = static_cast<unsigned>(std::atoi(v.c_str()));
    else if (a == "--json") json_path = v;
    else if (a == "--md") md_path = v;
    else if (a == "--tier") tier = v;
    else if (a == "--only") only = v;
    else if (a == "--solver") solver_filter = v;
    else if (a == "--peers") peer_filter = v;
    else if (a == "--warm") warm = v == "1";
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::ofstream json(json_path), md(md_path);
  auto emit_md = [&](const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fflush(stdout);
    md << s;
  };

  // The problems, made one at a time (the large ones take hundreds of MB).
  std::vector<std::pair<std::string, std::function<bool(Problem*)>>> problems;
  if (tier == "all" || tier == "large") {
    problems.push_back({"grad3d_60", [](Problem* p) {
                          *p = gradient_operator("grad3d_60", 60, 60, 60);
                          return true;
                        }});
    problems.push_back({"grad2d_500", [](Problem* p) {
                          *p = gradient_operator("grad2d_500", 500, 500, 1);
                          return true;
                        }});
    problems.push_back({"random_1e6x1e5", [](Problem* p) {
                          *p = random_tall("random_1e6x1e5", 1000000, 100000, 3);
                          return true;
                        }});
    problems.push_back({"illcond_2e5x5e4", [](Problem* p) {
                          *p = ill_conditioned_deficient("illcond_2e5x5e4", 200000, 50000, 4, 6.0);
                          return true;
                        }});
  }
  if (tier == "all" || tier == "corpus") {
    for (const char* f : {"large/bayer10.mtx", "large/Franz6_id1959_aug.mtx",
                          "large/Groebner_id2003_aug.mtx", "large/arrow.mtx", "mm/illc1850.mtx",
                          "mm/well1850.mtx", "mm/abb313.mtx", "mm/ash958.mtx", "mm/lp_e226.mtx",
                          "hb/gemat1.rra", "hb/beacxc.rra", "hb/mahindas.rua"}) {
      const std::string path = std::string(VANTRA_DATA_DIR) + "/" + f;
      problems.push_back({f, [path](Problem* p) { return corpus_matrix(path, p); }});
    }
  }

  const std::vector<Solver> solvers = all_solvers();
  const double targets[2] = {1e-6, 1e-10};
  emit_md("| problem | m × n, nnz | solver | threads | s to 1e-6 | iters | ratio | s to 1e-10 | iters "
          "| ratio | peak MiB |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (auto& entry : problems) {
    if (!only.empty() && entry.first.find(only) == std::string::npos) continue;
    Problem p;
    if (!entry.second(&p)) {
      std::fprintf(stderr, "skipped, absent or unreadable: %s\n", entry.first.c_str());
      continue;
    }
    std::vector<Row> rows;
    for (const Solver& s : solvers) {
      const std::string& filter = s.peer ? peer_filter : solver_filter;
      if (!filter.empty() && !selected(filter, s.name, solvers)) continue;
      Row r{s.name, s.peer, s.peer ? 1 : library_threads(), {}};
      if (s.name == "spqr") r.threads = 0;  // its libraries' own
      r.at[0] = run_child(s, p, targets[0], cap, warm);
      if (s.name == "spqr") {
        // a direct solve: one run serves both targets
        r.at[1] = r.at[0];
        r.at[1].status = r.at[0].nrel <= targets[1] ? "reached"
                         : r.at[0].status == "reached" ? "not_reached"
                                                       : r.at[0].status;
      } else if (r.at[0].status == "reached" && r.at[0].seconds < cap / 2.0) {
        r.at[1] = run_child(s, p, targets[1], cap, warm);
      } else {
        r.at[1].status = "skipped";
      }
      rows.push_back(r);
      for (int t = 0; t < 2; ++t) {
        const Run& u = r.at[t];
        char line[1024];
        std::snprintf(line, sizeof line,
                      "{\"problem\":\"%s\",\"m\":%d,\"n\":%d,\"nnz\":%lld,\"solver\":\"%s\","
                      "\"threads\":%d,\"target\":%.0e,\"status\":\"%s\",\"seconds\":%s,"
                      "\"iterations\":%lld,\"nrel\":%s,\"relres\":%s,\"peak_mib\":%s,"
                      "\"error\":\"%s\"}",
                      p.name.c_str(), p.m, p.n, static_cast<long long>(p.nnz()), s.name.c_str(),
                      r.threads, targets[t], u.status.c_str(),
                      std::isnan(u.seconds) ? "null" : fmt("%.6f", u.seconds).c_str(),
                      u.iterations, std::isnan(u.nrel) ? "null" : fmt("%.6e", u.nrel).c_str(),
                      std::isnan(u.relres) ? "null" : fmt("%.6e", u.relres).c_str(),
                      std::isnan(u.peak_mib) ? "null" : fmt("%.1f", u.peak_mib).c_str(),
                      escape(u.error).c_str());
        json << line << "\n";
        json.flush();
      }
    }
    // ratios against the fastest peer that reached the target
    double best[2] = {NAN, NAN};
    for (const Row& r : rows)
      for (int t = 0; t < 2; ++t)
        if (r.peer && r.at[t].status == "reached" && !(r.at[t].seconds >= best[t]))
          best[t] = r.at[t].seconds;
    for (const Row& r : rows) {
      std::string line = "| " + p.name + " | " + std::to_string(p.m) + " × " + std::to_string(p.n) +
                         ", " + std::to_string(p.nnz()) + " | " + r.solver + " | " +
                         (r.threads > 0 ? std::to_string(r.threads) : std::string("lib")) + " | ";
      for (int t = 0; t < 2; ++t) {
        const Run& u = r.at[t];
        line += cell(u) + " | " + (u.iterations >= 0 ? std::to_string(u.iterations) : "–") + " | " +
                (u.status == "reached" && !std::isnan(best[t]) && best[t] > 0.0
                     ? fmt("%.2f", u.seconds / best[t])
                     : std::string("–")) +
                " | ";
      }
      line += fmt("%.0f", r.at[0].peak_mib) + " |\n";
      emit_md(line);
    }
  }
  return 0;
}
