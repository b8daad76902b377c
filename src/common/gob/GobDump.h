// A readable listing of a whole archive, written to a W::Log.
#pragma once

#include "common/gob/Gob.h"
#include "common/gob/Meta.h"
#include "common/w/Log.h"

namespace Gobs {

class TermDumpCallBack {
 public:
  virtual ~TermDumpCallBack() = default;
  virtual void Dump(W::Log& log, ElementFull& element) = 0;
};

class GobDumpCallBack : public GobTraverser::CallBack {
 public:
  GobDumpCallBack(Gob* gob, W::Log& log, MetaRegistry* metaRegistry, Bf::BlobStore* blobStore,
                  TermDumpCallBack* termDumpCallBack);
  void EnterNode(Node& node, const char* name, int index) override;
  void LeaveNode(Node& node) override;
  void Element(ElementFull& element) override;

  W::Log& log;
  MetaRegistry* metaRegistry;
  TermDumpCallBack* termDumpCallBack;
};

class GobDump : public GobTraverser {
 public:
  GobDump(Gob* gob, W::Log& log, MetaRegistry* metaRegistry = nullptr, Bf::BlobStore* blobStore = nullptr,
          TermDumpCallBack* termDumpCallBack = nullptr);
  ~GobDump() override;
  GobDump(const GobDump&) = delete;
  GobDump& operator=(const GobDump&) = delete;

  W::Log& log;
};

}  // namespace Gobs
