#include "platform/registry_store.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/text_compare.h"

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// A stored-defaults file is small; anything far larger is not one.
constexpr size_t kMaxFileBytes = 16u << 20;

std::string TrimRight(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
  return s.substr(0, end);
}

std::string TrimLeft(const std::string& s) {
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends just past the closing quote.
bool ReadQuoted(const std::string& s, size_t& pos, std::string& out, std::string& what) {
  if (pos >= s.size() || s[pos] != '"') {
    what = "expected '\"'";
    return false;
  }
  ++pos;
  out.clear();
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      if (pos >= s.size()) break;
      char e = s[pos++];
      if (e == '\\' || e == '"') out += e;
      else if (e == 'n') out += '\n';
      else if (e == 'r') out += '\r';
      else {
        what = std::string("unknown escape '\\") + e + "'";
        return false;
      }
    } else {
      out += c;
    }
  }
  what = "unterminated string";
  return false;
}

}  // namespace

std::string RegistryStore::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::string(xdg) + "/Tessaly/registry.reg";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return std::string(home) + "/.config/Tessaly/registry.reg";
  return "";
}

bool RegistryStore::Load(const std::string& path, std::string& error) {
  keys_.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a folder";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    if (text.size() > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
  }
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    error = path + ": read error";
    return false;
  }
  if (tooLarge) {
    error = path + ": file too large for a settings file";
    return false;
  }
  return Parse(text, path, error);
}

bool RegistryStore::Parse(const std::string& input, const std::string& origin,
                          std::string& error) {
  keys_.clear();
  std::string text = input;
  // A UTF-8 byte order mark is allowed in front.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // Registry exports in UTF-16 are not handled; say so rather than failing on line 1 obscurely.
  if (text.size() >= 2 && ((uint8_t)text[0] == 0xFF && (uint8_t)text[1] == 0xFE)) {
    error = origin + ":1: UTF-16 files are not supported; save it as UTF-8";
    return false;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }

  auto fail = [&](size_t line, const std::string& what) {
    error = origin + ":" + std::to_string(line + 1) + ": " + what;
    keys_.clear();
    return false;
  };

  Key* current = nullptr;
  bool sawHeader = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = TrimRight(TrimLeft(lines[i]));
    if (line.empty() || line[0] == ';') continue;
    if (!sawHeader) {
      if (line != kHeader && line != "REGEDIT4")
        return fail(i, "not a registry file (expected \"" + std::string(kHeader) + "\")");
      sawHeader = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return fail(i, "key line without ']'");
      std::string path = line.substr(1, line.size() - 2);
      if (path.empty()) return fail(i, "empty key name");
      if (path[0] == '-') {
        // "[-KEY]" deletes a key in an export; here it simply means nothing is stored there.
        DeleteKey(path.substr(1));
        current = nullptr;
        continue;
      }
      CreateKey(path);
      current = FindKey(path);
      continue;
    }
    if (current == nullptr) return fail(i, "value outside of a key");
    RegValue value;
    size_t pos = 0;
    std::string what;
    if (line[0] == '@') {
      value.name = "";
      pos = 1;
    } else if (!ReadQuoted(line, pos, value.name, what)) {
      return fail(i, "bad value name: " + what);
    }
    if (pos >= line.size() || line[pos] != '=') return fail(i, "expected '=' after the name");
    ++pos;
    std::string data = line.substr(pos);
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      if (!ReadQuoted(data, p, value.text, what)) return fail(i, what);
      if (!TrimLeft(data.substr(p)).empty()) return fail(i, "text after the closing quote");
      value.type = RegType::String;
    } else if (data.compare(0, 6, "dword:") == 0) {
      std::string digits = data.substr(6);
      if (digits.empty() || digits.size() > 8) return fail(i, "dword needs 1 to 8 hex digits");
      uint32_t v = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return fail(i, "bad hex digit in dword");
        v = (v << 4) | uint32_t(d);
      }
      value.type = RegType::Dword;
      value.dword = v;
    } else if (data.compare(0, 4, "hex:") == 0) {
      std::string list = data.substr(4);
      const size_t valueLine = i;  // errors name the line the value starts on
      // Continuation lines end in a backslash.
      while (!list.empty() && list.back() == '\\') {
        list.pop_back();
        if (i + 1 >= lines.size()) return fail(valueLine, "continuation at end of file");
        list += TrimRight(TrimLeft(lines[++i]));
      }
      size_t p = 0;
      while (p < list.size()) {
        while (p < list.size() && (list[p] == ' ' || list[p] == '\t')) ++p;
        if (p >= list.size()) break;
        if (p + 1 >= list.size() || HexDigit(list[p]) < 0 || HexDigit(list[p + 1]) < 0)
          return fail(valueLine, "bad byte in hex list");
        value.bytes.push_back(uint8_t(HexDigit(list[p]) * 16 + HexDigit(list[p + 1])));
        p += 2;
        while (p < list.size() && (list[p] == ' ' || list[p] == '\t')) ++p;
        if (p < list.size()) {
          if (list[p] != ',') return fail(valueLine, "expected ',' in hex list");
          ++p;
          if (list.find_first_not_of(" \t", p) == std::string::npos)
            return fail(valueLine, "hex list ends with ','");
        }
      }
      value.type = RegType::Binary;
    } else if (data == "-") {
      // "Name"=- deletes a value in an export.
      auto& values = current->values;
      for (size_t k = 0; k < values.size(); ++k)
        if (SameText(values[k].name, value.name)) {
          values.erase(values.begin() + long(k));
          break;
        }
      continue;
    } else {
      return fail(i, "unsupported value type (use dword:, hex: or a quoted string)");
    }
    bool replaced = false;
    for (RegValue& v : current->values)
      if (SameText(v.name, value.name)) {
        v = value;
        replaced = true;
        break;
      }
    if (!replaced) current->values.push_back(value);
  }
  if (!sawHeader && !keys_.empty()) return fail(0, "missing header");
  return true;
}

