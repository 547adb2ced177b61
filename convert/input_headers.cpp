#include "convert/input_headers.h"

#include "image/image_file.h"

InputHeaders::InputHeaders(std::vector<std::string> files, int frame)
    : files_(std::move(files)), frame_(frame), entries_(new Entry[files_.size()]) {}

const ImageHeader* InputHeaders::Get(size_t index, const std::string& path) {
  if (index >= files_.size() || files_[index] != path) return nullptr;
  Entry& entry = entries_[index];
  std::call_once(entry.once,
                 [&] { entry.read = ReadImageHeader(files_[index], frame_, entry.header); });
  return entry.read ? &entry.header : nullptr;
}
