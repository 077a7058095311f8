// skinview (SKIN_DIR | ARCHIVE.zip) LAYOUT.xml [--size WxH] [--scale F] [--hot NAME | --pushed NAME]
//          [--outline] [--watch] (-o OUT.png | --dump)
// Renders a layout as its window paints it, or prints its control rectangles. A layout that cannot
// be built prints the skincheck report and exits with 1; bad arguments exit with 2. With --watch
// it stays: every time a file of the skin changes (saved, added, removed) it checks the whole skin
// again, prints skincheck's report and draws (or dumps) the layout again, until it is stopped.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/scale.h"
#include "toolkit/layout/values.h"
#include "toolkit/picture/picture.h"
#include "skintools/args.h"
#include "skintools/check.h"
#include "skintools/render.h"
#include "skintools/report.h"
#include "skintools/skin_source.h"

namespace {

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "skinview: %s\n", why);
  std::fprintf(stderr,
               "usage: skinview (SKIN_DIR | ARCHIVE.zip) LAYOUT.xml [--size WxH] [--scale F] "
               "[--hot NAME | --pushed NAME] [--outline] [--watch] (-o OUT.png | --dump)\n"
               "  --scale F  lay out and draw at F times 1x, as a window at that display scale does: a\n"
               "             factor such as 1, 1.25, 1.5, 1.75 or 2 whose F x 96 DPI is a whole number\n"
               "             (default 1); the pictures come from their @1.5x/@2x variants. Without\n"
               "             --size the size is the layout's size at the scale; --size WxH is in\n"
               "             pixels at the scale.\n"
               "  --watch    stay, and on every change of a file of the skin check it again, print\n"
               "             skincheck's report and draw (or dump) the layout again; Ctrl+C ends it.\n");
  return 2;
}

// Splits at the first 'x', so "1280x720" gives 1280 and 720, while a second 'x' lands in the
// height and fails there as a non-digit. On failure *w may already be overwritten, so the outputs
// count only when the result is true.
bool ParseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
  auto number = [](const std::string& t, int* out) {
    // Five digits keep v at 99999 or less, so the multiplication below cannot overflow an int.
    if (t.empty() || t.size() > 5) return false;
    int v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    *out = v;
    return v > 0;
  };
  return number(s.substr(0, x), w) && number(s.substr(x + 1), h);
}

// A scale factor ("1.5") as dots per inch (144): digits, at most one point and three decimals,
// F × 96 a whole number within the toolkit's range of scales.
bool ParseScale(const std::string& s, int* dpi) {
  // The factor is kept as an exact fraction, so no floating-point rounding can decide whether the
  // DPI is whole. "1.25" becomes 125/100, and 125 x 96 / 100 = 120; "1.3" becomes 13/10, and 1248
  // does not divide by 10, so it is refused.
  long long numerator = 0, denominator = 1;
  bool point = false, digits = false;
  for (char c : s) {
    // A second point fails this test and is then refused as a non-digit.
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (point && denominator >= 1000) return false;
    // Tested before the digit is added, which bounds the numerator for input of any length and
    // keeps the product with the base DPI far inside long long.
    if (numerator > 100000) return false;
    numerator = numerator * 10 + (c - '0');
    if (point) denominator *= 10;
    digits = true;
  }
  // Without the digits flag a lone "." would pass as zero over one; "1." and ".5" are both
  // accepted.
  if (!digits || (numerator * qv::layout::kBaseDpi) % denominator != 0) return false;
  const long long value = numerator * qv::layout::kBaseDpi / denominator;
  if (value < qv::layout::kMinDpi || value > qv::layout::kMaxDpi) return false;
  *dpi = int(value);
  return true;
}

struct Options {
  std::string skin, layout, out, hot, pushed;
  bool dump = false, outline = false, hasSize = false, watch = false;
  int width = 0, height = 0, dpi = qv::layout::kBaseDpi;
};

