// A temporary installed game: tollvane.exe copied in, installer/launch.txt with exact bytes, and
// the probe game wherever the manifest expects it.
#pragma once

#include <filesystem>
#include <string_view>

namespace tollvane::e2e {

class GameFolder {
 public:
  // Empties and creates `root`, then copies the launcher into it.
  GameFolder(std::filesystem::path root, const std::filesystem::path& launcherExe);
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  ~GameFolder();  // removes the whole folder

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path launcher() const { return root_ / "tollvane.exe"; }

  void writeManifest(std::string_view bytes) const;
  // Copies a file to a path relative to the folder (or an absolute one), making its folders.
  std::filesystem::path copyInto(const std::filesystem::path& source, const std::filesystem::path& target) const;

 private:
  std::filesystem::path root_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tollvane::e2e
