// MD5 message digest (RFC 1321), used to name entries of the desktop's shared thumbnail cache.
// Not for anything that needs collision resistance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 32 lower-case hex digits of the digest of `size` bytes at `data`.
std::string Md5Hex(const void* data, size_t size);
inline std::string Md5Hex(const std::string& text) { return Md5Hex(text.data(), text.size()); }
