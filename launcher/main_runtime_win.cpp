// What the C++ library does when it fails, for tollvane.exe alone: end at once, silently, as an
// exception nobody catches does in a program built without exceptions.
//
// The library's own versions of these functions construct and throw exception objects, which
// links the exception classes, the old copy-on-write strings they hold and, through those, a
// second instantiation of std::string and std::random_device: about 40 KiB of tollvane.exe for
// code that can only ever reach std::terminate. Defined here, the linker takes these and leaves
// the library's object out. Only the launcher links this file; the test programs keep the
// library's exceptions.
#include <cstdlib>
#include <exception>
#include <new>

namespace std {

void __throw_bad_exception() { std::terminate(); }
void __throw_bad_alloc() { std::terminate(); }
void __throw_bad_array_new_length() { std::terminate(); }
void __throw_bad_cast() { std::terminate(); }
void __throw_bad_typeid() { std::terminate(); }
void __throw_logic_error(const char*) { std::terminate(); }
void __throw_domain_error(const char*) { std::terminate(); }
void __throw_invalid_argument(const char*) { std::terminate(); }
void __throw_length_error(const char*) { std::terminate(); }
void __throw_out_of_range(const char*) { std::terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { std::terminate(); }
void __throw_runtime_error(const char*) { std::terminate(); }
void __throw_range_error(const char*) { std::terminate(); }
void __throw_overflow_error(const char*) { std::terminate(); }
void __throw_underflow_error(const char*) { std::terminate(); }

}  // namespace std

// The replaceable allocation function, as the standard describes it, except that where it would
// throw std::bad_alloc (memory exhausted and no new-handler) it ends as that throw would end here.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* memory = std::malloc(size)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) std::terminate();
    handler();
  }
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
