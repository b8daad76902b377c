#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "ModelTestUtil.h"

using namespace KyrEngine;
using namespace ModelTest;
using KyrMath::Vector3;

namespace {

// A textured box and an untextured ramp in one model.
Kmic::Mesh TwoMaterials() {
  Kmic::Mesh m = Kmic::Box("crate", Vector3(-10, -10, -10), Vector3(10, 10, 10), {255, 255, 255, 255}, "checker");
  m.Append(Kmic::Ramp("ramp", 12, 20, 8, {200, 60, 40, 255}, ""));
  m.name = "crate";
  return m;
}

class ZModelTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Host::Diag::Count(), 0u); }

  // Two frames of the model seen from the front; the picture.
  std::vector<uint8_t> Draw(Rig& rig, ZModel* m) {
    rig.cam->SetShot(Vector3(25, -60, 30), Vector3(0, 0, 0), Vector3(0, 0, 1));
    for (int f = 0; f < 3; ++f) {
      rig.BeginFrame();
      rig.rc->AddModelPackets(*m);
      rig.EndFrame();
    }
    return Rig::Picture();
  }
};

TEST_F(ZModelTest, RelocationAtTwoAddressesDrawsTheSame) {
  const std::vector<uint8_t> image = CompileOrDie(TwoMaterials(), 0x00123450);
  std::vector<uint8_t> pictures[2];
  ZModel* models[2];
  for (int k = 0; k < 2; ++k) {
    Rig rig;
    rig.AddTexture("checker", {250, 250, 250, 255}, {30, 160, 30, 255});
    void* at = rig.Place(image, k ? 0x2A0 : 0);
    ZModel* m = rig.rc->LoadModel(at, static_cast<uint32_t>(image.size()), rig.txMan, nullptr, 0.0f, true);
    ASSERT_NE(m, nullptr);
    models[k] = m;
    EXPECT_EQ(m->target, Host::Mem::ToAddr(m));
    EXPECT_EQ(m->TextureRef(0)->textureEntryIndex, 0);
    // A second relocation changes nothing.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(m), reinterpret_cast<uint8_t*>(m) + image.size());
    EXPECT_NE(rig.rc->LoadModel(m, rig.txMan, nullptr, 0.0f, true), nullptr);
    EXPECT_EQ(std::memcmp(before.data(), m, image.size()), 0);
    pictures[k] = Draw(rig, m);
  }
  EXPECT_NE(Host::Mem::ToAddr(models[0]), Host::Mem::ToAddr(models[1]));
  EXPECT_GT(Rig::Drawn(pictures[0]), 5000u);
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(ZModelTest, RelocationMovesEveryPointerAndKeepsNullsNull) {
  Rig rig;
  const std::vector<uint8_t> image = CompileOrDie(TwoMaterials(), 0x100);
  auto* m = static_cast<ZModel*>(rig.Place(image));
  const uint32_t d = Host::Mem::ToAddr(m) - 0x100;
  std::vector<uint32_t> addrs;
  const auto* list0 = reinterpret_cast<const ZRefPacket*>(image.data() + (m->modelFrame[0].packetRef.addr - 0x100));
  for (uint32_t i = 0; i < m->nPackets; ++i) addrs.push_back(list0[i].dmaTag.ADDR);
  const uint32_t common = m->commonPacketData.addr;
  ASSERT_TRUE(m->Relocate(static_cast<uint32_t>(image.size())));
  EXPECT_EQ(m->commonPacketData.addr, common + d);
  for (uint32_t i = 0; i < m->nPackets; ++i) EXPECT_EQ(m->modelFrame[0].packetRef.get()[i].dmaTag.ADDR, addrs[i] + d);
  EXPECT_EQ(m->bones.addr, 0u);
  EXPECT_EQ(m->dynamicObjects.addr, 0u);
  EXPECT_EQ(m->dynamicPacketRef.addr, 0u);
  EXPECT_EQ(m->appData.addr, 0u);
}

// Images that are truncated, inconsistent or misplaced are refused with a
// diagnostic before anything is written.
TEST_F(ZModelTest, UnsoundImagesAreRefusedUntouched) {
  Rig rig;
  const std::vector<uint8_t> good = CompileOrDie(TwoMaterials(), 0);
  ZModel h;
  std::memcpy(static_cast<void*>(&h), good.data(), sizeof h);
  const uint32_t list0 = h.modelFrame[0].packetRef.addr;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    uint32_t bufferCut;  // bytes missing from the buffer
    uint32_t skew;
  } cases[] = {
      {"truncated file", [](std::vector<uint8_t>&) {}, 64, 0},
      {"zero size", [](std::vector<uint8_t>& b) { std::memset(b.data(), 0, 4); }, 0, 0},
      {"list outside", [&](std::vector<uint8_t>& b) {
         uint32_t v = 0x7FFFFFF0u;
         std::memcpy(b.data() + offsetof(ZModel, modelFrame), &v, 4);
       }, 0, 0},
      {"element outside", [&](std::vector<uint8_t>& b) {
         uint32_t v = h.fileSize + 0x100;
         std::memcpy(b.data() + list0 + 4, &v, 4);
       }, 0, 0},
      {"no RET", [&](std::vector<uint8_t>& b) {
         const uint32_t last = list0 + 16 * (h.nPackets - 1);
         b[last + 3] = static_cast<uint8_t>((b[last + 3] & 0x8F) | (cTagREF << 4));
       }, 0, 0},
      {"texture index", [&](std::vector<uint8_t>& b) {
         int16_t v = 5;
         std::memcpy(b.data() + h.contextRefList.addr, &v, 2);
       }, 0, 0},
      {"context outside", [&](std::vector<uint8_t>& b) {
         uint32_t v = h.fileSize;
         std::memcpy(b.data() + h.contextRefList.addr + 4, &v, 4);
       }, 0, 0},
      {"misaligned", [](std::vector<uint8_t>&) {}, 0, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    void* m = rig.Place(bytes, c.skew);
    Host::Diag::Clear();
    EXPECT_EQ(rig.rc->LoadModel(m, static_cast<uint32_t>(bytes.size() - c.bufferCut), rig.txMan, nullptr, 0.0f, true),
              nullptr)
        << c.what;
    EXPECT_EQ(std::memcmp(m, bytes.data(), bytes.size()), 0) << c.what;
  }
  // An image that was never relocated is not taken as it lies.
  auto* m = rig.Place(good);
  EXPECT_EQ(rig.rc->LoadModel(m, static_cast<uint32_t>(good.size()), rig.txMan, nullptr, 0.0f, false), nullptr);
}

TEST_F(ZModelTest, MaterialContextsTakeTheirTexturesAndTheLodBias) {
  Rig rig;
  rig.AddTexture("checker", {250, 250, 250, 255}, {30, 160, 30, 255});
  const std::vector<uint8_t> image = CompileOrDie(TwoMaterials());
  ZModel* m = rig.rc->LoadModel(rig.Place(image), rig.txMan, nullptr, 0.0f, true);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->ContextCount(), 2);
  auto ctx = [&](int i) {
    return Host::Mem::FromAddr<KmiPacketFullContext>(m->commonPacketData.addr + m->ContextRef(i)->offset);
  };
  KyrGsTex0 tex0;
  std::memcpy(&tex0, &ctx(0)->tex01, 8);
  EXPECT_EQ(tex0.TBP0, rig.txMan->Entry(0)->dbp[0][0]);
  EXPECT_EQ(m->ContextRef(1)->trin, -1);

  // A bias of -0.5 on K 0 gives -8 (0xFF8); biases add to what the file holds.
  KmiPacketFullContext* c = ctx(1);
  KyrGsTex1 t1;
  std::memcpy(&t1, &c->tex11, 8);
  t1.K = 0;
  std::memcpy(&c->tex11, &t1, 8);
  rig.rc->SetupMaterialContext(c, -1, rig.txMan, -0.5f);
  std::memcpy(&t1, &c->tex11, 8);
  EXPECT_EQ(t1.K, 0xFF8u);
  rig.rc->SetupMaterialContext(c, -1, rig.txMan, -0.5f);
  std::memcpy(&t1, &c->tex11, 8);
  EXPECT_EQ(t1.K, 0xFF0u);

  // A name the store does not hold resolves to -1.
  testing::internal::CaptureStdout();
  ZModel* other = rig.rc->LoadModel(rig.Place(CompileOrDie(Kmic::Box("b", Vector3(0, 0, 0), Vector3(1, 1, 1), {}, "nosuch"))),
                                    rig.txMan, nullptr, 0.0f, true);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING : Texture \"nosuch\" failed to load!"),
            std::string::npos);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->TextureRef(0)->textureEntryIndex, -1);
}

