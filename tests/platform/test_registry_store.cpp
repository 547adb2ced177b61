// The registry-export text store: typed values, round trips, damaged files, atomic saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry_store.h"

namespace {

const std::string kKey = "HKEY_CURRENT_USER\\Software\\Tessaly\\Settings";

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/tessaly-registry-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& n) const { return path + "/" + n; }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(RegistryStore, TypedValuesRoundTrip) {
  RegistryStore store;
  store.WriteDword(kKey, "LightBrightness", -20);
  store.WriteDword(kKey, "Inline", 1);
  store.WriteString(kKey, "OutputDirectory", "C:\\out \"x\"\nline2");
  store.WriteBinary(kKey, "TransColor", {0xff, 0x80, 0x00, 0x00});
  std::string text = store.Serialize();
  EXPECT_NE(text.find("\"LightBrightness\"=dword:ffffffec"), std::string::npos) << text;
  EXPECT_NE(text.find("\"TransColor\"=hex:ff,80,00,00"), std::string::npos);
  EXPECT_NE(text.find("[" + kKey + "]"), std::string::npos);

  RegistryStore back;
  std::string error;
  ASSERT_TRUE(back.Parse(text, "mem", error)) << error;
  int32_t v = 0;
  ASSERT_TRUE(back.ReadDword(kKey, "LightBrightness", v));
  EXPECT_EQ(v, -20);
  std::string s;
  ASSERT_TRUE(back.ReadString(kKey, "outputdirectory", s));  // names compare in any case
  EXPECT_EQ(s, "C:\\out \"x\"\nline2");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(back.ReadBinary(kKey, "TransColor", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xff, 0x80, 0x00, 0x00}));
  // Types are kept apart.
  EXPECT_FALSE(back.ReadString(kKey, "Inline", s));
  EXPECT_FALSE(back.ReadDword(kKey, "TransColor", v));
  EXPECT_EQ(back.ValueType(kKey, "Inline"), RegType::Dword);
  EXPECT_EQ(back.ValueType(kKey, "Nope"), std::nullopt);
  EXPECT_EQ(back.Serialize(), text);
}

TEST(RegistryStore, ReadsExportsWithContinuationsAndKeepsUnknownValues) {
  std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\r\n"
      "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
      "\"Future\"=\"kept\"\r\n"
      "\"GifLoops\"=dword:3\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "@=\"default\"\r\n";
  RegistryStore store;
  std::string error;
  ASSERT_TRUE(store.Parse(text, "f.reg", error)) << error;
  std::vector<uint8_t> blob;
  ASSERT_TRUE(store.ReadBinary(kKey, "Blob", blob));
  EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2, 3, 4}));
  int32_t loops = 0;
  ASSERT_TRUE(store.ReadDword(kKey, "GifLoops", loops));
  EXPECT_EQ(loops, 3);
  store.WriteDword(kKey, "GifLoops", 7);
  RegistryStore again;
  ASSERT_TRUE(again.Parse(store.Serialize(), "x", error));
  std::string future;
  EXPECT_TRUE(again.ReadString(kKey, "Future", future));
  EXPECT_EQ(future, "kept");
  EXPECT_TRUE(again.KeyExists("hkey_current_user\\software\\other"));

  EXPECT_TRUE(again.DeleteKey("HKEY_CURRENT_USER\\Software"));
  EXPECT_FALSE(again.KeyExists(kKey));
  EXPECT_FALSE(again.DeleteKey(kKey));
}

TEST(RegistryStore, DamagedFilesNameTheirLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"hello\n", ":1:"},
      {"Windows Registry Editor Version 5.00\n\"A\"=dword:1\n", ":2: value outside of a key"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=dword:123456789\n", ":3:"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=dword:xyz\n", ":3:"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=hex:1,02\n", ":3:"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=\"open\n", ":3: unterminated"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=hex(2):00\n", ":3: unsupported"},
      {"Windows Registry Editor Version 5.00\n[K\n", ":2:"},
      {"Windows Registry Editor Version 5.00\n[K]\n\"A\"=hex:01,\\\n", ":3:"},
      {"Windows Registry Editor Version 5.00\n[K]\nA=dword:1\n", ":3:"},
  };
  for (const Case& c : cases) {
    RegistryStore store;
    std::string error;
    EXPECT_FALSE(store.Parse(c.text, "f.reg", error)) << c.text;
    EXPECT_NE(error.find(std::string("f.reg") + c.where), std::string::npos)
        << c.text << " gave " << error;
    EXPECT_TRUE(store.Keys().empty());
  }
}

TEST(RegistryStore, LoadSaveAndNeverReplaceADamagedFile) {
  TempDir dir;
  std::string path = dir.File("cfg/Tessaly/registry.reg");
  RegistryStore store;
  std::string error;
  ASSERT_TRUE(store.Load(path, error)) << error;  // missing file: empty store
  EXPECT_TRUE(store.Keys().empty());
  store.WriteDword(kKey, "JoinType", 2);
  ASSERT_TRUE(store.Save(path, error)) << error;  // creates its folder
  RegistryStore loaded;
  ASSERT_TRUE(loaded.Load(path, error)) << error;
  int32_t join = 0;
  EXPECT_TRUE(loaded.ReadDword(kKey, "JoinType", join));
  EXPECT_EQ(join, 2);
  // No temporary file is left beside it.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.File("cfg/Tessaly"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  Spit(path, "garbage\n");
  RegistryStore damaged;
  EXPECT_FALSE(damaged.Load(path, error));
  EXPECT_NE(error.find(path + ":1:"), std::string::npos) << error;
  EXPECT_EQ(Slurp(path), "garbage\n");  // reported, not replaced

  // A save that cannot happen leaves the old file as it was.
  std::string blocked = dir.File("blocker");
  Spit(blocked, "x");
  EXPECT_FALSE(store.Save(blocked + "/registry.reg", error));
  EXPECT_EQ(Slurp(blocked), "x");
  EXPECT_FALSE(damaged.Load(dir.File("cfg"), error));  // a folder is not a file
}

TEST(RegistryStore, DefaultPathFollowsXdg) {
  const char* old = getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(RegistryStore::DefaultPath(), "/tmp/xdg/Tessaly/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(RegistryStore::DefaultPath(), std::string(home) + "/.config/Tessaly/registry.reg");
  }
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
