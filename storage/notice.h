// Notices of the storage engine: what it found and mended in a file at open (a blob free
// chain rebuilt, an order left mid-change by a writer that died). The shell installs a
// hook that writes them to the audit log; without one they are dropped.
#pragma once

#include <functional>
#include <string>

namespace storage {

using StorageNoticeHook = std::function<void(const std::string& path, const std::string& text)>;
void setStorageNoticeHook(StorageNoticeHook hook);  // null: notices are dropped
// Passes one notice about the file at `path` to the hook.
void storageNotice(const std::string& path, const std::string& text);

}  // namespace storage
