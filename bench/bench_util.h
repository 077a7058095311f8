// Timing helpers of the benchmark programs: alternating runs of a measured operation and its
// baseline, medians, and the result rows the bench runner collects. No Windows headers: the
// native and the Windows benchmarks share it.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qv::bench {

inline double NowMs() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Pair {
  double ours = 0;      // median milliseconds of the measured operation
  double baseline = 0;  // median milliseconds of the baseline
  double ratio() const { return baseline > 0 ? ours / baseline : 0; }
};

// Runs `rounds` rounds; each times `ours` and `baseline` once, the order swapped every round so
// that neither always runs on a warm (or cold) cache. Each function returns its own time in ms.
inline Pair Alternate(int rounds, const std::function<double()>& ours, const std::function<double()>& baseline) {
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      a.push_back(ours());
      b.push_back(baseline());
    } else {
      b.push_back(baseline());
      a.push_back(ours());
    }
  }
  return Pair{Median(a), Median(b)};
}

// Times `iterations` calls of fn, in ms.
inline double TimeMs(int iterations, const std::function<void()>& fn) {
  const double start = NowMs();
  for (int i = 0; i < iterations; ++i) fn();
  return NowMs() - start;
}

// One result row for the runner:
//   BENCH|figure|what|ours|baseline|unit|ratio|goal|met|note
// ratio and goal compare ours/baseline (or a value against a limit when baseline is empty).
// The met column is "yes", "no" or "INVALID" (the measurement itself failed a check or ran out of
// time; the note gives the reason, and the runner counts the row as failed).
inline void Row(const std::string& figure, const std::string& what, double ours, double baseline,
                const std::string& unit, double ratio, const std::string& goal, bool met,
                const std::string& note = "") {
  std::printf("BENCH|%s|%s|%.3f|%.3f|%s|%.3f|%s|%s|%s\n", figure.c_str(), what.c_str(), ours, baseline, unit.c_str(),
              ratio, goal.c_str(), met ? "yes" : "no", note.c_str());
  std::fflush(stdout);
}

// A row whose check failed: `invalid` non-empty makes it INVALID with that reason, else it is an
// ordinary row.
inline void CheckedRow(const std::string& figure, const std::string& what, double ours, double baseline,
                       const std::string& unit, double ratio, const std::string& goal, bool met,
                       const std::string& invalid, const std::string& note = "") {
  if (invalid.empty()) return Row(figure, what, ours, baseline, unit, ratio, goal, met, note);
  std::printf("BENCH|%s|%s|%.3f|%.3f|%s|%.3f|%s|INVALID|%s\n", figure.c_str(), what.c_str(), ours, baseline,
              unit.c_str(), ratio, goal.c_str(), invalid.c_str());
  std::fflush(stdout);
}

}  // namespace qv::bench
