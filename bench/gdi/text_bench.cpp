// Text drawing on a 1024x768 surface: DrawText with word breaks and TextOut lines, with the
// metric font and with FreeType (when fonts exist), and a solid-fill baseline.
#include <benchmark/benchmark.h>

#include "platform/backend/freetype/freetype_provider.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"

using namespace w16;

namespace {

const char kParagraph[] =
    "Every window of the shell draws with the same colours, pens and brushes and the same frames. "
    "They are made once at start-up and released at shut-down.";

struct Screen {
  gdi::Surface surface{1024, 768, 0xFFFFFF};
  HDC dc;
  HFONT font;
  Screen() {
    gdi::WindowDcSpec spec;
    spec.surface = &surface;
    spec.visible = gdi::Region(gdi::Rect{0, 0, 1024, 768});
    dc = gdi::createWindowDC(spec);
    font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Screen() {
    SelectObject(dc, GetStockObject(SYSTEM_FONT).as<HFONT>());
    DeleteObject(font);
    gdi::destroyWindowDC(dc);
  }
};

void drawWrapped(benchmark::State& state, Screen& s) {
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {  // 200 small windows' captions
      RECT r{int16_t((i % 20) * 50), int16_t((i / 20) * 76), int16_t((i % 20) * 50 + 48),
             int16_t((i / 20) * 76 + 74)};
      DrawText(s.dc, kParagraph, -1, &r, DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS);
    }
  }
  state.SetItemsProcessed(state.iterations() * 200);
}

void BM_DrawTextMetric(benchmark::State& state) {
  Screen s;
  drawWrapped(state, s);
}
BENCHMARK(BM_DrawTextMetric);

void BM_DrawTextFreeType(benchmark::State& state) {
  auto provider = backend::createFreeTypeProvider();
  if (!provider) {
    state.SkipWithError("no fonts");
    return;
  }
  gdi::setFontProvider(provider.get());
  {
    Screen s;
    drawWrapped(state, s);
  }
  gdi::setFontProvider(nullptr);
}
BENCHMARK(BM_DrawTextFreeType);

void BM_TextOutLines(benchmark::State& state) {
  Screen s;
  for (auto _ : state)
    for (int y = 0; y < 768; y += 13) TextOut(s.dc, 0, y, kParagraph, 120);
  state.SetItemsProcessed(state.iterations() * (768 / 13 + 1));
}
BENCHMARK(BM_TextOutLines);

void BM_FillScreen(benchmark::State& state) {
  Screen s;
  HBRUSH brush = CreateSolidBrush(0xC0C0C0);
  RECT r{0, 0, 1024, 768};
  for (auto _ : state) FillRect(s.dc, &r, brush);
  DeleteObject(brush);
}
BENCHMARK(BM_FillScreen);

}  // namespace

BENCHMARK_MAIN();
