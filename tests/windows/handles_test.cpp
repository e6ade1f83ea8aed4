// Every service closes the handles it opens for itself, on success and on failure.
//
// Wine's GetProcessHandleCount always reports 0, so a leak is found another way: a handle freed
// by its owner is the next one given out, so a probe opened before and after a service gets the
// same handle value only if the service left no handle behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "platform/wide.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::TempFolder;

void* nextHandleValue() {
  UniqueHandle probe(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  return probe.get();  // closed on return: only the value is kept
}

DWORD handleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

// Runs the service twice first, so that anything it sets up once per process (the runtime's own
// handles) is in place before the count.
void expectNoHandleLeft(const char* name, const std::function<void()>& service) {
  service();
  service();
  void* before = nextHandleValue();
  DWORD countBefore = handleCount();
  for (int i = 0; i < 3; ++i) service();
  EXPECT_EQ(nextHandleValue(), before) << name;
  EXPECT_EQ(handleCount(), countBefore) << name;
}

TEST(Services, CloseEveryHandleTheyOpen) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("manifest.txt", "exe=game.exe\n"));
  ASSERT_TRUE(folder.write("utf16.txt", std::string("\xFF\xFE" "e\0", 4)));
  ASSERT_TRUE(folder.write("busy.txt", "busy"));
  HANDLE busy = CreateFileW(testing::toWideChars(folder.file("busy.txt")).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  FileHandle busyOwner(busy);

  struct Case {
    const char* name;
    std::function<bool()> service;  // whether it succeeded, to be sure both paths are taken
    bool succeeds;
  };
  const Case cases[] = {
      {"readTextFile", [&] { return readTextFile(folder.file("manifest.txt")).has_value(); }, true},
      {"readTextFile, not UTF-8", [&] { return readTextFile(folder.file("utf16.txt")).has_value(); }, false},
      {"readTextFile, folder", [&] { return readTextFile(folder.text()).has_value(); }, false},
      {"readTextFile, in use", [&] { return readTextFile(folder.file("busy.txt")).has_value(); }, false},
      {"fileMetadata, file", [&] { return fileMetadata(folder.file("manifest.txt")).has_value(); }, true},
      {"fileMetadata, folder", [&] { return fileMetadata(folder.text()).has_value(); }, true},
      {"fileMetadata, in use", [&] { return fileMetadata(folder.file("busy.txt")).has_value(); }, true},
      {"fileMetadata, missing", [&] { return fileMetadata(folder.file("none")).has_value(); }, false},
      {"currentExePath", [] { return currentExePath().has_value(); }, true},
      {"openFile, truncating, released",
       [&] { return openFile(folder.file("out.txt"), createForWritingOpen()).has_value(); }, true},
      {"openFile, refused", [&] { return openFile(folder.file("busy.txt"), createForWritingOpen()).has_value(); },
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.service(), c.succeeds) << c.name;
    expectNoHandleLeft(c.name, [&] { (void)c.service(); });
  }
}

bool isOpen(void* handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(UniqueHandle, ClosesExactlyOnceAndMovesOwnership) {
  HANDLE raw = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    UniqueHandle first(raw);
    UniqueHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    UniqueHandle third;
    third = std::move(second);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));

  HANDLE kept = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    UniqueHandle owner(kept);
    EXPECT_EQ(owner.release(), kept);
  }
  EXPECT_TRUE(isOpen(kept));
  UniqueHandle{kept}.reset();
  EXPECT_FALSE(isOpen(kept));
}

TEST(UniqueFindHandle, TakesAFailedSearchForNothingAndEndsAnOpenOne) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("a.txt", "a"));
  WIN32_FIND_DATAW data;
  UniqueFindHandle none(FindFirstFileW(testing::toWideChars(folder.file("none*")).c_str(), &data));
  EXPECT_FALSE(none);

  UniqueFindHandle search(FindFirstFileW(testing::toWideChars(folder.file("*")).c_str(), &data));
  ASSERT_TRUE(search);
  HANDLE raw = search.get();
  search.reset();
  EXPECT_FALSE(search);
  EXPECT_FALSE(FindNextFileW(raw, &data)) << "the search was ended";
}

TEST(UniqueEnvironmentStrings, OwnsTheBlock) {
  UniqueEnvironmentStrings block(utf16Units(GetEnvironmentStringsW()));
  ASSERT_TRUE(block);
  UniqueEnvironmentStrings moved(std::move(block));
  EXPECT_FALSE(block);
  EXPECT_NE(moved.get(), nullptr);
}

TEST(UniqueLibrary, UnloadsTheModuleItLoaded) {
  // A system library that nothing in this program loads.
  const wchar_t* name = L"version.dll";
  ASSERT_EQ(GetModuleHandleW(name), nullptr);
  {
    UniqueLibrary library(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    ASSERT_TRUE(library);
    UniqueLibrary moved(std::move(library));
    EXPECT_FALSE(library);
    EXPECT_EQ(GetModuleHandleW(name), moved.get());
  }
  EXPECT_EQ(GetModuleHandleW(name), nullptr);
}

// The active activation context, or nothing. GetCurrentActCtx adds a reference, which the owner
// drops at once: only the value is compared.
void* activeContext() {
  HANDLE raw = nullptr;
  if (!GetCurrentActCtx(&raw) || raw == nullptr) return nullptr;
  UniqueActivationContext reference(raw);
  return raw;
}

TEST(UniqueActivation, DeactivatesItsContextOnceAndTheContextOutlivesIt) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("box.manifest",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                           "  <assemblyIdentity type=\"win32\" name=\"Tollvane.HandlesTest\" version=\"1.0.0.0\"/>\n"
                           "</assembly>\n"));
  std::wstring path = testing::toWideChars(folder.file("box.manifest"));
  ACTCTXW description{};
  description.cbSize = sizeof description;
  description.lpSource = path.c_str();
  UniqueActivationContext context(CreateActCtxW(&description));
  ASSERT_TRUE(context) << GetLastError();
  void* before = activeContext();
  ASSERT_NE(before, context.get());
  {
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context.get(), &cookie)) << GetLastError();
    UniqueActivation activation(cookie);
    EXPECT_EQ(activeContext(), context.get());
    UniqueActivation moved(std::move(activation));
    EXPECT_FALSE(activation);
    EXPECT_EQ(activeContext(), context.get());
  }
  EXPECT_EQ(activeContext(), before);

  std::wstring missing = testing::toWideChars(folder.file("missing.manifest"));
  description.lpSource = missing.c_str();
  UniqueActivationContext none(CreateActCtxW(&description));
  EXPECT_FALSE(none) << "a context that could not be made is nothing to release";
}

}  // namespace
}  // namespace tollvane
