#include "common/SndDB/SndDb.h"

#include <algorithm>
#include <cstdio>

namespace BlobTable {

namespace {
struct DirEntry {
  uint32_t length, offset, key;
};
const DirEntry* Directory(const Header* t) { return reinterpret_cast<const DirEntry*>(t + 1); }
}  // namespace

uint8_t* GetRecord(const Header* table, uint32_t i, uint32_t* len) {
  if (!table || i >= table->numberRecords) return nullptr;
  auto* base = reinterpret_cast<uint8_t*>(const_cast<Header*>(table));
  if (table->recordLn != 0) {
    if (len) *len = table->recordLn;
    return base + sizeof(Header) + static_cast<size_t>(i) * table->recordLn;
  }
  const DirEntry& e = Directory(table)[i];
  if (len) *len = e.length;
  return base + e.offset;
}

uint32_t GetRecordLn(const Header* table, uint32_t i) {
  uint32_t len = 0;
  return GetRecord(table, i, &len) ? len : 0;
}

bool GetIndexFromMap(const Header* table, uint32_t key, uint32_t* i) {
  if (!table || table->recordLn != 0) return false;
  for (uint32_t k = 0; k < table->numberRecords; ++k)
    if (Directory(table)[k].key == key) {
      *i = k;
      return true;
    }
  return false;
}

}  // namespace BlobTable

using BlobTable::Header;

BlobDB::Node BlobDB::GetNode(const Header* table, uint32_t key) {
  Node node;
  if (!table) return node;
  uint32_t i = key;
  if (table->isIndexMapped && !BlobTable::GetIndexFromMap(table, key, &i)) return node;
  node.ptr = BlobTable::GetRecord(table, i, &node.size);
  if (!node.ptr) return Node{};
  node.leaf = table->tableType == 1;
  node.trueIndex = i;
  return node;
}

BlobDB::Node BlobDB::GetNodeSingleIgnoreMap(uint32_t i) const {
  Node node;
  node.ptr = BlobTable::GetRecord(_header, i, &node.size);
  if (!node.ptr) return Node{};
  node.leaf = _header->tableType == 1;
  node.trueIndex = i;
  return node;
}

BlobDB::Node BlobDB::GetNode(const uint32_t* path, int n) const {
  const Header* table = _header;
  Node node;
  for (int k = 0; k < n; ++k) {
    if (!table || (node.ptr && node.leaf)) return Node{};
    node = GetNode(table, path[k]);
    if (!node.ptr) return Node{};
    table = node.leaf ? nullptr : reinterpret_cast<const Header*>(node.ptr);
  }
  return node;
}

// ---------------------------------------------------------------------------
// Validation

