// Metafiles: the record walker with its checks, the compiler and the asset
// pass, the compiled metafile and the metafile view.
#include "common/fw/UxMetafile.h"

#include <cstring>
#include <new>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxMetafilePrims.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

using KyrCore::zprintf;

const uint16_t* MetafileParser::_opcodeTable = gMetafileOpcodeTable;

MetafileMgr gMetafileMgr;

namespace {

template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// The walker.

MetafileParser::MetafileParser(int metafileID)
    : _opcodeCounter(nullptr), _metafileAsset(nullptr), _metafileID(metafileID) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(metafileID);
  if (!h) return;
  auto* bytes = reinterpret_cast<const uint8_t*>(h);
  _metafileAsset = reinterpret_cast<const MetafileAsset*>(bytes + sizeof(UxAssetHeader));
  _opcodeCounter = bytes + sizeof(MetafileAssetTemplate);
  _end = bytes + sizeof(UxAssetHeader) + h->size;
  if (h->type != cAssetMetafile || h->size < sizeof(MetafileHeader)) _end = nullptr;  // refused by Check
}

bool MetafileParser::Check() const {
  if (!_metafileAsset) {
    zprintf("<< err: metafile %d is not in the asset database\n", _metafileID);
    return false;
  }
  if (!_end) {
    zprintf("<< err: asset %d is not a metafile\n", _metafileID);
    return false;
  }
  const MetafileHeader head = Load<MetafileHeader>(reinterpret_cast<const uint8_t*>(_metafileAsset));
  if (head.version != cMetafileVersion) {
    zprintf("<< err: metafile %d has version %u, not %u\n", _metafileID, head.version, cMetafileVersion);
    return false;
  }
  const uint8_t* p = _opcodeCounter;
  for (;;) {
    const uint32_t offset = static_cast<uint32_t>(p - _opcodeCounter);
    if (static_cast<size_t>(_end - p) < sizeof(MetafileOperands_Base)) {
      zprintf("<< err: metafile %d has no End record\n", _metafileID);
      return false;
    }
    const uint16_t op = Load<uint16_t>(p);
    if (op == cMetaOp_End) return true;
    const uint32_t len = RecordBytes(op);
    if (len == 0) {
      zprintf("<< err: metafile %d: unknown opcode %u at record offset %u\n", _metafileID, op, offset);
      return false;
    }
    if (static_cast<size_t>(_end - p) < len) {
      zprintf("<< err: metafile %d: record %u at offset %u runs past the asset\n", _metafileID, op, offset);
      return false;
    }
    p += len;
  }
}

