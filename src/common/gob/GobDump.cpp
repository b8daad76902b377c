#include "common/gob/GobDump.h"

#include <cstdlib>

namespace Gobs {

GobDumpCallBack::GobDumpCallBack(Gob* g, W::Log& l, MetaRegistry* registry, Bf::BlobStore* store,
                                 TermDumpCallBack* term)
    : CallBack(g, store), log(l), metaRegistry(registry), termDumpCallBack(term) {}

void GobDumpCallBack::EnterNode(Node& node, const char* name, int index) {
  log.PrintIndent();
  if (index >= 0) log.Print("[%d] ", index);
  log.Print("%s: numberElements(%d), elementSize(%d)", name ? name : "node", static_cast<int>(node.NumberElements()),
            static_cast<int>(node.ElementSize()));
  log.NewLine(1);
  log("{");
  log += 2;
}

void GobDumpCallBack::LeaveNode(Node&) {
  log -= 2;
  log("}");
}

void GobDumpCallBack::Element(ElementFull& e) {
  const char* name = e.parent.Name(e.index);
  log.PrintIndent();
  log.Print("[%d]: %s", static_cast<int>(e.index), name ? name : "");

  void* blobBuffer = nullptr;
  switch (e.format) {
    case Gobs::Element::cData:
    case Gobs::Element::cRef:
      log.Print(" = ");
      break;
    case Gobs::Element::cLink:
      log.Print(" -> ");
      break;
    case Gobs::Element::cBlob: {
      const Bf::BlobRef ref = e.BlobRef();
      log.Print(" blob(%ld, @%ld) = ", static_cast<long>(ref.size), static_cast<long>(ref.offset));
      if (blobStore && ref.size != 0) {
        // Room past the blob keeps typed reads and texts inside the buffer.
        blobBuffer = std::calloc(1, uint64_t{ref.size} + 16);
        e.data = blobBuffer ? blobStore->Read(ref, blobBuffer, ref.size) : nullptr;
      }
      break;
    }
    case Gobs::Element::cFileName:
      log.Print(" = \"%s\"", e.String() ? e.String() : "");
      break;
    default:
      log.Print("??");
      break;
  }

  switch (e.type) {
    case Gobs::Element::cbool:
      log.Print("%s", e.Bool() ? "TRUE" : "FALSE");
      break;
    case Gobs::Element::cint:
    case Gobs::Element::cId:
      log.Print("%d", e.Int());
      break;
    case Gobs::Element::cfloat:
      log.Print("%.2f", static_cast<double>(e.Float()));
      break;
    case Gobs::Element::cVector3: {
      const KyrMath::Vector3 v = e.Vector3();
      log.Print("( %.2f, %.2f, %.2f )", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
      break;
    }
    case Gobs::Element::cVector2: {
      const KyrMath::Vector2 v = e.Vector2();
      log.Print("( %.2f, %.2f )", static_cast<double>(v.x), static_cast<double>(v.y));
      break;
    }
    case Gobs::Element::cString:
      log.Print("%s", e.String() ? e.String() : "(null)");
      break;
    case Gobs::Element::cTerm:
      if (termDumpCallBack) termDumpCallBack->Dump(log, e);
      break;
    case Gobs::Element::cObject:
    case Gobs::Element::cArray: {
      Meta* meta = metaRegistry ? metaRegistry->Get(e.userType) : nullptr;
      if (!metaRegistry) {
        log.Print("warning.. no metaRegistry - cannot dump object");
      } else if (!meta) {
        log.Print("warning.. unrecognized type %ld", static_cast<long>(e.userType));
      } else if (e.type == Gobs::Element::cObject) {
        void* object = meta->ExpandPtr(e.data);
        meta->Dump(log, object, nullptr, true);
        meta->Delete(object, 1);
      } else {
        const unsigned int stride = meta->Sizeof();
        const unsigned int count = stride ? e.size / stride : 0;
        void* array = meta->ExpandArray(e.data, count, stride);
        meta->DumpArray(log, array, count, nullptr, true);
        meta->Delete(array, count);
      }
      break;
    }
    case Gobs::Element::cNode:
      log.Print("error(node)");
      break;
    default:
      log.Print("?");
      break;
  }
  log.NewLine(1);
  std::free(blobBuffer);
}

GobDump::GobDump(Gob* gob, W::Log& l, MetaRegistry* metaRegistry, Bf::BlobStore* blobStore,
                 TermDumpCallBack* termDumpCallBack)
    : GobTraverser(gob, nullptr), log(l) {
  _callBack = new GobDumpCallBack(gob, l, metaRegistry, blobStore, termDumpCallBack);
  _callBack->traverser = this;
}

GobDump::~GobDump() { delete _callBack; }

}  // namespace Gobs
