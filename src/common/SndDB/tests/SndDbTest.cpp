#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "common/SndDB/SndDb.h"
#include "dbwriter/SdbWriter.h"

namespace snddb_test {

using SdbWriter::Table;

void Put(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
// An attribute phrase (type 1, no subject) with a frequency mode.
std::vector<uint8_t> Attr(uint32_t frequency) {
  std::vector<uint8_t> v;
  Put(v, (1u << 24) | 0xFFFFFF);
  Put(v, frequency << 3);
  Put(v, 0);
  return v;
}
std::vector<uint8_t> Plain(uint32_t address) {
  std::vector<uint8_t> v;
  Put(v, address);
  Put(v, 2048);
  Put(v, 0);
  return v;
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Table::Record Sentence(std::vector<uint8_t> bytes) {
  Table::Record r;
  r.sentence = std::move(bytes);
  return r;
}
Table::Record Branch(uint32_t key, Table t) {
  Table::Record r;
  r.key = key;
  r.child = std::make_unique<Table>(std::move(t));
  return r;
}
Table Leaf(std::vector<std::vector<uint8_t>> sentences) {
  Table t;
  t.leaf = true;
  for (auto& s : sentences) t.records.push_back(Sentence(std::move(s)));
  return t;
}

// A loaded database over its own copy of a blob; draws come from a list.
struct Db {
  explicit Db(const Table& root) : blob(SdbWriter::Write(root)) {
    EXPECT_TRUE(db.Init(blob.data(), blob.size(), "test.sdb", nodes.data(), sizeof(nodes), nullptr));
    db.SetRandom([this] {
      if (draws.empty()) return 0u;
      const uint32_t v = draws.front();
      draws.erase(draws.begin());
      return v;
    });
  }
  // The sentence chosen for a key path (the index, -1 none).
  int Choose(std::vector<int32_t> path) {
    db.ResetConditions();
    SndDb::ConditionNode* root = db.BeginConditions();
    db.SetConditions(path.data(), static_cast<int>(path.size()), root);
    SndDb::Sentence s;
    return db.GetSentence(root, &s);
  }
  std::vector<uint8_t> blob;
  std::array<uint8_t, 512> nodes{};
  SndDb db;
  std::vector<uint32_t> draws;  // then 0
};

// Root {5: leaf of `sentences`}.
Table OneLeaf(std::vector<std::vector<uint8_t>> sentences) {
  Table root;
  root.records.push_back(Branch(5, Leaf(std::move(sentences))));
  return root;
}

TEST(SndDb, ShuffledSentencesVisitEachOncePerCycle) {
  Db d(OneLeaf({Attr(0), Attr(0), Attr(0)}));
  std::vector<int> picks;
  for (int i = 0; i < 6; ++i) picks.push_back(d.Choose({5}));
  EXPECT_EQ(std::set<int>(picks.begin(), picks.begin() + 3), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(std::set<int>(picks.begin() + 3, picks.end()), (std::set<int>{0, 1, 2}));
}

TEST(SndDb, OnceOnlySentencesRunOutAndTheChoiceFails) {
  Db d(OneLeaf({Attr(1), Attr(1), Attr(1)}));
  std::set<int> picks;
  for (int i = 0; i < 3; ++i) picks.insert(d.Choose({5}));
  EXPECT_EQ(picks, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(d.Choose({5}), -1);
  Db never(OneLeaf({Attr(3), Attr(3)}));
  EXPECT_EQ(never.Choose({5}), -1);
}

TEST(SndDb, SingleSentenceAndPlainSentencesLeaveTheirPhrasesAlone) {
  Db one(OneLeaf({Attr(1)}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(one.Choose({5}), 0);

  // Without an opening attribute phrase: a uniform draw, and the blob (the
  // plain phrases' sizes) is not written.
  Db plain(OneLeaf({Plain(7), Plain(8), Plain(9)}));
  const std::vector<uint8_t> before = plain.blob;
  plain.draws = {5};  // 5 mod 3
  EXPECT_EQ(plain.Choose({5}), 2);
  EXPECT_EQ(plain.blob, before);
}

TEST(SndDb, SmallestDirectoryPositionWinsAmongAlternatives) {
  Table root;
  root.records.push_back(Branch(30, Leaf({Plain(1)})));
  root.records.push_back(Branch(20, Leaf({Plain(2), Plain(3)})));
  Db d(root);
  for (const auto& order : {std::array<int32_t, 3>{20, 30, 99}, std::array<int32_t, 3>{99, 30, 20}}) {
    d.db.ResetConditions();
    SndDb::ConditionNode* r = d.db.BeginConditions();
    for (int32_t key : order) d.db.SetConditions(&key, 1, r);
    SndDb::Sentence s[4];
    EXPECT_EQ(d.db.GetSentences(r, s, 4), 1);  // key 30 sits at position 0
    EXPECT_EQ(s[0].phrases[0].address(), 1u);
    EXPECT_EQ(d.db.NumberUnmatchedConditions(), 1);
  }
}

TEST(SndDb, InvalidConditionsAreErrorThree) {
  Table root;
  Table mid;
  mid.records.push_back(Branch(2, Leaf({Plain(1)})));
  root.records.push_back(Branch(1, std::move(mid)));
  Db d(root);
  struct Case {
    const char* what;
    std::vector<int32_t> path;
  };
  for (const Case& c : {Case{"absent key", {1, 3}}, Case{"ends on a branch", {1}},
                        Case{"leaf before the end", {1, 2, 4}}}) {
    EXPECT_EQ(d.Choose(c.path), -1) << c.what;
    EXPECT_EQ(d.db.Error(), SndDb::cErrInvalidConditions) << c.what;
  }
  EXPECT_EQ(d.Choose({1, 2}), 0);
  EXPECT_EQ(d.db.Error(), 0);
}

TEST(SndDb, ConditionBufferLimits) {
  Db d(OneLeaf({Plain(1)}));
  std::array<uint8_t, 3 * 24> small{};
  SndDb db;
  ASSERT_TRUE(db.Init(d.blob.data(), d.blob.size(), "t", small.data(), small.size(), nullptr));
  SndDb::ConditionNode* r = db.BeginConditions();
  const int32_t path[] = {1, 2, 3};
  EXPECT_EQ(db.SetConditions(path, 3, r), nullptr);  // two nodes left
  EXPECT_EQ(db.Error(), SndDb::cErrUnableToCreateConditions);

  d.db.ResetConditions();
  r = d.db.BeginConditions();
  for (int32_t k = 0; k < 4; ++k) EXPECT_NE(d.db.SetConditions(&k, 1, r), nullptr);
  const int32_t fifth = 4;
  EXPECT_EQ(d.db.SetConditions(&fifth, 1, r), nullptr);
  EXPECT_EQ(d.db.SetConditions(&fifth, 1, nullptr), nullptr);
  EXPECT_EQ(d.db.Error(), SndDb::cErrUnableToCreateConditions);
}

TEST(SndDb, ResolvingDropsTheAttributePhraseAndKeepsCapacity) {
  Db d(OneLeaf({Cat(Cat(Attr(0), Plain(4)), Plain(9))}));
  d.Choose({5});
  SndDbLoc in[3], out[3];
  std::memcpy(in, d.blob.data() + d.blob.size() - 36, 36);
  SndDbLoc* pout = out;
  SndDb::Sentence resolved{pout, 0};
  d.db.ResolveSentence({in, 3}, &resolved, 3, 0, nullptr, nullptr);
  ASSERT_EQ(resolved.numberPhrases, 2u);
  EXPECT_EQ(out[0].address(), 4u);
  EXPECT_EQ(out[1].address(), 9u);
  d.db.ResolveSentence({in, 3}, &resolved, 1, 0, nullptr, nullptr);
  EXPECT_EQ(resolved.numberPhrases, 1u);

  in[0].word0 = (1u << 24) | 0xFFFFC0 | 3;  // subject 3, and no subject tables
  d.db.ResolveSentence({in, 3}, &resolved, 3, 0, nullptr, nullptr);
  EXPECT_EQ(d.db.Error(), SndDb::cErrInvalidSubjectType);
}

TEST(SndDb, DamagedBlobsAreRefused) {
  const std::vector<uint8_t> good = SdbWriter::Write(OneLeaf({Plain(1), Plain(2)}));
  const char* why = nullptr;
  ASSERT_TRUE(SndDb::Validate(good.data(), good.size(), &why));
  // Root header 0..23, its directory entry 24..35, the leaf from 36: leaf
  // header 36..59, its directory 60..83, then the sentences.
  auto word = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"truncated", [](auto& b) { b.resize(b.size() - 4); }},
      {"shorter than a header", [](auto& b) { b.resize(20); }},
      {"root size past the file", [&](auto& b) { word(b, 16, static_cast<uint32_t>(b.size() + 12)); }},
      {"record count past the directory", [&](auto& b) { word(b, 8, 1000000); }},
      {"child offset past the table", [&](auto& b) { word(b, 28, static_cast<uint32_t>(b.size())); }},
      {"child offset inside the header", [&](auto& b) { word(b, 28, 8); }},
      {"child misaligned", [&](auto& b) { word(b, 28, 37); }},
      {"sentence not a multiple of 12", [&](auto& b) { word(b, 60, 8); }},
      {"phrase type above 4", [&](auto& b) { word(b, 84, 9u << 24); }},
      {"huge fixed records", [&](auto& b) { word(b, 36 + 12, 0x80000000u); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    EXPECT_FALSE(SndDb::Validate(b.data(), b.size(), &why)) << c.what;
    SndDb db;
    std::array<uint8_t, 48> nodes{};
    EXPECT_FALSE(db.Init(b.data(), b.size(), "pp.sdb", nodes.data(), nodes.size(), nullptr)) << c.what;
    SndDb::ConditionNode* r = db.BeginConditions();
    const int32_t key = 5;
    db.SetConditions(&key, 1, r);
    SndDb::Sentence s;
    EXPECT_EQ(db.GetSentence(r, &s), -1) << c.what;
  }

  Table deep = Leaf({Plain(1)});
  for (int i = 0; i < SndDb::kMaxDepth + 2; ++i) {
    Table up;
    up.records.push_back(Branch(0, std::move(deep)));
    deep = std::move(up);
  }
  const std::vector<uint8_t> tooDeep = SdbWriter::Write(deep);
  EXPECT_FALSE(SndDb::Validate(tooDeep.data(), tooDeep.size(), &why));
  EXPECT_STREQ(why, "tables nested too deep");
  EXPECT_FALSE(SndDb::Validate(nullptr, 0, &why));
}

}  // namespace snddb_test
