// A manifest is held once in memory: readTextFile reads into the buffer it hands out, rather than
// reading into one and copying into another, which would need twice the file's size and could end
// the launcher as out-of-memory where the first reservation succeeded.
//
// This program replaces the global operator new to count what goes through it, so it is a test
// program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/files.h"
#include "tests/support/temp_folder_win.h"

namespace {

std::size_t bytesThroughNew = 0;

}  // namespace

void* operator new(std::size_t size) {
  bytesThroughNew += size;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  std::abort();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tollvane {
namespace {

TEST(ReadTextFile, ReadsIntoTheBufferItHandsOutWithoutACopy) {
  testing::TempFolder folder;
  const std::string content(16 * 1024 * 1024, 'x');
  ASSERT_TRUE(folder.write("launch.txt", content));
  const std::string path = folder.file("launch.txt");

  bytesThroughNew = 0;
  Result<FileText> text = readTextFile(path);
  const std::size_t counted = bytesThroughNew;

  ASSERT_TRUE(text.has_value()) << errorText(text.error());
  EXPECT_EQ(text->view().size(), content.size());
  EXPECT_EQ(text->capacity(), content.size()) << "reserved once, at the file's size";
  // Paths and their UTF-16 forms go through new; the text itself must not.
  EXPECT_LT(counted, 64u * 1024) << "a copy of the text went through operator new";
}

}  // namespace
}  // namespace tollvane
