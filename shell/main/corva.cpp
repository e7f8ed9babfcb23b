// corva: the shell program. Until the shell frame exists it opens (creating on first
// use) the machine folder, reports what it holds and exits.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string machineFolder(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--home") == 0) return argv[i + 1];
  if (const char* env = std::getenv("CORVANE_HOME"); env && *env) return env;
  return CORVANE_DEFAULT_HOME;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home = machineFolder(argc, argv);
  std::error_code error;
  bool created = !fs::exists(home, error);
  fs::create_directories(home, error);
  if (error) {
    std::cerr << "corva: cannot create the machine folder " << home << ": " << error.message() << "\n";
    return 1;
  }
  std::cout << "Corvane machine folder: " << home << (created ? " (created)" : "") << "\n";
  for (const auto& entry : fs::directory_iterator(home))
    std::cout << "  " << entry.path().filename().string() << (entry.is_directory() ? "/" : "") << "\n";
  return 0;
}
