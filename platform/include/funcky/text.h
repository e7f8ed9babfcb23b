// The function library's text routines: case, blank trimming and justifying, padding,
// punctuation trimming, searching (with and without case), and tokens. Every routine
// works on bytes: letters are the ASCII A-Z and a-z; blanks are the space character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace funcky {

enum class CaseRule { Exact, Ignore };

std::string textUpper(std::string_view text);  // a-z to A-Z, other bytes unchanged
std::string textLower(std::string_view text);  // A-Z to a-z

std::string_view trimLeft(std::string_view text);   // leading blanks removed
std::string_view trimRight(std::string_view text);  // trailing blanks removed
std::string_view trimBoth(std::string_view text);
// Leading blanks moved to the end (justifyLeft) or trailing blanks to the front (justifyRight);
// the length is kept.
std::string justifyLeft(std::string_view text);
std::string justifyRight(std::string_view text);
// Cut to `width` bytes, or filled with blanks up to it.
std::string untrim(std::string_view text, size_t width);
// Leading and trailing bytes that are neither letters nor digits removed (bytes from 0x80
// count as letters).
std::string_view trimPunct(std::string_view text);

// `text` filled with `fill` up to `width` (or cut to it): on the right, on the left, or on
// both sides (half of the missing bytes, rounded down, on the left).
std::string padRight(std::string_view text, size_t width, char fill);
std::string padLeft(std::string_view text, size_t width, char fill);
std::string padCenter(std::string_view text, size_t width, char fill);

// Offset (from 0) of the first occurrence of `needle` in `text`, -1 when absent or empty.
int findText(std::string_view needle, std::string_view text, CaseRule rule);
// Offset of the last occurrence of the byte `c`, -1 when absent.
int findLastByte(char c, std::string_view text, CaseRule rule);
// Offset of the n-th occurrence (from 1) of the byte `c`, -1 when absent or n < 1.
int findNthByte(char c, std::string_view text, int n, CaseRule rule);
// Position (from 1) of the first byte in which a and b differ (a byte past the end of the
// shorter counts as differing), 0 when they are equal.
int firstDifference(std::string_view a, std::string_view b);

// Tokens are the runs of bytes between delimiters (a run of delimiters separates once;
// leading and trailing delimiters start or end no token). Empty delimiters mean blank,
// tab, CR and LF. The n-th token (from 1) is "" and its offset -1 when there is none.
std::string_view token(std::string_view text, std::string_view delimiters, int n);
int tokenOffset(std::string_view text, std::string_view delimiters, int n);

}  // namespace funcky
