// The font mapper and the font provider in use. The mapper turns a LOGFONT into a request
// (face aliases, pitch and family bits, height sign rules); the provider renders it. The
// metric provider is the default: pinned metrics and box glyphs, the same on every machine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/backend/api/font_provider.h"
#include "win16/gdi.h"

namespace gdi {

backend::FontRequest mapLogFont(const w16::LOGFONT& font);

// Face aliases from the host file's [fonts] section: a face name (case ignored) that stands
// for a family; they take precedence over the built-in aliases. clearFaceAliases drops them.
void setFaceAlias(const std::string& face, backend::FontFamily family);
void clearFaceAliases();
// The host file's aliases (face = sans | serif | mono, case ignored), replacing earlier ones.
// Returns "" or a message naming the first entry whose family is unknown (nothing is set then).
std::string setFaceAliases(const std::vector<std::pair<std::string, std::string>>& aliases);

// Sets the provider every font opens with from now on (null = the metric provider); fonts
// already made reopen their faces on next use. The provider must outlive its use.
void setFontProvider(backend::FontProvider* provider);
backend::FontProvider& fontProvider();
unsigned fontProviderGeneration();  // changes with every setFontProvider
backend::FontProvider& metricFontProvider();

// Metric-font rules, shared with the mapper: cell height from the em height and back.
int metricInternalLeading(int emHeight);
int metricEmForCellHeight(int cellHeight);

}  // namespace gdi