std::string RegistryStore::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  for (const Key& key : keys_) {
    out += "\n[" + key.path + "]\n";
    for (const RegValue& v : key.values) {
      out += v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
      char buffer[16];
      switch (v.type) {
        case RegType::Dword:
          std::snprintf(buffer, sizeof buffer, "dword:%08x", v.dword);
          out += buffer;
          break;
        case RegType::String:
          out += "\"" + Escape(v.text) + "\"";
          break;
        case RegType::Binary:
          out += "hex:";
          for (size_t i = 0; i < v.bytes.size(); ++i) {
            std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", v.bytes[i]);
            out += buffer;
          }
          break;
      }
      out += "\n";
    }
  }
  return out;
}

bool RegistryStore::Save(const std::string& path, std::string& error) const {
  if (path.empty()) {
    error = "no settings file path";
    return false;
  }
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::error_code ec;
    std::filesystem::create_directories(path.substr(0, slash), ec);
  }
  if (!WriteFileAtomically(path, Serialize())) {
    error = path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

RegistryStore::Key* RegistryStore::FindKey(const std::string& key) {
  for (Key& k : keys_)
    if (SameText(k.path, key)) return &k;
  return nullptr;
}

const RegistryStore::Key* RegistryStore::FindKey(const std::string& key) const {
  for (const Key& k : keys_)
    if (SameText(k.path, key)) return &k;
  return nullptr;
}

bool RegistryStore::KeyExists(const std::string& key) const { return FindKey(key) != nullptr; }

void RegistryStore::CreateKey(const std::string& key) {
  if (FindKey(key) == nullptr) keys_.push_back(Key{key, {}});
}

bool RegistryStore::DeleteKey(const std::string& key) {
  bool any = false;
  for (size_t i = 0; i < keys_.size();) {
    const std::string& p = keys_[i].path;
    bool below = p.size() > key.size() && p[key.size()] == '\\' &&
                 SameText(p.substr(0, key.size()), key);
    if (SameText(p, key) || below) {
      keys_.erase(keys_.begin() + long(i));
      any = true;
    } else {
      ++i;
    }
  }
  return any;
}

std::vector<std::string> RegistryStore::Keys() const {
  std::vector<std::string> out;
  for (const Key& k : keys_) out.push_back(k.path);
  return out;
}

const RegValue* RegistryStore::Find(const std::string& key, const std::string& name) const {
  const Key* k = FindKey(key);
  if (k == nullptr) return nullptr;
  for (const RegValue& v : k->values)
    if (SameText(v.name, name)) return &v;
  return nullptr;
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name) const {
  return Find(key, name) != nullptr;
}

std::optional<RegType> RegistryStore::ValueType(const std::string& key,
                                                const std::string& name) const {
  const RegValue* v = Find(key, name);
  if (v == nullptr) return std::nullopt;
  return v->type;
}

std::vector<RegValue> RegistryStore::Values(const std::string& key) const {
  const Key* k = FindKey(key);
  return k ? k->values : std::vector<RegValue>();
}

bool RegistryStore::ReadDword(const std::string& key, const std::string& name,
                              int32_t& value) const {
  const RegValue* v = Find(key, name);
  if (v == nullptr || v->type != RegType::Dword) return false;
  value = int32_t(v->dword);
  return true;
}

bool RegistryStore::ReadString(const std::string& key, const std::string& name,
                               std::string& value) const {
  const RegValue* v = Find(key, name);
  if (v == nullptr || v->type != RegType::String) return false;
  value = v->text;
  return true;
}

bool RegistryStore::ReadBinary(const std::string& key, const std::string& name,
                               std::vector<uint8_t>& value) const {
  const RegValue* v = Find(key, name);
  if (v == nullptr || v->type != RegType::Binary) return false;
  value = v->bytes;
  return true;
}

RegValue& RegistryStore::Slot(const std::string& key, const std::string& name) {
  CreateKey(key);
  Key* k = FindKey(key);
  for (RegValue& v : k->values)
    if (SameText(v.name, name)) return v;
  k->values.push_back(RegValue{});
  k->values.back().name = name;
  return k->values.back();
}

void RegistryStore::WriteDword(const std::string& key, const std::string& name, int32_t value) {
  RegValue& v = Slot(key, name);
  v.type = RegType::Dword;
  v.dword = uint32_t(value);
  v.text.clear();
  v.bytes.clear();
}

void RegistryStore::WriteString(const std::string& key, const std::string& name,
                                const std::string& value) {
  RegValue& v = Slot(key, name);
  v.type = RegType::String;
  v.text = value;
  v.bytes.clear();
}

void RegistryStore::WriteBinary(const std::string& key, const std::string& name,
                                const std::vector<uint8_t>& value) {
  RegValue& v = Slot(key, name);
  v.type = RegType::Binary;
  v.bytes = value;
  v.text.clear();
}