namespace {

bool ValidateTable(const uint8_t* p, size_t bytes, int depth, const char** why) {
  if (depth > SndDb::kMaxDepth) return *why = "tables nested too deep", false;
  if (reinterpret_cast<uintptr_t>(p) % 4 != 0) return *why = "table not 4-byte aligned", false;
  if (bytes < sizeof(Header)) return *why = "table shorter than its header", false;
  const auto* t = reinterpret_cast<const Header*>(p);
  if (t->tableSize < sizeof(Header) || t->tableSize > bytes) return *why = "table size outside its record", false;
  const uint64_t size = t->tableSize, n = t->numberRecords;
  const bool leaf = t->tableType == 1;
  if (t->recordLn != 0 ? n > (size - sizeof(Header)) / t->recordLn : n > (size - sizeof(Header)) / 12)
    return *why = t->recordLn != 0 ? "records run past their table" : "directory runs past its table", false;
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t offset, length;
    if (t->recordLn != 0) {
      offset = sizeof(Header) + i * t->recordLn;
      length = t->recordLn;
    } else {
      const uint8_t* e = p + sizeof(Header) + 12 * i;
      length = reinterpret_cast<const uint32_t*>(e)[0];
      offset = reinterpret_cast<const uint32_t*>(e)[1];
      if (offset < sizeof(Header) + 12 * n) return *why = "record overlaps its table's header", false;
    }
    if (offset + length > size) return *why = "record outside its table", false;
    if (offset % 4 != 0) return *why = "record not 4-byte aligned", false;
    if (leaf) {
      if (length % 12 != 0) return *why = "sentence length not a multiple of 12", false;
      for (uint64_t k = 0; k < length; k += 12)
        if (reinterpret_cast<const SndDbLoc*>(p + offset + k)->type() > 4) return *why = "phrase type above 4", false;
    } else if (!ValidateTable(p + offset, length, depth + 1, why)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool SndDb::Validate(const void* blob, size_t bytes, const char** why) {
  const char* dummy = nullptr;
  if (!why) why = &dummy;
  if (!blob) return *why = "missing", false;
  return ValidateTable(static_cast<const uint8_t*>(blob), bytes, 0, why);
}

bool SndDb::Init(void* blob, size_t blobBytes, const char* name, void* buffer, uint32_t bufferBytes,
                 const uint32_t* familyMap) {
  _buffer = static_cast<ConditionNode*>(buffer);
  _maxNumberNodes = buffer ? bufferBytes / sizeof(ConditionNode) : 0;
  _numberNodes = 0;
  _error = 0;
  _numberUnmatchedConditionNodes = 0;
  _prevFirstParamFamily = 0;
  _paramFamilyMap = familyMap;
  _nonRandomSentence = _nonRandomSubject = -1;
  _testSubjectValue = 0;
  _blobDB._header = nullptr;
  const char* why = nullptr;
  if (!Validate(blob, blobBytes, &why)) {
    std::printf("SndDb: %s: speech database refused (%s)\n", name ? name : "?", why);
    return false;
  }
  _blobDB._header = static_cast<Header*>(blob);
  return true;
}

const char* SndDb::ErrorName(int error) {
  switch (error) {
    case 0: return "none";
    case 1: return "NoSentences";
    case 2: return "UnableToCreateConditions";
    case 3: return "InvalidConditions (or Bad/Missing CD/DVD?)";
    case 4: return "InvalidSubjectType";
    case 5: return "InvalidSubjectValue";
    case 6: return "UnsetSubjectValue";
    case 7: return "InvalidPath";
    default: return "SndDb Error";
  }
}

// ---------------------------------------------------------------------------
// Conditions

SndDb::ConditionNode* SndDb::NewNode(uint32_t key) {
  if (!_buffer || _numberNodes >= _maxNumberNodes) return nullptr;
  ConditionNode* node = &_buffer[_numberNodes++];
  *node = ConditionNode{key, {0, 0, 0, 0}, 0};
  return node;
}

SndDb::ConditionNode* SndDb::BeginConditions() {
  ClearErr();
  return NewNode(0);
}

SndDb::ConditionNode* SndDb::SetConditions(const int32_t* path, int n, ConditionNode* parent) {
  ConditionNode* last = parent;
  for (int k = 0; k < n; ++k) {
    ConditionNode* node = last && last->numberSubNodes < 4 ? NewNode(static_cast<uint32_t>(path[k])) : nullptr;
    if (!node) {
      _error = cErrUnableToCreateConditions;
      return nullptr;
    }
    last->subNodes[last->numberSubNodes++] = static_cast<uint32_t>(node - _buffer) + 1;
    last = node;
  }
  if (!last) _error = cErrUnableToCreateConditions;
  return last;
}

bool SndDb::FindSubNodeBranch(const Header* table, const ConditionNode* cond, Header** child, uint32_t* which) {
  if (!table || cond->numberSubNodes == 0 || table->tableType == 1) return false;
  bool found = false;
  uint32_t best = 0;
  for (uint32_t s = 0; s < cond->numberSubNodes; ++s) {
    const BlobDB::Node node = BlobDB::GetNode(table, NodeAt(cond->subNodes[s])->nodeEnum);
    if (!node.ptr) {
      ++_numberUnmatchedConditionNodes;
      continue;
    }
    if (!found || node.trueIndex < best) {
      found = true;
      best = node.trueIndex;
      *child = reinterpret_cast<Header*>(node.ptr);
      *which = s;
    }
  }
  return found;
}

int SndDb::GetSentences(const ConditionNode* root, Sentence* out, int max) {
  const Header* table = _blobDB._header;
  if (!table || !root) {
    _error = cErrInvalidConditions;
    return 0;
  }
  const ConditionNode* cond = root;
  while (cond->numberSubNodes > 0) {
    Header* child = nullptr;
    uint32_t which = 0;
    if (!FindSubNodeBranch(table, cond, &child, &which)) {
      _error = cErrInvalidConditions;
      return 0;
    }
    table = child;
    cond = NodeAt(cond->subNodes[which]);
  }
  if (table->tableType != 1) {
    _error = cErrInvalidConditions;
    return 0;
  }
  const int n = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(std::max(max, 0)), table->numberRecords));
  for (int i = 0; i < n; ++i) {
    uint32_t len = 0;
    out[i].phrases = reinterpret_cast<SndDbLoc*>(BlobTable::GetRecord(table, static_cast<uint32_t>(i), &len));
    out[i].numberPhrases = len / sizeof(SndDbLoc);
  }
  if (n == 0) _error = cErrNoSentences;
  return n;
}

// ---------------------------------------------------------------------------
// Choice

namespace {
// Only a sentence that opens with an attribute phrase carries the shuffle
// position and the frequency rules; a plain first phrase's second word is
// its size and must not be written.
bool HasAttributes(const SndDb::Sentence& s) { return s.numberPhrases > 0 && s.phrases[0].type() != 0; }
}  // namespace

bool SndDb::Eligible(const SndDbLoc& first) {
  switch (first.frequencyMode()) {
    case cFreqOnce: return !first.oneTimeDone();
    case cFreqRare: return Rand() % 100 < 21;
    case cFreqNever: return false;
    default: return true;
  }
}

int SndDb::GetSentence(const ConditionNode* root, Sentence* out) {
  ClearErr();
  Sentence sentences[kMaxSentences];
  const int count = GetSentences(root, sentences, kMaxSentences);
  if (count <= 0) return -1;
  int choice = -1;
  bool shuffled = true;
  for (int i = 0; i < count; ++i) shuffled = shuffled && HasAttributes(sentences[i]);
  if (_nonRandomSentence >= 0) {
    choice = _nonRandomSentence % count;
  } else if (count == 1) {
    choice = 0;
  } else if (!shuffled) {
    choice = static_cast<int>(Rand() % static_cast<uint32_t>(count));
  } else {
    SndDbLoc& counter = sentences[0].phrases[0];
    for (int tries = 1;; ++tries) {
      uint32_t at = counter.shuffleIndex();
      int candidate;
      if (at == 0 || at >= static_cast<uint32_t>(count)) {
        int p[kMaxSentences];
        for (int i = 0; i < count; ++i) p[i] = i;
        for (int k = 1; k < count; ++k) std::swap(p[k], p[Rand() % static_cast<uint32_t>(k)]);
        for (int i = 0; i < count; ++i) sentences[i].phrases[0].setShuffleIndex(static_cast<uint32_t>(p[i]));
        candidate = p[0];
        counter.setShuffleIndex(1);
      } else {
        candidate = static_cast<int>(sentences[at].phrases[0].shuffleIndex());
        counter.setShuffleIndex(at + 1);
      }
      if (candidate >= count) candidate = 0;
      const SndDbLoc& first = sentences[candidate].phrases[0];
      if (!Eligible(first)) {
        if (tries > 2 * count) return -1;
        continue;
      }
      bool accept = _prevFirstParamFamily == 0 || !_paramFamilyMap;
      for (uint32_t k = 0; !accept && k < first.type(); ++k) {
        const uint32_t param = first.param(static_cast<int>(k));
        accept = param != SndDbLoc::kNoSubject && _paramFamilyMap[param] != _prevFirstParamFamily;
      }
      if (accept || tries > count) {
        choice = candidate;
        break;
      }
    }
  }
  *out = sentences[choice];
  if (HasAttributes(*out)) out->phrases[0].setOneTimeDone(true);
  return choice;
}

uint32_t SndDb::PickSubjectParam(const SndDbLoc& loc, uint32_t prevFamily) {
  const uint32_t type = loc.type();
  if (type == 0) return loc.param(0);
  if (_nonRandomSubject >= 0) return loc.param(static_cast<int>(static_cast<uint32_t>(_nonRandomSubject) % type));
  const uint32_t r = Rand() % type;
  uint32_t param = loc.param(static_cast<int>(r));
  for (uint32_t k = 0; k < type; ++k) {
    param = loc.param(static_cast<int>((r + k) % type));
    if (!_paramFamilyMap || param == SndDbLoc::kNoSubject || _paramFamilyMap[param] != prevFamily) return param;
  }
  return param;
}

void SndDb::ResolveSentence(const Sentence& in, Sentence* out, uint32_t capacity, uint32_t subjectKey,
                            const uint32_t* subjectTables, const uint32_t* subjectValues) {
  ClearErr();
  const BlobDB::Node subjects = _blobDB.GetNodeSingle(subjectKey);
  uint32_t copied = 0, family = 0;
  bool haveFamily = false;
  for (uint32_t k = 0; k < in.numberPhrases; ++k) {
    const SndDbLoc& loc = in.phrases[k];
    SndDbLoc resolved = loc;
    if (loc.type() != 0) {
      const uint32_t p = PickSubjectParam(loc, _prevFirstParamFamily);
      if (p == SndDbLoc::kNoSubject) continue;
      if (!subjectTables || !subjects.ptr || subjects.leaf) {
        _error = cErrInvalidSubjectType;
        break;
      }
      const BlobDB::Node category = BlobDB::GetNode(reinterpret_cast<const Header*>(subjects.ptr), subjectTables[p]);
      if (!category.ptr || category.leaf) {
        _error = cErrInvalidSubjectType;
        break;
      }
      if (!subjectValues || subjectValues[p] == 65535) {
        _error = cErrUnsetSubjectValue;
        break;
      }
      const BlobDB::Node subject = BlobDB::GetNode(reinterpret_cast<const Header*>(category.ptr), subjectValues[p]);
      if (!subject.ptr || subject.size < sizeof(SndDbLoc)) {
        _error = cErrInvalidSubjectValue;
        break;
      }
      resolved = *reinterpret_cast<const SndDbLoc*>(subject.ptr);
      if (!haveFamily && _paramFamilyMap) {
        family = _paramFamilyMap[p];
        haveFamily = true;
      }
    }
    if (copied < capacity) out->phrases[copied++] = resolved;
  }
  out->numberPhrases = copied;
  _prevFirstParamFamily = haveFamily ? family : 0;
}
