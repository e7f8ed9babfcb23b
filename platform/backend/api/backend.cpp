// The installed back end.
#include "platform/backend/api/backend.h"

namespace backend {
namespace {

Backend g_backend;
bool g_installed = false;

}  // namespace

void install(const Backend& b) {
  g_backend = b;
  g_installed = true;
}

void uninstall() {
  g_backend = Backend{};
  g_installed = false;
}

const Backend& current() {
  return g_backend;
}
bool installed() {
  return g_installed;
}

}  // namespace backend
