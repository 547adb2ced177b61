// A typed key-value store in the registry-export text format, standing in for the per-user
// registry: one "[HKEY_CURRENT_USER\...]" section per key, each value on its own line as
//   "Name"=dword:0000002a        a 32-bit number (signed values as two's complement)
//   "Name"="text"                a string (\\ and \" escaped; \n and \r for line breaks)
//   "Name"=hex:ff,80,00,00       bytes (a trailing backslash continues the list on the next line)
// Keys and values keep their order; values this program does not know are kept as they are.
// Saving goes through a temporary file and a rename, so the file is whole or unchanged; a
// damaged file is reported with its line and never silently replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RegType { Dword, String, Binary };

struct RegValue {
  std::string name;
  RegType type = RegType::Dword;
  uint32_t dword = 0;
  std::string text;
  std::vector<uint8_t> bytes;
};

class RegistryStore {
 public:
  // $XDG_CONFIG_HOME/Tessaly/registry.reg (~/.config when unset); "" when neither is known.
  static std::string DefaultPath();

  // Reads a file. A file that does not exist gives an empty store and true. A file that cannot
  // be read or does not parse gives false and `error` as "PATH:LINE: what is wrong"; the store
  // is then left empty.
  bool Load(const std::string& path, std::string& error);
  // Parses text already read; `origin` names it in errors.
  bool Parse(const std::string& text, const std::string& origin, std::string& error);
  // The whole store as file text.
  std::string Serialize() const;
  // Writes the file atomically, creating its folder. False with `error` on failure (the
  // previous file is then untouched).
  bool Save(const std::string& path, std::string& error) const;

  // Key paths are compared without regard to letter case, as the registry does.
  bool KeyExists(const std::string& key) const;
  void CreateKey(const std::string& key);
  // Removes the key and every key below it; false when there was none.
  bool DeleteKey(const std::string& key);
  std::vector<std::string> Keys() const;

  bool ValueExists(const std::string& key, const std::string& name) const;
  std::optional<RegType> ValueType(const std::string& key, const std::string& name) const;
  const RegValue* Find(const std::string& key, const std::string& name) const;
  std::vector<RegValue> Values(const std::string& key) const;

  // Readers: false when the value is missing or has another type.
  bool ReadDword(const std::string& key, const std::string& name, int32_t& value) const;
  bool ReadString(const std::string& key, const std::string& name, std::string& value) const;
  bool ReadBinary(const std::string& key, const std::string& name,
                  std::vector<uint8_t>& value) const;
  // Writers create the key when needed and replace a value of the same name in place.
  void WriteDword(const std::string& key, const std::string& name, int32_t value);
  void WriteString(const std::string& key, const std::string& name, const std::string& value);
  void WriteBinary(const std::string& key, const std::string& name,
                   const std::vector<uint8_t>& value);

 private:
  struct Key {
    std::string path;
    std::vector<RegValue> values;
  };
  Key* FindKey(const std::string& key);
  const Key* FindKey(const std::string& key) const;
  RegValue& Slot(const std::string& key, const std::string& name);

  std::vector<Key> keys_;
};