// Loads, checks and shows the layout once: 0 when it was drawn or dumped, 1 when it cannot be
// built or written, 2 for a request it cannot meet. With `report` the whole skin's check is
// printed first.
int ShowOnce(const Options& o, bool report) {
  using namespace qv::skintools;
  LoadedSkin skin;
  std::string error;
  if (!LoadSkin(o.skin, &skin, &error)) {
    std::printf("%s: error: %s [package]\n", o.skin.c_str(), error.c_str());
    return 1;
  }
  if (report) std::fputs(CheckSkin(skin, o.skin).text.c_str(), stdout);
  LayoutCheck check = CheckLayout(skin.archive, o.layout);
  if (!check.built) {
    if (!report) std::fputs(ReportLayout(check).c_str(), stdout);
    return 1;
  }
  int width = o.width, height = o.height;
  if (!o.hasSize) {
    if (!check.build.window.hasSize || check.build.window.size.cx <= 0 || check.build.window.size.cy <= 0)
      return Usage("the layout gives no size; give --size WxH");
    const UiSize size = qv::layout::ScaleSize(check.build.window.size, qv::layout::UiScale{o.dpi});
    width = size.cx;
    height = size.cy;
  }
  if (o.dump) {
    // Placed at the scale once; the dump places it again at the scale it has.
    if (CControlUI* root = check.build.root.get())
      qv::layout::PlaceRoot(root, width, height, qv::layout::UiScale{o.dpi});
    std::fputs(DumpLayout(check.build.root.get(), width, height).c_str(), stdout);
    return 0;
  }
  // A picture larger than the PNG writer takes is refused before it is drawn, and said so: its
  // size and the bounds, not a write failure.
  if (qv::picture::CheckPictureBounds(uint32_t(width), uint32_t(height)) != qv::picture::PictureError::None) {
    std::fprintf(stderr,
                 "skinview: cannot make %s: a picture of %d x %d pixels is too large (at most %u pixels a side "
                 "and %llu pixels in all)\n",
                 o.out.c_str(), width, height, unsigned(qv::picture::kMaxPictureSide),
                 static_cast<unsigned long long>(qv::picture::kMaxPicturePixels));
    return 1;
  }
  RenderRequest request;
  request.skin = &skin;
  request.build = &check.build;
  request.width = width;
  request.height = height;
  request.dpi = o.dpi;
  request.hot = qv::Utf8ToUtf16(o.hot);
  request.pushed = qv::Utf8ToUtf16(o.pushed);
  request.outline = o.outline;
  std::vector<uint32_t> pixels;
  if (!RenderLayout(request, &pixels, &error)) return Usage(error.c_str());
  std::vector<uint8_t> png =
      qv::picture::EncodePng(pixels.data(), uint32_t(width), uint32_t(height), qv::picture::PixelForm::Premultiplied);
  if (png.empty() || !WriteWholeFile(o.out, png)) {
    std::fprintf(stderr, "skinview: cannot write %s\n", o.out.c_str());
    return 1;
  }
  if (report) std::printf("skinview: drew %s into %s\n", o.layout.c_str(), o.out.c_str());
  return 0;
}

// What a save changes: each file of the skin folder (or the archive file) with its size and time.
std::map<std::string, std::pair<uintmax_t, long long>> Snapshot(const std::string& path) {
  namespace fs = std::filesystem;
  std::map<std::string, std::pair<uintmax_t, long long>> files;
  std::error_code ec;
  auto add = [&](const fs::path& p) {
    std::error_code e;
    const uintmax_t size = fs::file_size(p, e);
    const long long time = e ? 0 : (long long)fs::last_write_time(p, e).time_since_epoch().count();
    files[p.u8string()] = {e ? 0 : size, time};
  };
  const fs::path root = fs::u8path(path);
  if (!fs::is_directory(root, ec)) {
    add(root);
    return files;
  }
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) add(it->path());
  return files;
}

// Shows the layout, then again after every change of the skin, polling twice a second.
int Watch(const Options& o) {
  auto seen = Snapshot(o.skin);
  std::printf("skinview: watching %s; Ctrl+C ends it\n", o.skin.c_str());
  ShowOnce(o, true);
  std::fflush(stdout);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto now = Snapshot(o.skin);
    if (now == seen) continue;
    // A save can take more than one write: wait until the files hold still for a moment.
    do {
      seen = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      now = Snapshot(o.skin);
    } while (now != seen);
    std::printf("skinview: %s changed; checking and drawing again\n", o.skin.c_str());
    ShowOnce(o, true);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::skintools;
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::vector<std::string> positional;
  Options o;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--size") {
      if (!hasValue || !ParseSize(args[++i], &o.width, &o.height)) return Usage("--size wants WxH, e.g. 1280x720");
      o.hasSize = true;
    } else if (a == "--scale") {
      if (!hasValue || !ParseScale(args[++i], &o.dpi))
        return Usage("--scale wants a factor such as 1.5 whose F x 96 is whole, from 0.25 to 8");
    } else if (a == "--hot" || a == "--pushed") {
      if (!hasValue) return Usage("a control name is missing");
      (a == "--hot" ? o.hot : o.pushed) = args[++i];
    } else if (a == "-o") {
      if (!hasValue) return Usage("-o wants a file name");
      o.out = args[++i];
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--outline") {
      o.outline = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage(nullptr);
  if (o.dump == !o.out.empty()) return Usage("give exactly one of -o OUT.png and --dump");
  if (!o.hot.empty() && !o.pushed.empty()) return Usage("give at most one of --hot and --pushed");
  std::vector<uint8_t> probe;
  if (!IsDirectory(positional[0]) && !ReadWholeFile(positional[0], &probe))
    return Usage(("no skin folder or archive at " + positional[0]).c_str());
  o.skin = positional[0];
  o.layout = positional[1];
  return o.watch ? Watch(o) : ShowOnce(o, false);
}
