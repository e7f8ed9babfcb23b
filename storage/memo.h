// Memo files: the texts of a table's M fields, appended to a file of 512-byte blocks
// (never rewritten or reused). The M field holds the start block in decimal; blanks
// mean no text. Field indexes here are zero-based, as the table engine holds them.
#pragma once

#include <cstdint>
#include <span>

namespace storage {

struct TableFile;

// Length 0 (or no text) blanks the field. Otherwise appends the text and two 0x1A at
// the next block boundary under the memo lock and stores its block number; texts past
// 32,768 bytes are cut there. File position of the text, or 0 (no text; or the write
// failed, and the field still names its old text).
uint32_t writeMemo(TableFile& table, int fieldIndex, const char* text, int32_t length);
// Reads the text the field names into `out` (up to the 0x1A, the end of the file,
// 65,536 bytes or out.size() - 1 bytes), NUL-terminated. Bytes read.
int32_t readMemo(TableFile& table, int fieldIndex, std::span<char> out);
// The length of the field's text: bytes before the first 0x1A within 128 blocks.
[[nodiscard]] int32_t memoTextLength(TableFile& table, int fieldIndex);

}  // namespace storage
