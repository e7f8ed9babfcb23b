// Picture cache benchmarks: a desktop's worth of pictures (50 icons and 10 images, named
// by bare file name and found by the data-file search in the base directory) loaded into
// empty caches (cold: every file found, read and decoded), and the same names looked up
// again in full caches (warm: what each repaint of the desktop costs).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "dosapi/dos.h"
#include "platform/backend/headless/headless.h"
#include "platform/user/wm_testing.h"
#include "shell/caches.h"
#include "shell/globals.h"
#include "shell/pictures.h"

namespace {

constexpr int kIcons = 50, kImages = 10;

struct Machine {
  base::ScopedVirtualClock clock;
  backend::headless::Headless headless{640, 480, &clock.clock()};
  std::string host;
  std::vector<std::string> icons, images;

  Machine() {
    char pattern[] = "/tmp/corvane-cachebench-XXXXXX";
    host = ::mkdtemp(pattern);
    std::filesystem::create_directories(host + "/CORVA");
    dos::mapDrive('F', host, dos::DriveType::Hard);
    user::resetForTests();
    backend::install(headless.backend());
    std::snprintf(shell::globals().baseDir, sizeof shell::globals().baseDir, "F:\\CORVA");
    auto bytesOf = [](const char* name) {
      for (const shell::StockPicture& p : shell::StockPictures())
        if (std::string(p.name) == name) return std::string(p.bytes.begin(), p.bytes.end());
      return std::string();
    };
    const char* bitmaps[] = {"letter.bmp", "pencil.bmp", "pcguide.bmp"};
    for (int i = 0; i < kIcons; ++i) {
      icons.push_back("ICON" + std::to_string(i) + ".ICO");
      std::ofstream(host + "/CORVA/" + icons.back(), std::ios::binary)
          << bytesOf(i % 2 ? "defobj.ico" : "def.ico");
    }
    for (int i = 0; i < kImages; ++i) {
      images.push_back("PIC" + std::to_string(i) + ".BMP");
      std::ofstream(host + "/CORVA/" + images.back(), std::ios::binary) << bytesOf(bitmaps[i % 3]);
    }
  }
  ~Machine() {
    dos::unmapDrive('F');
    std::filesystem::remove_all(host);
  }
  void showIcons() {
    for (const std::string& name : icons) benchmark::DoNotOptimize(shell::GetIcon(name.c_str(), 0));
  }
  // Each image name is resolved on the drive before the cache is asked (a bare name in the
  // current directory is that directory's file), so warm images cost a data-file search.
  void showImages() {
    for (const std::string& name : images) benchmark::DoNotOptimize(shell::GetImage(name.c_str()));
  }
  void showDesktop() {
    showIcons();
    showImages();
  }
};

void BM_DesktopPicturesCold(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    shell::InitIconCache(1);
    shell::InitImageCache(1);
    machine.showDesktop();
    state.PauseTiming();
    shell::InitIconCache(0);
    shell::InitImageCache(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kIcons + kImages));
}
BENCHMARK(BM_DesktopPicturesCold)->Unit(benchmark::kMicrosecond);

void BM_DesktopPicturesWarm(benchmark::State& state) {
  Machine machine;
  shell::InitIconCache(1);
  shell::InitImageCache(1);
  machine.showDesktop();
  for (auto _ : state) machine.showDesktop();
  state.SetItemsProcessed(state.iterations() * (kIcons + kImages));
  shell::InitIconCache(0);
  shell::InitImageCache(0);
}
BENCHMARK(BM_DesktopPicturesWarm)->Unit(benchmark::kMicrosecond);

// The warm desktop's two halves: the 50 icons, then the 10 images.
void BM_WarmIconsOnly(benchmark::State& state) {
  Machine machine;
  shell::InitIconCache(1);
  machine.showIcons();
  for (auto _ : state) machine.showIcons();
  state.SetItemsProcessed(state.iterations() * kIcons);
  shell::InitIconCache(0);
}
BENCHMARK(BM_WarmIconsOnly)->Unit(benchmark::kMicrosecond);

void BM_WarmImagesOnly(benchmark::State& state) {
  Machine machine;
  shell::InitImageCache(1);
  machine.showImages();
  for (auto _ : state) machine.showImages();
  state.SetItemsProcessed(state.iterations() * kImages);
  shell::InitImageCache(0);
}
BENCHMARK(BM_WarmImagesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
