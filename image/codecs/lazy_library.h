// A codec library opened the first time a file of its format is read or written, not when the
// program starts. Libraries such as libheif (with the HEVC and AV1 codecs it pulls in) and
// libjxl run static initialisers and resolve thousands of symbols at load; linked directly
// they cost every start, --version and a batch of PNGs included.
//
// A codec lists the functions it calls in an X-macro and gets a table of pointers to them:
//
//   #define MY_CALLS(X) X(lib_open) X(lib_close)
//   struct MyCalls { MY_CALLS(LAZY_LIBRARY_FIELD) };
//   ... library.Open([&](LazyLibrary& l) { MY_CALLS(LAZY_LIBRARY_FIND) return true; }) ...
//
// The table's types come from the library's own header, so a call keeps its checked signature.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#define LAZY_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
#define LAZY_LIBRARY_FIND(name)                                          \
  if ((calls.name = reinterpret_cast<decltype(&::name)>(l.Find(#name))) == nullptr) \
    return false;

class LazyLibrary {
 public:
  // `soname`: the library's run-time name (libheif.so.1), which the package depends on.
  explicit LazyLibrary(const char* soname) : soname_(soname) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library on the first call and fills the caller's table through `fill` (which
  // returns false when a function is missing), once for the whole process, from any thread.
  // Empty when the library is ready; otherwise the reason, the same on every later call.
  const std::string& Open(const std::function<bool(LazyLibrary&)>& fill);
  // A function of the opened library; null (and the reason kept) when it has none.
  void* Find(const char* symbol);

 private:
  const char* soname_;
  void* handle_ = nullptr;
  std::string error_;
  std::once_flag once_;
};
