/*
 * Lays out a throwaway game folder on disk: construction empties it and puts the launcher in, the
 * methods add files, and destruction deletes it.
 */
#include "tests/e2e/game_folder.h"

#include <fstream>

namespace tollvane::e2e {

GameFolder::GameFolder(std::filesystem::path root, const std::filesystem::path& launcherExe)
    : root_(std::move(root)) {
  // Leftovers must go first, because copy_file without options throws when the launcher already
  // exists.
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  std::filesystem::copy_file(launcherExe, launcher());
}

GameFolder::~GameFolder() {
  // With an error_code, a failed deletion cannot throw out of the destructor and end the program.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void GameFolder::writeManifest(std::string_view bytes) const {
  std::filesystem::create_directories(root_ / "installer");
  writeFile(root_ / "installer" / "launch.txt", bytes);
}

std::filesystem::path GameFolder::copyInto(const std::filesystem::path& source,
                                           const std::filesystem::path& target) const {
  // Keep target relative: an absolute one would replace root_ here.
  std::filesystem::path destination = root_ / target;
  std::filesystem::create_directories(destination.parent_path());
  std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing);
  return destination;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tollvane::e2e
