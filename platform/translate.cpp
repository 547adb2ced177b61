#include "platform/translate.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>

#include "platform/data_files.h"

void StartTranslations() {
  // LC_NUMERIC stays "C": option values, settings files and the numbers in file names are
  // read and written with a decimal point whatever the user's language.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  const std::string folder = LocaleFolderIn(ProgramFolder());
  if (!folder.empty()) bindtextdomain("tessaly", folder.c_str());
  textdomain("tessaly");
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    text.resize(size_t(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(size_t(size));
  }
  va_end(again);
  return text;
}
