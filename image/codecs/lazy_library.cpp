#include "image/codecs/lazy_library.h"

#include <dlfcn.h>

const std::string& LazyLibrary::Open(const std::function<bool(LazyLibrary&)>& fill) {
  std::call_once(once_, [&] {
    // Kept open for the rest of the process: the codec's objects may live until exit.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      error_ = std::string(soname_) + " cannot be loaded" + (why != nullptr ? std::string(": ") + why : "");
      return;
    }
    if (!fill(*this) && error_.empty()) error_ = std::string(soname_) + " lacks a function";
  });
  return error_;
}

void* LazyLibrary::Find(const char* symbol) {
  void* found = dlsym(handle_, symbol);
  if (found == nullptr)
    error_ = std::string(soname_) + " has no " + symbol + " (an older version than this build's)";
  return found;
}
