// Figure 4: reading and building the five layouts with the toolkit's builder against pugixml
// loading the same buffers.
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_util.h"
#include "bench/skin_files.h"
#include "toolkit/layout/builder.h"

// Reads the skin's XML layouts into memory once, checks that each one builds, then times full
// building and parsing alone, each against the same pugixml baseline. Both comparisons end up as
// result rows on stdout. A missed goal shows only in its row: the exit code is 1 just for a wrong
// file count or a layout that fails to build.
int main() {
  const auto files = qv::bench::ReadSkinFiles(std::string(QV_SOURCE_DIR) + "/skin", {".xml"});
  // ReadSkinFiles drops entries that are missing or empty, so a lost layout shows up here as a
  // lower count.
  if (files.size() != 5) {
    std::fprintf(stderr, "expected 5 layouts, found %zu\n", files.size());
    return 1;
  }
  size_t bytes = 0;
  for (const auto& f : files) {
    bytes += f.bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    if (!qv::layout::BuildLayout(text).ok()) {
      std::fprintf(stderr, "%s does not build\n", f.name.c_str());
      return 1;
    }
  }
  constexpr int kIterations = 200;  // each timed run builds every layout this many times
  auto ours = [&] {
    return qv::bench::TimeMs(kIterations, [&] {
      for (const auto& f : files) {
        auto r =
            qv::layout::BuildLayout(std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()));
        // The lambda hands back only a time, so a failure midway has to end the program.
        if (!r.ok()) std::abort();
      }
    });
  };
  auto base = [&] {
    return qv::bench::TimeMs(kIterations, [&] {
      for (const auto& f : files) {
        pugi::xml_document doc;
        if (!doc.load_buffer(f.bytes.data(), f.bytes.size())) std::abort();
      }
    });
  };
  // Untimed warm-up: both results are discarded, so first-run costs stay out of the medians.
  ours();
  base();
  // With 21 rounds the median is one real reading, the sorted element at index 10.
  const qv::bench::Pair p = qv::bench::Alternate(21, ours, base);
  char what[160];
  std::snprintf(what, sizeof what, "layouts: read+build the 5 layouts (%zu bytes) x%d vs pugixml load_buffer", bytes,
                kIterations);
  qv::bench::Row("4", what, p.ours, p.baseline, "ms", p.ratio(), "<= 4", p.ratio() <= 4.0);

  // Where the time goes: the markup reader alone against the same baseline.
  auto parseOnly = [&] {
    return qv::bench::TimeMs(kIterations, [&] {
      for (const auto& f : files) {
        auto r = qv::markup::ParseXml(std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()));
        if (!r.ok()) std::abort();
      }
    });
  };
  // The baseline is timed afresh, interleaved with the parser runs.
  const qv::bench::Pair q = qv::bench::Alternate(21, parseOnly, base);
  qv::bench::Row("4", "layouts: markup reader alone vs pugixml load_buffer", q.ours, q.baseline, "ms", q.ratio(),
                 "<= 1.5", q.ratio() <= 1.5);
  return 0;
}