TEST_F(ZModelTest, CulledModelAddsNothingAndAMovingModelUploadsItsMatrix) {
  Rig rig;
  rig.AddTexture("checker", {250, 250, 250, 255}, {30, 160, 30, 255});
  ZModel* m = rig.rc->LoadModel(rig.Place(CompileOrDie(TwoMaterials())), rig.txMan, nullptr, 0.0f, true);
  ASSERT_NE(m, nullptr);
  rig.cam->SetShot(Vector3(0, -100, 0), Vector3(0, 0, 0), Vector3(0, 0, 1));
  rig.BeginFrame();
  VifDmaConstructor* list = rig.rc->GetConstructionVDC();
  const uint32_t before = list->GetDmaSize();
  KyrMath::Matrix44 away;
  away.m[3][1] = -500.0f;  // behind the camera
  rig.rc->AddMovingCulledModelPackets(m, rig.cam, away, nullptr);
  rig.rc->AddCulledModelPackets(m, rig.cam, nullptr);  // in view: mode, CALL
  const uint32_t added = list->GetDmaSize() - before;
  EXPECT_EQ(added, 32u + 16u);  // the clip-mode upload and the CALL only
  const auto* call = reinterpret_cast<const ZRefPacket*>(list->dmaTop - 16);
  EXPECT_EQ(call->dmaTag.ID, cTagCALL);
  EXPECT_EQ(call->dmaTag.ADDR, m->modelFrame[rig.rc->iFrame & 1].packetRef.addr);
  rig.EndFrame();
}

