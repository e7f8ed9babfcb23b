// Field texts of the script database layer: how script values are laid out in the stored
// text of N, D, L and S fields, and how D texts read back as day numbers. Pure functions,
// so the layouts can be checked without a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script::db {

// The text of `value` in an N field of `width` places with `decimals` decimals: rounded to
// `width` significant digits, right-aligned, the decimals cut (not rounded again). A value
// whose integer part cannot be shown in the width fills it with '*'.
[[nodiscard]] std::string FormatNumberField(double value, int width, int decimals);

// The text of a double in an S field: the fewest significant digits that give the value
// back (at most 17), no trailing zeros ("3.0", "0.25", "1.23e-3" below 0.1).
[[nodiscard]] std::string FormatDoubleText(double value);

// "MM/DD/YY" of a day number; 8 blanks for a day number that gives no date.
[[nodiscard]] std::string FormatDateField(int32_t julian);
// The day number of a stored "MM/DD/YY" text (years below 80 are 2000 + year, other years
// below 1900 are 1900 + year); 0 for an empty or blank text or one that gives no date.
[[nodiscard]] int32_t ParseDateField(std::string_view text);

// A number read as the engine reads numeric texts: leading blanks skipped, then as much
// of a decimal number as there is (0 when none).
[[nodiscard]] double ParseNumberText(std::string_view text);

}  // namespace script::db
