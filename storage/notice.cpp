// The storage engine's notice hook.
#include "storage/notice.h"

#include <utility>

namespace storage {
namespace {

StorageNoticeHook& noticeHook() {
  static StorageNoticeHook hook;
  return hook;
}

}  // namespace

void setStorageNoticeHook(StorageNoticeHook hook) {
  noticeHook() = std::move(hook);
}

void storageNotice(const std::string& path, const std::string& text) {
  if (noticeHook()) noticeHook()(path, text);
}

}  // namespace storage