// A skinned model: each character draws a copy of its own, whose bone
// matrices are written into the packet data of the frame being built.
TEST_F(ZModelTest, SkinnedCopiesKeepTheirOwnBoneMatrices) {
  Rig rig;
  ZModel* m = rig.rc->LoadModel(rig.Place(CompileOrDie(Kmic::SkinnedArm("arm", 3, 10, 2, {}, ""))), rig.txMan,
                                nullptr, 0.0f, true);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->bones.addr, 0u);
  EXPECT_EQ(m->bones->nBones, 3u);
  ZModel* a = m->Duplicate(&rig.alloc);
  ZModel* b = m->Duplicate(&rig.alloc);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Check(a->fileSize, false));
  EXPECT_EQ(a->bones->Bone(1)->absOffset.x, 10.0f);
  KyrMath::Matrix44 mats[3];
  for (auto& M : mats) M.m[3][2] = 7.0f;
  a->WriteSkeletonToPackets(1, mats, 3);
  const uint32_t place = a->bones->Bone(2)->packetMtxOffsets.get()[0];
  auto at = [&](ZModel* x, int f) { return Host::Mem::FromAddr<float>(x->modelFrame[f].packetData.addr + place); };
  EXPECT_EQ(at(a, 1)[14], 7.0f);
  EXPECT_EQ(at(a, 0)[14], 0.0f);  // the other parity is untouched
  EXPECT_EQ(at(b, 1)[14], 0.0f);  // and so is the other character
  EXPECT_EQ(at(m, 1)[14], 0.0f);
  // The copy draws: its frame list calls the bone upload in its own data.
  const ZRefPacket* list = a->modelFrame[1].packetRef.get();
  EXPECT_EQ(list[1].op.IMMEDIATE, cOpUploadBoneMatrixAll);
  EXPECT_EQ(list[1].dmaTag.ADDR, a->modelFrame[1].packetData.addr);
}