bool MetafileParser::Parse() {
  if (!Check()) return false;
  for (uint16_t op = Load<uint16_t>(_opcodeCounter); op != cMetaOp_End; op = Load<uint16_t>(_opcodeCounter)) {
    DoOpcode(op);
    _opcodeCounter += RecordBytes(op);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The compiler.

MetafileCompiler::MetafileCompiler(int metafileID, Metafile* metafile)
    : MetafileParser(metafileID), _metafile(metafile) {}

namespace {

template <class P>
MetafilePrim* Make(MetafileCompiler* c) {
  UxMemoryPool* pool = c->_metafile->View() ? c->_metafile->View()->pool : nullptr;
  void* mem = MetafilePrim::operator new(sizeof(P), pool);
  return mem ? ::new (mem) P(c) : nullptr;
}

}  // namespace

void MetafileCompiler::DoOpcode(uint16_t opcode) {
  MetafilePrim* p = nullptr;
  switch (opcode) {
    case cMetaOp_Line: p = Make<MetafileLinePrim>(this); break;
    case cMetaOp_GradLine: p = Make<MetafileGradLinePrim>(this); break;
    case cMetaOp_Tri: p = Make<MetafileTriPrim>(this); break;
    case cMetaOp_GradTri: p = Make<MetafileGradTriPrim>(this); break;
    case cMetaOp_Rect: p = Make<MetafileRectPrim>(this); break;
    case cMetaOp_GradRect: p = Make<MetafileGradRectPrim>(this); break;
    case cMetaOp_TexRect: p = Make<MetafileTexRectPrim>(this); break;
    case cMetaOp_GradTexRect: p = Make<MetafileGradTexRectPrim>(this); break;
    case cMetaOp_Text: p = Make<MetafileTextPrim>(this); break;
    case cMetaOp_FormText: p = Make<MetafileFormTextPrim>(this); break;
    case cMetaOp_MoveTo: p = Make<MetafileMoveToPrim>(this); break;
    case cMetaOp_SetTransMode: p = Make<MetafileSetTransModePrim>(this); break;
    case cMetaOp_SetSpaceAfter: p = Make<MetafileSetSpaceAfterPrim>(this); break;
    case cMetaOp_SetFont: p = Make<MetafileSetFontPrim>(this); break;
    case cMetaOp_SetTextColor: p = Make<MetafileSetTextColorPrim>(this); break;
    case cMetaOp_Quad: p = Make<MetafileQuadPrim>(this); break;
    case cMetaOp_GradQuad: p = Make<MetafileGradQuadPrim>(this); break;
    case cMetaOp_GradCycleQuad: p = Make<MetafileGradCycleQuadPrim>(this); break;
    case cMetaOp_MetaText: p = Make<MetafileMetaTextPrim>(this); break;
    case cMetaOp_SetTextScale: p = Make<MetafileSetTextScalePrim>(this); break;
    case cMetaOp_TexQuad: p = Make<MetafileTexQuadPrim>(this); break;
    case cMetaOp_KMI: p = Make<MetafileKMIPrim>(this); break;
    default: break;  // Begin, NOP
  }
  if (p) _metafile->AddPrim(p);
}

// ---------------------------------------------------------------------------
// The asset pass.

MetafileAssetParser::MetafileAssetParser(int metafileID, UxReferencedAssetType* assets, const int32_t* parms)
    : MetafileParser(metafileID), _assets(assets), _parms(parms) {}

void MetafileAssetParser::DoOpcode(uint16_t opcode) {
  uint32_t texAt, clutAt = 0;
  switch (opcode) {
    case cMetaOp_TexRect: texAt = 20, clutAt = 24; break;
    case cMetaOp_GradTexRect: texAt = 32, clutAt = 36; break;
    case cMetaOp_TexQuad: texAt = 28, clutAt = 32; break;
    case cMetaOp_KMI: texAt = 24; break;
    default: return;
  }
  const auto resolve = [this](int32_t id) { return _parms && id < 0 && id >= -4 ? _parms[~id] : id; };
  const int32_t texID = resolve(Load<int32_t>(Record() + texAt));
  const int32_t clutID = clutAt ? resolve(Load<int32_t>(Record() + clutAt)) : 0;
  if (texID == 0) return;
  UxAssetHeader* h = UxAssetMgr_GetAsset(texID);
  if (!h || h->type < cAsset4BitTexture || h->type > cAssetBkgndTexture) return;
  const uint32_t depth = reinterpret_cast<UxTextureAsset*>(h)->depth;
  uint32_t texType, clutType;
  if (depth == 16) {
    texType = cAsset16BitTexture;
    clutType = 0;
  } else {
    texType = depth / 8 + 2;
    clutType = depth / 8;
  }
  UxAssetMgr_AddVRAMAssetToList(_assets, texType, texID);
  if (clutID != 0) UxAssetMgr_AddVRAMAssetToList(_assets, clutType, clutID);
}

// ---------------------------------------------------------------------------
// The compiled metafile.

void Metafile::Init(uxview* view, int metafileID) {
  _view = view;
  _prims = _tailPrim = _iterPrim = nullptr;
  _metafileID = metafileID;
  _metaW = _metaH = 0;
  _dw = _dh = 0;
  MetafileCompiler compiler(metafileID, this);
  if (compiler._metafileAsset) {
    const MetafileHeader head = Load<MetafileHeader>(reinterpret_cast<const uint8_t*>(compiler._metafileAsset));
    _metaW = head.viewW;
    _metaH = head.viewH;
  }
  SyncSize();
  compiler.Parse();
}

void Metafile::SyncSize() {
  const UxViewAttr* a = _view ? UxView_Attr(_view) : nullptr;
  _dw = a ? int32_t(a->width) - _metaW : 0;
  _dh = a ? int32_t(a->height) - _metaH : 0;
}

void Metafile::Changed() {
  SyncSize();
  for (MetafilePrim* p = _prims; p; p = p->GetNext()) p->Changed();
}

void Metafile::Execute() {
  if (!_view) return;
  const UxViewAttr* a = UxView_Attr(_view);
  const uint32_t state = cMetaOp_ExecuteAlways |
                         (a->selected ? cMetaOp_ExecuteIfSelected : cMetaOp_ExecuteIfDeselected) |
                         (a->enabled ? cMetaOp_ExecuteIfEnabled : cMetaOp_ExecuteIfDisabled);
  for (MetafilePrim* p = _prims; p; p = p->GetNext())
    if (p->GetExecuteMask() & state) p->Execute();
}

void Metafile::AddPrim(MetafilePrim* prim) {
  if (!_prims)
    _prims = prim;
  else
    _tailPrim->SetNext(prim);
  _tailPrim = prim;
}

int Metafile::ResolveID(int id) const {
  if (id >= 0) return id;
  const int index = ~id;
  if (index > 3 || !_view || UxView_Attr(_view)->type != cViewMetafile) return 0;
  return reinterpret_cast<const UxMetafileView*>(_view)->attr.parms[index];
}

void Metafile::ParseAssets(int metafileID, UxReferencedAssetType* list) {
  MetafileAssetParser parser(metafileID, list);
  parser.Parse();
}

// ---------------------------------------------------------------------------
// Parse procedures.

void MetafileMgr::SetParseProcTable(MetafileParseProc* procs, int32_t count) {
  _parseProcTable = procs;
  _numParseProcs = count;
}

MetafileParseProc MetafileMgr::GetParseProc(int index) const {
  if (_numParseProcs < 1 || !_parseProcTable || index < 0 || index >= _numParseProcs) return nullptr;
  return _parseProcTable[index];
}

// ---------------------------------------------------------------------------
// The metafile view.

void UxMetafileView_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* v = reinterpret_cast<UxMetafileView*>(view);
  v->head.drawProc = UxMetafileView_DrawProc;
  v->head.sizeProc = UxMetafileView_SizeProc;
  v->head.locateProc = UxMetafileView_LocateProc;
  v->metafile.Init(view, v->attr.metafileID);
}

void UxMetafileView_Destroy(uxview*) {}

void UxMetafileView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  UxMetafileViewAttr a;
  std::memcpy(&a, attr, sizeof a);
  MetafileAssetParser parser(a.metafileID, list, a.parms);
  parser.Parse();
}

void UxMetafileView_DrawProc(uxview* view) { reinterpret_cast<UxMetafileView*>(view)->metafile.Execute(); }

void UxMetafileView_SizeProc(uxview* view, int32_t, int32_t) {
  reinterpret_cast<UxMetafileView*>(view)->metafile.Changed();
}

void UxMetafileView_LocateProc(uxview* view, int32_t, int32_t) {
  reinterpret_cast<UxMetafileView*>(view)->metafile.Changed();
}

int32_t UxMetafileView_GetParameter(uxview* view, int index) {
  if (index < 0 || index > 3) return 0;
  return reinterpret_cast<UxMetafileView*>(view)->attr.parms[index];
}
