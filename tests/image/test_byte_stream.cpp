// Byte streams: the memory stream's growth, partial reads and seeking, and the file stream.
#include <gtest/gtest.h>

#include <cstdio>

#include "image/byte_stream.h"
#include "tests/support/corpus.h"

namespace {

TEST(MemoryStream, GrowsInWholePages) {
  MemoryStream s;
  ASSERT_TRUE(s.OpenEmpty());
  EXPECT_FALSE(s.OpenEmpty());
  ASSERT_TRUE(s.PutByte(1));
  EXPECT_EQ(s.Capacity(), 4096u);
  for (int i = 1; i < 4096; ++i) ASSERT_TRUE(s.PutByte(uint8_t(i)));
  EXPECT_EQ(s.Capacity(), 4096u);
  ASSERT_TRUE(s.PutByte(0));  // byte 4097
  EXPECT_EQ(s.Capacity(), 8192u);
  EXPECT_EQ(s.Length(), 4097);
}

TEST(MemoryStream, PartialItemIsConsumedButNotCounted) {
  uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  MemoryStream s(data, sizeof data);
  uint8_t out[40] = {};
  EXPECT_EQ(s.ReadItems(out, 4, 10), 1u);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(s.GetByte(), -1);
  EXPECT_EQ(s.ReadItems(out, 1, 1), 0u);
}

TEST(MemoryStream, SeekRulesAndErrorState) {
  uint8_t data[4] = {9, 8, 7, 6};
  MemoryStream s(data, sizeof data);
  EXPECT_TRUE(s.SeekTo(-10, 1));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_TRUE(s.SeekTo(-1, 2));
  EXPECT_EQ(s.GetByte(), 6);
  EXPECT_FALSE(s.SeekTo(0, 3));
  EXPECT_TRUE(s.SeekTo(10, 0));
  EXPECT_EQ(s.ErrorState(), 1);
  // Writing into a buffer the caller owns copies it first; the caller's bytes stay as they were.
  EXPECT_TRUE(s.SeekTo(0, 0));
  EXPECT_EQ(s.WriteItems("\x01\x02\x03\x04\x05", 1, 5), 5u);
  EXPECT_EQ(data[0], 9);
  EXPECT_EQ(s.Length(), 5);
}

TEST(MemoryStream, WithoutBufferEverythingFails) {
  MemoryStream s;
  uint8_t b;
  EXPECT_EQ(s.ReadItems(&b, 1, 1), 0u);
  EXPECT_EQ(s.WriteItems(&b, 1, 1), 0u);
  EXPECT_FALSE(s.SeekTo(0, 0));
  EXPECT_EQ(s.Position(), -1);
  EXPECT_EQ(s.Length(), -1);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.GetByte(), -1);
  EXPECT_TRUE(s.CloseFile());
}

TEST(FileStream, NullAndRealStreams) {
  FileStream none(nullptr);
  EXPECT_EQ(none.Position(), 0);
  EXPECT_EQ(none.Length(), -1);
  EXPECT_FALSE(none.SeekTo(0, 0));
  EXPECT_TRUE(none.AtEnd());
  EXPECT_EQ(none.GetByte(), -1);
  EXPECT_TRUE(none.CloseFile());

  ScratchDir dir;
  std::string path = dir.File("s.bin");
  FILE* f = fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  {
    FileStream s(f);
    EXPECT_TRUE(s.PutByte(0xAB));
    EXPECT_EQ(s.WriteItems("xyz", 1, 3), 3u);
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_TRUE(s.SeekTo(0, 0));
    EXPECT_EQ(s.GetByte(), 0xAB);
    EXPECT_TRUE(s.CloseFile());  // not owned: the stream stays open
  }
  EXPECT_EQ(fclose(f), 0);
}

}  // namespace
