// corv-rcc, the build-time resource compiler:
//   corv-rcc SOURCE.rc -o OUT.cpp --module NAME [--function NAME] [--depfile FILE]
//   corv-rcc --dump SOURCE.rc                 (the compiled bundle as text)
//   corv-rcc --emit-file IMAGE.pxa OUT.ico|OUT.cur|OUT.bmp
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/res/rcc/rcc.h"

namespace {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

int usage() {
  std::fprintf(stderr,
               "usage: corv-rcc SOURCE.rc -o OUT.cpp --module NAME [--function NAME] [--depfile FILE]\n"
               "       corv-rcc --dump SOURCE.rc\n"
               "       corv-rcc --emit-file IMAGE.pxa OUT.ico|OUT.cur|OUT.bmp\n");
  return 2;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): out of memory ends the build tool, as it should.
int main(int argc, char** argv) {
  std::string source, output, module, function, depfile;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "-o")
      output = value();
    else if (a == "--module")
      module = value();
    else if (a == "--function")
      function = value();
    else if (a == "--depfile")
      depfile = value();
    else if (a == "--dump")
      dump = true;
    else if (a == "--emit-file") {
      if (i + 2 >= argc) return usage();
      std::string in = argv[i + 1], out = argv[i + 2];
      auto text = readFile(in);
      if (!text) {
        std::fprintf(stderr, "%s: cannot read the file\n", in.c_str());
        return 1;
      }
      auto image = rcc::parsePxa(*text, in);
      if (!image) {
        std::fprintf(stderr, "%s\n", image.error().message.c_str());
        return 1;
      }
      std::string ext = out.size() > 4 ? res::upperName(out.substr(out.size() - 4)) : "";
      if (ext != ".BMP" && ext != ".ICO" && ext != ".CUR") {
        std::fprintf(stderr, "%s: the output is a .ico, .cur or .bmp file\n", out.c_str());
        return 1;
      }
      if ((ext == ".BMP") != (image->kind == res::ResType::Bitmap)) {
        std::fprintf(stderr, "%s: a %s becomes a %s file\n", in.c_str(), res::resTypeName(image->kind),
                     image->kind == res::ResType::Bitmap ? ".bmp" : ".ico or .cur");
        return 1;
      }
      std::vector<std::byte> bytes = ext == ".BMP" ? rcc::writeBmpFile(*image) : rcc::writeIconFile(*image);
      return writeFile(out, bytes.data(), bytes.size()) ? 0 : 1;
    } else if (!a.empty() && a[0] != '-' && source.empty())
      source = a;
    else
      return usage();
  }
  if (source.empty() || (!dump && (output.empty() || module.empty()))) return usage();
  auto text = readFile(source);
  if (!text) {
    std::fprintf(stderr, "%s: cannot read the file\n", source.c_str());
    return 1;
  }
  auto result = rcc::compile(*text, source, readFile);
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().message.c_str());
    return 1;
  }
  std::vector<std::string> deps = result->dependencies;
  std::vector<std::byte> bundle = res::writeBundle(std::move(result->items));
  if (dump) {
    auto view = res::BundleView::open(bundle);
    std::fputs(view ? view->dump().c_str() : view.error().message.c_str(), stdout);
    return view ? 0 : 1;
  }
  if (function.empty()) function = "res_bundle_" + module;
  std::string cpp = rcc::generateCpp(bundle, module, function);
  if (!writeFile(output, cpp.data(), cpp.size())) {
    std::fprintf(stderr, "%s: cannot write the file\n", output.c_str());
    return 1;
  }
  if (!depfile.empty()) {
    std::string d = output + ":";
    for (const std::string& dep : deps) d += " " + dep;
    d += "\n";
    if (!writeFile(depfile, d.data(), d.size())) return 1;
  }
  return 0;
}