// The skinned program draws the copy with the matrices written for the frame:
// the identity pose shows the arm straight, a turned last bone bends it.
TEST_F(ZModelTest, SkinnedModelDrawsWithItsBoneMatrices) {
  Rig rig;
  ZModel* m = rig.rc->LoadModel(rig.Place(CompileOrDie(Kmic::SkinnedArm("arm", 3, 10, 3, {230, 120, 60, 255}, ""))),
                                rig.txMan, nullptr, 0.0f, true);
  ASSERT_NE(m, nullptr);
  rig.cam->SetShot(Vector3(15, -60, 0), Vector3(15, 0, 0), Vector3(0, 0, 1));
  auto program = [&](const void* chain) {
    ZRefPacket head;
    std::memcpy(&head, chain, sizeof head);
    head.dmaTag.ID = cTagREF;
    head.dmaTag.ADDR = (Host::Mem::ToAddr(chain) & 0x0FFFFFFFu) + 16;
    head.op.CMD = cVifFLUSHE;
    rig.rc->AddTag(head);
  };
  auto draw = [&](float bend) {
    KyrMath::Matrix44 bones[3];
    // Bone 2 turned about the z axis through its pivot (20, 0, 0).
    const float c = std::cos(bend), s = std::sin(bend);
    bones[2].m[0][0] = c;
    bones[2].m[0][1] = s;
    bones[2].m[1][0] = -s;
    bones[2].m[1][1] = c;
    bones[2].m[3][0] = 20.0f - 20.0f * c;
    bones[2].m[3][1] = -20.0f * s;
    for (int f = 0; f < 3; ++f) {
      VifDmaConstructor* d = rig.BeginFrame();
      KyrMath::Matrix44 dir, col;
      for (int r = 0; r < 3; ++r) {
        dir.m[r][0] = 0.0f, dir.m[r][1] = 1.0f, dir.m[r][2] = 0.0f, dir.m[r][3] = 1.0f;
        col.m[r][0] = col.m[r][1] = col.m[r][2] = 0.6f, col.m[r][3] = 1.0f;
      }
      col.m[3][0] = col.m[3][1] = col.m[3][2] = 0.5f;
      VifDmaConstructor* list = rig.rc->GetConstructionVDC();
      Packets::AddDrawContextUpload(d, list, cVu1LightMatrix0, dir);
      Packets::AddDrawContextUpload(d, list, cVu1LightMatrix1, col);
      program(GetKyrVu1MicroCodeSkin());
      m->WriteSkeletonToPackets(rig.rc->iFrame & 1, bones, m->bones->nBonesTillLastUsed);
      rig.rc->AddModelPackets(*m);
      program(GetKyrVu1MicroCode());
      rig.EndFrame();
    }
    return Rig::Picture();
  };
  const std::vector<uint8_t> straight = draw(0.0f);
  const std::vector<uint8_t> bent = draw(1.2f);
  EXPECT_GT(Rig::Drawn(straight), 3000u);
  EXPECT_NE(straight, bent);
  // The straight arm's tip (x 30) lies right of the picture centre at its
  // height; the bent one leaves that place.
  auto at = [](const std::vector<uint8_t>& px, int x, int y) { return &px[(size_t(y) * 640 + x) * 4]; };
  int tipX = -1;
  for (int x = 639; x >= 320 && tipX < 0; --x)
    if (at(straight, x, 224)[0] != 20) tipX = x;
  ASSERT_GT(tipX, 400);
  EXPECT_EQ(at(bent, tipX - 5, 224)[0], 20);
}

}  // namespace
