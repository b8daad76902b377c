// String tables, blocks, the log and exception records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/w/Block.h"
#include "common/w/Exception.h"
#include "common/w/Log.h"
#include "common/w/StrTable.h"
#include "common/w/W.h"

namespace {

// A table of {name, value} in the names-directory layout; nullptr = no text.
std::vector<uint8_t> MakeTable(const std::vector<std::pair<const char*, uint32_t>>& entries) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  std::vector<uint8_t> t(12 + 8 * n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t off = 0;
    if (entries[i].first) {
      off = static_cast<uint32_t>(t.size());
      t.insert(t.end(), entries[i].first, entries[i].first + std::strlen(entries[i].first) + 1);
    }
    std::memcpy(&t[12 + 8 * i], &off, 4);
    std::memcpy(&t[16 + 8 * i], &entries[i].second, 4);
  }
  const uint32_t size = static_cast<uint32_t>(t.size());
  std::memcpy(&t[0], &size, 4);
  std::memcpy(&t[4], &n, 4);
  return t;
}

TEST(StrTable, LookupFromAStartPosition) {
  std::vector<uint8_t> bytes = MakeTable({{"alpha", 10}, {nullptr, 20}, {"beta", 30}, {"alpha", 40}});
  bytes.insert(bytes.begin(), 1, 0);  // an odd address: fields are unaligned
  W::StrTable<unsigned int> table(bytes.data() + 1);
  EXPECT_EQ(table.Number(), 4u);
  unsigned int index = 99;
  unsigned int* v = table.Lookup("alpha", &index, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(index, 0u);
  uint32_t value;
  std::memcpy(&value, v, 4);
  EXPECT_EQ(value, 10u);
  ASSERT_NE(table.Lookup("alpha", &index, 1), nullptr);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(table.Lookup("alpha", &index, 4), nullptr);  // start beyond the last entry
  EXPECT_EQ(table.Lookup("", &index, 0), nullptr);       // the entry without text never matches
  EXPECT_EQ(table.Lookup(nullptr, &index, 0), nullptr);
  EXPECT_EQ(table.Lookup("alph", &index, 0), nullptr);
  EXPECT_EQ(table.EntryText(1), nullptr);
}

TEST(Block, AppendsAlignedAndGrowsWhenExpandable) {
  W::Block fixed(W::Block::cFixed, 32, 8, 8);
  EXPECT_EQ(fixed.Alloc(3), 8u);   // after the header
  EXPECT_EQ(fixed.Alloc(9), 16u);  // 3 rounded to 8
  EXPECT_EQ(fixed.Alloc(1), 0u);   // 16 + 16 = 32 used: full, refused
  EXPECT_EQ(fixed.Size(), 32u);
  EXPECT_EQ(fixed.Ptr(4), nullptr);   // inside the header
  EXPECT_EQ(fixed.Ptr(32), nullptr);  // beyond the used bytes
  EXPECT_NE(fixed.Ptr(31), nullptr);

  W::Block grow(W::Block::cExpandable, 16, 4, 4, 0.5f);
  const unsigned int a = grow.AppendString("hello");
  const unsigned int b = grow.Append("0123456789abcdef", 16);  // needs more room: grows by max(16, 8)
  ASSERT_NE(b, 0u);
  EXPECT_EQ(grow.PhysicalSize(), 32u);
  EXPECT_STREQ(static_cast<char*>(grow.Ptr(a)), "hello");  // kept across the move
  EXPECT_EQ(std::memcmp(grow.Ptr(b), "0123456789abcdef", 16), 0);
  EXPECT_EQ(grow.NumberBytesExpand(), 16u);
  // Appending the block's own text while the block has to grow.
  const unsigned int c = grow.AppendString(static_cast<char*>(grow.Ptr(a)));
  ASSERT_NE(c, 0u);
  EXPECT_GT(grow.PhysicalSize(), 32u);
  EXPECT_STREQ(static_cast<char*>(grow.Ptr(c)), "hello");

  W::Block noAlign(W::Block::cExpandable, 64, 0, 4);
  EXPECT_EQ(noAlign.Alloc(4), 0u);  // alignment 0 cannot allocate
}

TEST(Log, WritesIndentedLinesToItsBuffer) {
  char buffer[256];
  W::Log log(buffer, sizeof buffer);
  log("top %d", 1);
  log += 2;
  log(3, "counted");
  log(8, "not counted");
  log.PrintDoc("a\nb\n");
  log.PutChar('!');
  log -= 5;
  EXPECT_EQ(log.GetIndent(), 0);
  log.Print("x%sy", "-");
  log[3];
  log.NewLine(2);
  EXPECT_STREQ(buffer, "top 1\n  counted\n  not counted\n  a\n  b\n!x-y   \n\n");
  EXPECT_EQ(log.GetBufferSize(), std::strlen(buffer));
  EXPECT_EQ(log.Count(3), 1u);
  EXPECT_EQ(log.Count(8), 0u);
  log.Reset();
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(log.Count(3), 0u);
}

TEST(Log, BufferIsBoundedAndFilesGetEverything) {
  char small[8];
  W::Log log(small, sizeof small);
  log("%s", "a long line that does not fit");
  EXPECT_STREQ(small, "a long ");
  EXPECT_EQ(log.GetBufferSize(), 7u);

  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  W::Log both(file);
  std::string big(2000, 'q');
  both("%s", big.c_str());  // longer than the formatting buffer
  both.Flush();
  EXPECT_EQ(std::ftell(file), 2001);
  std::fclose(file);

  W::Log nowhere;  // like the global log
  nowhere("%d", 5);
  nowhere.PrintDoc("text");
  EXPECT_EQ(nowhere.GetBuffer(), nullptr);
  EXPECT_EQ(gLog.GetFile(), nullptr);
}

TEST(Exception, PrintsItsRecord) {
  char buffer[512];
  W::Log log(buffer, sizeof buffer);
  W::SystemException parent(W::SystemException::cNotImplemented, "inner", nullptr);
  W::Exception e(4, "it broke", "Loader::Load");
  e.SetFileName("loader.cpp");
  e.SetLineNumber(42);
  e.SetThrown(true);
  e.SetParentException(&parent);
  e.Print(log);
  EXPECT_STREQ(buffer,
               " ..exception thrown: \"\", it broke\n"
               "  from Loader::Load  loader.cpp,  42\n"
               "  --> NotImplemented\n\n\n");
  log.Reset();
  parent.Print(log);
  EXPECT_STREQ(buffer, " ..exception: \"NotImplemented\", inner\n\n\n");
  EXPECT_EQ(parent.QualifiedErrorCode(), 0);
  EXPECT_EQ(e.QualifiedErrorCode(), 4);
  EXPECT_STREQ(W::SystemException(7, "", "").ExceptionName(), "Unknown");
  EXPECT_STREQ(parent.ClassName(), "SystemException");
}

TEST(Exception, TimeStampsCopiesAndBoundedComments) {
  W::Exception a("a");
  W::Exception b("b");
  EXPECT_EQ(b.TimeStamp(), a.TimeStamp() + 1);
  W::Exception copy(a);
  EXPECT_EQ(copy.TimeStamp(), a.TimeStamp());
  EXPECT_STREQ(copy.Comment(), "a");

  std::string longText(3000, 'c');
  a.SetComment("%s!", longText.c_str());
  EXPECT_EQ(std::strlen(a.Comment()), W::kCharBufferSize - 1);

  // Texts kept in a block stay readable after the block grows.
  W::Block block(W::Block::cExpandable, 8, 4, 4, 1.0f);
  W::Exception inBlock(&block, 1, "first comment", "Method");
  inBlock.SetFileName("some/long/file/name.cpp");
  EXPECT_STREQ(inBlock.Comment(), "first comment");
  EXPECT_STREQ(inBlock.MethodName(), "Method");
  EXPECT_STREQ(inBlock.FileName(), "some/long/file/name.cpp");
  W::Exception blockCopy(&block, inBlock);
  EXPECT_STREQ(blockCopy.FileName(), "some/long/file/name.cpp");
  EXPECT_GT(blockCopy.TimeStamp(), inBlock.TimeStamp());
}

TEST(ExceptionStack, OverflowKeepsTheRecordAndTheNewOne) {
  W::ExceptionStack stack;
  for (int i = 0; i < 40; ++i) stack.Push(new W::Exception("e"));
  EXPECT_EQ(stack.Number(), 40u);
  stack.Push(new W::Exception("41st"));
  ASSERT_EQ(stack.Number(), 2u);
  EXPECT_STREQ(stack.At(0)->ExceptionName(), "ExceptionStackOverflow");
  EXPECT_STREQ(stack.At(1)->Comment(), "41st");

  W::Exception local("kept", "Method");
  local.SetFileName("f.cpp");
  stack.Push(local);  // a copy of its texts
  EXPECT_STREQ(stack.At(2)->FileName(), "f.cpp");

  char buffer[512];
  W::Log log(buffer, sizeof buffer);
  stack.Print(log, true);
  const std::string text = buffer;
  EXPECT_EQ(text.rfind("\n ..exception: \"\", kept", 0), 0u);
  EXPECT_LT(text.find("kept"), text.find("41st"));
  stack.Clear();
  EXPECT_EQ(stack.Number(), 0u);
}

TEST(W, ZeroSetAndCleaner) {
  struct { int a; float b; } rec{5, 2.0f};
  W::ZeroSet(rec);
  EXPECT_EQ(rec.a, 0);
  char bytes[4] = {1, 2, 3, 4};
  W::ZeroSet(bytes, 3);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 4);
  { W::Cleaner<> c(std::malloc(10)); }  // freed here (the sanitizer run checks for leaks)
}

}  // namespace
