// skinview (SKIN_DIR | ARCHIVE.zip) LAYOUT.xml [--size WxH] [--scale F] [--hot NAME | --pushed NAME]
//          [--outline] (-o OUT.png | --dump)
// Renders a layout as its window paints it, or prints its control rectangles. A layout that cannot
// be built prints the skincheck report and exits with 1; bad arguments exit with 2.
#include <cstdio>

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
               "[--hot NAME | --pushed NAME] [--outline] (-o OUT.png | --dump)\n"
               "  --scale F  lay out and draw at F times 1x, as a window at that display scale does: a\n"
               "             factor such as 1, 1.25, 1.5, 1.75 or 2 whose F x 96 DPI is a whole number\n"
               "             (default 1); the pictures come from their @1.5x/@2x variants. Without\n"
               "             --size the size is the layout's size at the scale; --size WxH is in\n"
               "             pixels at the scale.\n");
  return 2;
}

bool ParseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
  auto number = [](const std::string& t, int* out) {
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
  long long numerator = 0, denominator = 1;
  bool point = false, digits = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (point && denominator >= 1000) return false;
    if (numerator > 100000) return false;
    numerator = numerator * 10 + (c - '0');
    if (point) denominator *= 10;
    digits = true;
  }
  if (!digits || (numerator * qv::layout::kBaseDpi) % denominator != 0) return false;
  const long long value = numerator * qv::layout::kBaseDpi / denominator;
  if (value < qv::layout::kMinDpi || value > qv::layout::kMaxDpi) return false;
  *dpi = int(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::skintools;
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::vector<std::string> positional;
  std::string out, hot, pushed;
  bool dump = false, outline = false, hasSize = false;
  int width = 0, height = 0, dpi = qv::layout::kBaseDpi;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--size") {
      if (!hasValue || !ParseSize(args[++i], &width, &height)) return Usage("--size wants WxH, e.g. 1280x720");
      hasSize = true;
    } else if (a == "--scale") {
      if (!hasValue || !ParseScale(args[++i], &dpi))
        return Usage("--scale wants a factor such as 1.5 whose F x 96 is whole, from 0.25 to 8");
    } else if (a == "--hot" || a == "--pushed") {
      if (!hasValue) return Usage("a control name is missing");
      (a == "--hot" ? hot : pushed) = args[++i];
    } else if (a == "-o") {
      if (!hasValue) return Usage("-o wants a file name");
      out = args[++i];
    } else if (a == "--dump") {
      dump = true;
    } else if (a == "--outline") {
      outline = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage(nullptr);
  if (dump == !out.empty()) return Usage("give exactly one of -o OUT.png and --dump");
  if (!hot.empty() && !pushed.empty()) return Usage("give at most one of --hot and --pushed");
  std::vector<uint8_t> probe;
  if (!IsDirectory(positional[0]) && !ReadWholeFile(positional[0], &probe))
    return Usage(("no skin folder or archive at " + positional[0]).c_str());

  LoadedSkin skin;
  std::string error;
  if (!LoadSkin(positional[0], &skin, &error)) {
    std::printf("%s: error: %s [package]\n", positional[0].c_str(), error.c_str());
    return 1;
  }
  LayoutCheck check = CheckLayout(skin.archive, positional[1]);
  if (!check.built) {
    std::fputs(ReportLayout(check).c_str(), stdout);
    return 1;
  }
  if (!hasSize) {
    if (!check.build.window.hasSize || check.build.window.size.cx <= 0 || check.build.window.size.cy <= 0)
      return Usage("the layout gives no size; give --size WxH");
    const UiSize size = qv::layout::ScaleSize(check.build.window.size, qv::layout::UiScale{dpi});
    width = size.cx;
    height = size.cy;
  }
  if (dump) {
    // Placed at the scale once; the dump places it again at the scale it has.
    if (CControlUI* root = check.build.root.get()) qv::layout::PlaceRoot(root, width, height, qv::layout::UiScale{dpi});
    std::fputs(DumpLayout(check.build.root.get(), width, height).c_str(), stdout);
    return 0;
  }
  // A picture larger than the PNG writer takes is refused before it is drawn, and said so: its
  // size and the bounds, not a write failure.
  if (qv::picture::CheckPictureBounds(uint32_t(width), uint32_t(height)) != qv::picture::PictureError::None) {
    std::fprintf(stderr,
                 "skinview: cannot make %s: a picture of %d x %d pixels is too large (at most %u pixels a side "
                 "and %llu pixels in all)\n",
                 out.c_str(), width, height, unsigned(qv::picture::kMaxPictureSide),
                 static_cast<unsigned long long>(qv::picture::kMaxPicturePixels));
    return 1;
  }
  RenderRequest request;
  request.skin = &skin;
  request.build = &check.build;
  request.width = width;
  request.height = height;
  request.dpi = dpi;
  request.hot = qv::Utf8ToUtf16(hot);
  request.pushed = qv::Utf8ToUtf16(pushed);
  request.outline = outline;
  std::vector<uint32_t> pixels;
  if (!RenderLayout(request, &pixels, &error)) return Usage(error.c_str());
  std::vector<uint8_t> png = qv::picture::EncodePng(pixels.data(), uint32_t(width), uint32_t(height),
                                                    qv::picture::PixelForm::Premultiplied);
  if (png.empty() || !WriteWholeFile(out, png)) {
    std::fprintf(stderr, "skinview: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
