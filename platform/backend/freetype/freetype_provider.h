// The real font provider: FreeType rendering (monochrome, for the period look) of Debian's
// fonts found through fontconfig: Liberation faces (metric-compatible with the old Arial,
// Times New Roman and Courier New) first, DejaVu when they are absent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/api/font_provider.h"

namespace backend {

// Fonts are looked up only in these folders (no user or machine fontconfig files are read).
// Null when FreeType cannot start or no usable face exists for the sans family.
std::unique_ptr<FontProvider> createFreeTypeProvider(const std::vector<std::string>& fontDirs = {
                                                         "/usr/share/fonts"});

// The font file the provider would use for a family and style, or "" (for tests and diagnostics).
std::string freeTypeFontFile(FontProvider& provider, FontFamily family, bool bold, bool italic);

}  // namespace backend
