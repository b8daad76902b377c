// The movie player: three threads (the caller's, which reads and
// demultiplexes the file and sends the sound; the decoder; an idle thread
// that keeps the ready queue turning) and two interrupt handlers (the
// vertical blank, which puts decoded pictures on the display a field at a
// time, and the end of a GIF transfer, which frees a shown picture's slot).
// Threads switch only where they yield or block (always inside a kernel
// call, which the compiler cannot see through, so shared fields are read
// afresh after one); the handlers may run between any two statements of a
// thread, so what they share changes under DIntr/EIntr or in the handlers
// alone.
#include <algorithm>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/SndEngine/SndEngine.h"
#include "common/fw/PadMgr.h"
#include "frontend/movie/Movie.h"
#include "frontend/movie/MovieAudio.h"
#include "frontend/movie/MovieFile.h"
#include "frontend/movie/MoviePackets.h"
#include "platform/dma/Dma.h"
#include "platform/dma/HwRegs.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsRegs.h"
#include "platform/gs/Vsync.h"
#include "platform/gs/libgraph.h"
#include "platform/kernel/Intc.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Thread.h"
#include "platform/mem/Memory.h"
#include "platform/mpeg/libmpeg.h"

namespace Movie {
namespace {

// ---- sizes ----------------------------------------------------------------------

constexpr int kMaxWidth = 720, kMaxHeight = 480;
constexpr int kMaxMacroblocks = (kMaxWidth / 16) * (kMaxHeight / 16);  // 1,350
constexpr int kPictureBytes = kMaxWidth * kMaxHeight * 4;             // 1,382,400
constexpr int kVoSlots = 2;
constexpr int kViBlocks = 256, kViBlockBytes = 2048;
constexpr int kViBytes = kViBlocks * kViBlockBytes;  // 524,288
constexpr int kTimeStamps = 512;
constexpr int kReadRingBytes = 327680;
constexpr int kReadChunk = 65536;  // 32 sectors
constexpr int kMpegWorkBytes = 1557248;
constexpr int kIdleStackBytes = 2048, kDecodeStackBytes = 16384;
constexpr int kAudioRingBytes = 49152;
constexpr int kIopRingBytes = 24576;
constexpr int kPriority = 1;
constexpr uint16_t kSkipButtons = 0x0840;  // Start, Cross

// ---- records --------------------------------------------------------------------

struct ReadBuf {
  uint8_t data[kReadRingBytes];
  int put, count, size;
};
static_assert(sizeof(ReadBuf) == 327692);

struct TimeStamp {
  int64_t pts, dts;  // -1 in both: a free record
  int32_t pos, len;  // the video bytes at ring position pos
};
static_assert(sizeof(TimeStamp) * kTimeStamps == 12288);

// The input channel's registers, saved while the decoder converts colours.
struct DmaEnv {
  uint32_t chcr, madr, qwc, tadr;
  bool held;
};

struct ViBuf {
  uint8_t* data;
  Qw* tag;           // kViBlocks ref tags and a next tag back to the first
  int n;
  int dmaStart, dmaN;  // blocks handed to the channel
  int readBytes;       // bytes written behind them, not yet handed
  int buffSize;
  DmaEnv env;
  int sema;
  bool isActive;       // the channel holds handed blocks
  int64_t totalBytes;
  TimeStamp* ts;
  int n_ts, count_ts, wt_ts;
};

struct VideoDec {
  sceMpeg mpeg;
  ViBuf vibuf;
  int state;  // 0 normal, 1 abort, 2 flush, 3 end
  int hid_endimage, hid_vblank;
};
enum { kNormal = 0, kAbort = 1, kFlush = 2, kEnd = 3 };

struct VoBuf {
  uint8_t* data;
  VoTag* tag;
  int write, count;
  int size;
};

struct Display {
  sceGsDispEnv dispenv;
  int fbp0, fbp1;
  int fb_w, fb_h;
};

// ---- the player's state (one movie at a time) -----------------------------------

struct Buffers {
  uint8_t* voBufData;
  VoTag* voBufTag;
  Qw* viBufTag;
  uint8_t* mpegWork;
  uint8_t* defStack;
  ReadBuf* readBuf;
  uint8_t* audioBuff;
  uint8_t* viBufData;
  uint8_t* videoDecStack;
  TimeStamp* timeStamp;
};

Buffers g_buf;
VideoDec g_videoDec;
VoBuf g_voBuf;
AudioDec g_audio;
Display g_display;
StrFile g_infile;
MovieReport g_report;

bool isWithAudio;
bool isCountVblank;
int vblankCount;
int isFrameEnd;
int isUp;
int handler_error;
int frd;
int g_movieBypassFrame;
int g_decoded;        // pictures decoded
bool g_videoStalled;  // the input ring refused a packet
int g_idleThread = -1, g_decodeThread = -1;

alignas(64) Qw g_packet[64];  // the set-up and clearing packets

void yield() { RotateThreadReadyQueue(kPriority); }

// ---- GIF transfers outside the handlers --------------------------------------------

// Sends `qwords` of g_packet through the GIF (normal mode) and waits.
void sendPacket(Qw* end) {
  const int qwc = static_cast<int>((end - g_packet) / 2);
  Host::Hw::D2_QWC = static_cast<uint32_t>(qwc);
  Host::Hw::D2_MADR = Host::Mem::ToAddr(g_packet);
  Host::Hw::D2_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrStr;
  sceGsSyncPath(0, 0);
}

// Clears both field buffers and the texture area behind them to black.
void clearBuffers() {
  Qw* p = g_packet;
  p = setGIFtag(p, 15, 1, -1, 0, 1, 0xE);
  p = setFRAME_1(p, g_display.fbp0, kFbw, Host::PSMCT32, 0);
  p = setFlatRect(p, Rect{0, 0, kFieldWidth, kFieldHeight}, 0, 0, 0, 128);
  p = setFRAME_1(p, g_display.fbp1, kFbw, Host::PSMCT32, 0);
  p = setFlatRect(p, Rect{0, 0, kFieldWidth, kFieldHeight}, 0, 0, 0, 128);
  p = setFRAME_1(p, kTexBlock / 32, kFbw, Host::PSMCT32, 0);
  p = setFlatRect(p, Rect{0, 0, kMaxWidth, kMaxHeight}, 0, 0, 0, 128);
  sendPacket(p);
}

// ---- the display ---------------------------------------------------------------------

void dispCreate(Display* d, int w, int h) {
  isCountVblank = false;
  vblankCount = 0;
  isFrameEnd = 0;
  isUp = 0;
  handler_error = 0;
  frd = 0;
  d->fb_w = w;
  d->fb_h = h;
  d->fbp0 = 0;
  d->fbp1 = ((h + 31) / 32) * ((w + 63) / 64);
  sceGsResetGraph(0, 1, 2, 1);
  sceGsSetDefDispEnv(&d->dispenv, Host::PSMCT32, 640, 480, 0, 0);
  d->dispenv.dispfb.FBW = kFbw;
  d->dispenv.dispfb.DBX = (w - 640) / 2;
  sceGsPutDispEnv(&d->dispenv);

  sendPacket(setDrawEnv(g_packet, d->fbp0));
}

void dispSwitch(Display* d, int i) {
  d->dispenv.dispfb.FBP = static_cast<uint64_t>(i == 0 ? d->fbp0 : d->fbp1);
  sceGsPutDispEnv(&d->dispenv);
}

// ---- the interrupt handlers -------------------------------------------------------------

void startChain(const uint32_t* chain) {
  Host::Hw::D2_QWC = 0;
  Host::Hw::D2_TADR = Host::Mem::ToAddr(chain);
  Host::Hw::D2_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrModChain | Host::Dma::kChcrStr;
}

int vblankHandler(int) {
  isUp = (Host::Gs::Instance().ReadPriv(Host::GsReg::CSR) & Host::GsReg::kCsrField) ? 1 : 0;
  if (!isCountVblank) return 0;
  ++vblankCount;
  handler_error = sceGsSyncPath(1, 0);
  if (handler_error) return 0;
  if (g_voBuf.count <= 0) {
    ++frd;
    return 0;
  }
  const int i = (g_voBuf.write - g_voBuf.count + g_voBuf.size) % g_voBuf.size;
  VoTag& t = g_voBuf.tag[i];
  if (isUp == 0 && t.status == 2) {
    dispSwitch(&g_display, 0);
    t.status = 1;
    startChain(t.v[1]);
  } else if (isUp == 1 && t.status == 1) {
    dispSwitch(&g_display, 1);
    t.status = 0;
    isFrameEnd = 1;
    startChain(t.v[0]);
  }
  return 0;
}

int handler_endimage(int) {
  if (isFrameEnd) {
    g_voBuf.count = std::max(0, g_voBuf.count - 1);
    isFrameEnd = 0;
    ++g_report.shown;
  }
  return 0;
}

// ---- the video input ring ---------------------------------------------------------------

uint32_t dmaAddr(const void* p) {
  uint32_t a = 0;
  Host::Dma::DmaAddress(p, a);
  return a;
}

void viBufReset(ViBuf* f) {
  f->dmaStart = f->dmaN = 0;
  f->readBytes = 0;
  f->totalBytes = 0;
  f->isActive = false;
  f->env = DmaEnv{};
  f->count_ts = f->wt_ts = 0;
  for (int i = 0; i < f->n_ts; ++i) f->ts[i] = TimeStamp{-1, -1, 0, 0};
  for (int i = 0; i < f->n; ++i) setDMAscTag(f->tag + 2 * i, kViBlockBytes / 16, 3, 0, dmaAddr(f->data + i * kViBlockBytes));
  setDMAscTag(f->tag + 2 * f->n, 0, 2, 0, dmaAddr(f->tag));
  Host::Hw::D4_CHCR = 0;
  Host::Hw::D4_QWC = 0;
  Host::Hw::D4_TADR = dmaAddr(f->tag);
  Host::Hw::D4_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrModChain;
}

void viBufCreate(ViBuf* f, uint8_t* data, Qw* tag, TimeStamp* ts) {
  f->data = data;
  f->tag = tag;
  f->n = kViBlocks;
  f->buffSize = kViBytes;
  f->ts = ts;
  f->n_ts = kTimeStamps;
  SemaParam sp;
  sp.initCount = 1;
  sp.maxCount = 1;
  f->sema = CreateSema(&sp);
  viBufReset(f);
}

// The channel has read every block handed to it (it ended, not held).
bool channelDone(const ViBuf* f) { return !(Host::Hw::D4_CHCR & Host::Dma::kChcrStr) && !f->env.held; }

// Frees the handed blocks once the channel has read them all. Under the sema.
void viBufReclaim(ViBuf* f) {
  if (f->isActive && channelDone(f)) {
    f->dmaStart = (f->dmaStart + f->dmaN) % f->n;
    f->dmaN = 0;
    f->isActive = false;
  }
}

int viBufFree(const ViBuf* f) { return f->buffSize - f->dmaN * kViBlockBytes - f->readBytes; }

// Hands the whole blocks written so far to the channel when it has read all
// it was given; the last one's tag ends the transfer.
void viBufAddDMA(ViBuf* f) {
  WaitSema(f->sema);
  viBufReclaim(f);
  const int blocks = f->readBytes / kViBlockBytes;
  if (!f->isActive && blocks > 0) {
    for (int k = 0; k < blocks; ++k) {
      const int i = (f->dmaStart + k) % f->n;
      setDMAscTag(f->tag + 2 * i, kViBlockBytes / 16, 3, k == blocks - 1, dmaAddr(f->data + i * kViBlockBytes));
    }
    f->dmaN = blocks;
    f->readBytes -= blocks * kViBlockBytes;
    f->isActive = true;
    Host::Hw::D4_QWC = 0;
    Host::Hw::D4_TADR = dmaAddr(f->tag + 2 * f->dmaStart);
    Host::Hw::D4_CHCR =
        Host::Dma::kChcrDir | Host::Dma::kChcrModChain | Host::Dma::kChcrTie | Host::Dma::kChcrStr;
  }
  SignalSema(f->sema);
}

// Copies a packet's video into the ring with its time stamps; false (nothing
// taken) when the ring has no room for it.
bool viBufPut(ViBuf* f, const uint8_t* from, int len, const uint8_t* ring, int ringSize, int64_t pts, int64_t dts) {
  WaitSema(f->sema);
  viBufReclaim(f);
  const bool fits = len <= viBufFree(f);
  if (fits) {
    const int pos = (f->dmaStart * kViBlockBytes + f->dmaN * kViBlockBytes + f->readBytes) % f->buffSize;
    copy2area(f->data + pos, f->data, f->data + f->buffSize, from, ring, ring + ringSize, len);
    f->readBytes += len;
    f->totalBytes += len;
    // A full table drops the stamps: the pictures still decode.
    if (pts >= 0 && f->count_ts < f->n_ts) {
      f->ts[f->wt_ts] = TimeStamp{pts, dts, pos, len};
      f->wt_ts = (f->wt_ts + 1) % f->n_ts;
      ++f->count_ts;
    }
  }
  SignalSema(f->sema);
  return fits;
}

// The stamps of the picture whose start code lies at stream byte streamPos
// (the channel reads the ring in order from its start, so the byte's place
// in the ring is streamPos modulo its size): the record whose bytes hold it;
// it and the older records are freed.
void viBufGetTs(ViBuf* f, int64_t streamPos, int64_t* pts, int64_t* dts) {
  *pts = *dts = -1;
  if (streamPos < 0) return;
  WaitSema(f->sema);
  const int at = static_cast<int>(streamPos % f->buffSize);
  for (int k = 0; k < f->count_ts; ++k) {
    const int i = (f->wt_ts - f->count_ts + k + f->n_ts) % f->n_ts;
    const TimeStamp& t = f->ts[i];
    if (((at - t.pos) % f->buffSize + f->buffSize) % f->buffSize < t.len) {
      *pts = t.pts;
      *dts = t.dts;
      for (int j = 0; j <= k; ++j) f->ts[(i - j + f->n_ts) % f->n_ts] = TimeStamp{-1, -1, 0, 0};
      f->count_ts -= k + 1;
      break;
    }
  }
  SignalSema(f->sema);
}

bool viBufIsEmpty(ViBuf* f) {
  WaitSema(f->sema);
  viBufReclaim(f);
  const bool empty = f->dmaN == 0 && f->readBytes == 0;
  SignalSema(f->sema);
  return empty;
}

// ---- the decoder's callbacks -----------------------------------------------------------

int mpegError(sceMpeg*, sceMpegCbData* cb, void*) {
  KyrCore::zprintf("movie: %s\n", cb && cb->error.errMessage ? cb->error.errMessage : "decode error");
  return 1;
}

int mpegNodata(sceMpeg*, sceMpegCbData*, void* any) {
  yield();
  viBufAddDMA(&static_cast<VideoDec*>(any)->vibuf);
  return 1;
}

int mpegStopDMA(sceMpeg*, sceMpegCbData*, void* any) {
  DmaEnv& e = static_cast<VideoDec*>(any)->vibuf.env;
  e.chcr = Host::Hw::D4_CHCR;
  e.madr = Host::Hw::D4_MADR;
  e.qwc = Host::Hw::D4_QWC;
  e.tadr = Host::Hw::D4_TADR;
  e.held = (e.chcr & Host::Dma::kChcrStr) != 0;
  if (e.held) Host::Hw::D4_CHCR = e.chcr & ~Host::Dma::kChcrStr;
  return 1;
}

int mpegRestartDMA(sceMpeg*, sceMpegCbData*, void* any) {
  DmaEnv& e = static_cast<VideoDec*>(any)->vibuf.env;
  if (e.held) {
    Host::Hw::D4_QWC = e.qwc;
    Host::Hw::D4_MADR = e.madr;
    Host::Hw::D4_TADR = e.tadr;
    Host::Hw::D4_CHCR = e.chcr | Host::Dma::kChcrStr;
  }
  e.held = false;
  return 1;
}

int mpegTS(sceMpeg*, sceMpegCbData* cb, void* any) {
  viBufGetTs(&static_cast<VideoDec*>(any)->vibuf, cb->ts.streamPos, &cb->ts.pts, &cb->ts.dts);
  return 1;
}

int videoCallback(sceMpeg*, sceMpegCbData* cb, void* any) {
  const sceMpegCbDataStr& s = cb->str;
  const bool taken = viBufPut(&static_cast<VideoDec*>(any)->vibuf, s.data, static_cast<int>(s.len),
                              g_buf.readBuf->data, g_buf.readBuf->size, s.pts, s.dts);
  g_videoStalled = !taken;
  return taken ? 1 : 0;
}

int pcmCallback(sceMpeg*, sceMpegCbData* cb, void*) {
  const sceMpegCbDataStr& s = cb->str;
  return audioDecPut(&g_audio, s.data, static_cast<int>(s.len), g_buf.readBuf->data, g_buf.readBuf->size) ? 1 : 0;
}

// ---- the output ring and the decode thread ------------------------------------------------

void voBufReset(VoBuf* v) {
  v->write = v->count = 0;
  v->size = kVoSlots;
  for (int i = 0; i < kVoSlots; ++i) v->tag[i].status = 0;
}

void voBufIncCount(VoBuf* v) {
  DIntr();
  v->tag[v->write].status = 2;
  ++v->count;
  v->write = (v->write + 1) % v->size;
  ++g_decoded;
  g_report.pictures = g_decoded;
  EIntr();
}

void decBs0(VideoDec* d) {
  bool first = true;
  for (;;) {
    if (sceMpegIsEnd(&d->mpeg) || d->state == kAbort) {
      sceMpegReset(&d->mpeg);
      break;
    }
    while (g_voBuf.count >= g_voBuf.size && d->state != kAbort) yield();
    if (d->state == kAbort) continue;
    uint8_t* out = g_voBuf.data + static_cast<size_t>(g_voBuf.write) * kPictureBytes;
    if (sceMpegGetPicture(&d->mpeg, out, kMaxMacroblocks) < 0) continue;
    if (first) {
      for (int i = 0; i < kVoSlots; ++i) {
        if (!dispSetTags(&g_voBuf.tag[i], g_voBuf.data + static_cast<size_t>(i) * kPictureBytes, d->mpeg.width,
                         d->mpeg.height, g_display.fbp0, g_display.fbp1))
          KyrCore::zprintf("movie: a %d x %d picture cannot be shown\n", d->mpeg.width, d->mpeg.height);
      }
      first = false;
    }
    voBufIncCount(&g_voBuf);
    yield();
  }
}

void videoDecMain(void* arg) {
  auto* d = static_cast<VideoDec*>(arg);
  viBufReset(&d->vibuf);
  voBufReset(&g_voBuf);
  decBs0(d);
  while (g_voBuf.count > 0) yield();
  d->state = kEnd;
}

void defMain(void*) {
  for (;;) yield();
}

// Appends the sequence end code and hands the last bytes over (rounded up
// to a whole block); false while fewer than 4 bytes are free.
bool videoDecFlush(VideoDec* d) {
  ViBuf* f = &d->vibuf;
  WaitSema(f->sema);
  viBufReclaim(f);
  const bool ok = viBufFree(f) >= 4;
  if (ok) {
    static const uint8_t kEndCode[4] = {0x00, 0x00, 0x01, 0xB7};
    const int pos = (f->dmaStart * kViBlockBytes + f->dmaN * kViBlockBytes + f->readBytes) % f->buffSize;
    copy2area(f->data + pos, f->data, f->data + f->buffSize, kEndCode, kEndCode, kEndCode + 4, 4);
    f->readBytes += 4;
    const int pad = (kViBlockBytes - f->readBytes % kViBlockBytes) % kViBlockBytes;
    const int at = (pos + 4) % f->buffSize;
    std::memset(f->data + at, 0, static_cast<size_t>(pad));  // within the block: it does not wrap
    f->readBytes += pad;
    if (d->state == kNormal) d->state = kFlush;
  }
  SignalSema(f->sema);
  return ok;
}

// ---- start, read loop, end ----------------------------------------------------------------

void startThread(int* id, void (*entry)(void*), uint8_t* stack, int size, void* arg) {
  ThreadParam tp;
  tp.entry = entry;
  tp.stack = stack;
  tp.stackSize = size;
  tp.gpReg = nullptr;
  tp.initPriority = kPriority;
  *id = CreateThread(&tp);
  if (*id > 0) StartThread(*id, arg);
}

void initAll(const char* path, int volume) {
  Host::Hw::D_CTRL = Host::Hw::D_CTRL | 3u;  // DMA enable, cycle stealing
  Host::Hw::D_STAT = 1u << 2;                 // the GIF channel's end
  ReadBuf* rb = g_buf.readBuf;
  rb->put = rb->count = 0;
  rb->size = kReadRingBytes;

  VideoDec* d = &g_videoDec;
  sceMpegInit();
  sceMpegCreate(&d->mpeg, g_buf.mpegWork, kMpegWorkBytes);
  sceMpegAddCallback(&d->mpeg, sceMpegCbError, mpegError, d);
  sceMpegAddCallback(&d->mpeg, sceMpegCbNodata, mpegNodata, d);
  sceMpegAddCallback(&d->mpeg, sceMpegCbStopDMA, mpegStopDMA, d);
  sceMpegAddCallback(&d->mpeg, sceMpegCbRestartDMA, mpegRestartDMA, d);
  sceMpegAddCallback(&d->mpeg, sceMpegCbTimeStamp, mpegTS, d);
  d->state = kNormal;
  viBufCreate(&d->vibuf, g_buf.viBufData, Host::Mem::Uncached(g_buf.viBufTag), g_buf.timeStamp);

  const uint32_t iop = snd_InitMovieSound(kIopRingBytes, volume * 1024 / 100, 0, 1);
  audioDecReset(&g_audio, g_buf.audioBuff, kAudioRingBytes, iop, kIopRingBytes);

  sceMpegAddStrCallback(&d->mpeg, sceMpegStrM2V, 0, videoCallback, d);
  if (isWithAudio) sceMpegAddStrCallback(&d->mpeg, sceMpegStrPCM, 0, pcmCallback, d);

  g_voBuf.data = Host::Mem::Uncached(g_buf.voBufData);
  g_voBuf.tag = g_buf.voBufTag;
  voBufReset(&g_voBuf);

  startThread(&g_idleThread, defMain, g_buf.defStack, kIdleStackBytes, nullptr);
  startThread(&g_decodeThread, videoDecMain, g_buf.videoDecStack, kDecodeStackBytes, d);

  g_report.opened = strFileOpen(&g_infile, path);

  d->hid_vblank = AddIntcHandler(INTC_VBLANK_S, vblankHandler, 0);
  EnableIntc(INTC_VBLANK_S);
  d->hid_endimage = AddDmacHandler(DMAC_GIF, handler_endimage, 0);
  EnableDmac(DMAC_GIF);
}

// The sound may start: preloaded, or none, or none can come before the
// pictures move on (the input ring is full, the file is all read).
bool soundReady() {
  if (!isWithAudio || g_audio.silent) return true;
  return g_audio.totalBytesSent >= g_audio.iopBuffSize || g_videoStalled;
}

bool withSound() { return isWithAudio && !g_audio.silent && g_audio.state >= 1; }

// Playback starts at an even field: the handlers count fields and show
// pictures, and the sound starts.
void startPlayback() {
  while (sceGsSyncV(0) != 0) {
  }
  vblankCount = 0;
  frd = 0;
  isCountVblank = true;
  if (withSound()) {
    snd_StartMovieSound(g_audio.iopBuff, g_audio.iopBuffSize / 1024 * 1024,
                        static_cast<int>(g_audio.iopBuff) + g_audio.iopPausePos);
    g_audio.state = 2;
  }
}

void readMpeg(VideoDec* d, ReadBuf* rb, StrFile* file) {
  int64_t remaining = file->size;  // bytes not yet demultiplexed
  int64_t toRead = file->size;     // bytes not yet read
  while (remaining >= 5 && d->state != kEnd) {
    gPadMgr.Process();
    if ((gPadMgr.GetAllPadsTapState() & kSkipButtons) && g_decoded > g_movieBypassFrame && d->state != kAbort) {
      d->state = kAbort;
      g_report.skipped = true;
    }
    if (rb->size - rb->count >= kReadChunk && toRead > 0) {
      const int n = strFileRead(file, rb->data + rb->put, kReadChunk);
      if (n <= 0) {
        // A file that ends early: what is in the ring is all there is.
        remaining -= toRead;
        toRead = 0;
      } else {
        rb->put = (rb->put + n) % rb->size;
        rb->count += n;
        toRead -= std::min<int64_t>(n, toRead);
      }
    }
    yield();
    // The file's bytes in the ring (a disc read ends with a whole sector).
    const int avail = static_cast<int>(std::min<int64_t>(rb->count, remaining - toRead));
    if (avail > 0) {
      const int get = (rb->put - rb->count + rb->size) % rb->size;
      g_videoStalled = false;
      const int used = sceMpegDemuxPssRing(&d->mpeg, rb->data + get, avail, rb->data, rb->size, remaining);
      rb->count -= used;
      remaining -= used;
    }
    audioDecSendToIOP(&g_audio);
    // A skip before the start shows what is decoded, so the decoder can end.
    if (!isCountVblank && (g_voBuf.count == kVoSlots || d->state == kAbort) && soundReady()) startPlayback();
  }
  // The pictures still to come show now, whatever held the start back.
  if (!isCountVblank && file->size > 0) startPlayback();
  rb->count = 0;

  // The decoder takes the rest: the end code, then every picture shows.
  // A decoder that has ended (a skip) drains nothing, so the waits end then.
  while (!videoDecFlush(d) && d->state != kEnd) {
    audioDecSendToIOP(&g_audio);
    yield();
  }
  while (!((viBufIsEmpty(&d->vibuf) && sceMpegIsRefBuffEmpty(&d->mpeg) && g_voBuf.count == 0) || d->state == kEnd)) {
    audioDecSendToIOP(&g_audio);
    yield();
  }
  g_report.fields = vblankCount;
  g_report.missedFields = frd;
  isCountVblank = false;
  frd = 0;
  if (withSound()) {
    g_report.sound = true;
    snd_ResetMovieSound();
  }
  g_report.soundBytes = g_audio.totalBytesSent;
  g_report.soundTaken = g_audio.totalBytes;
  audioDecReset(&g_audio, g_buf.audioBuff, kAudioRingBytes, g_audio.iopBuff, kIopRingBytes);
}

void termAll() {
  for (int* id : {&g_decodeThread, &g_idleThread}) {
    if (*id > 0) {
      TerminateThread(*id);
      DeleteThread(*id);
    }
    *id = -1;
  }
  VideoDec* d = &g_videoDec;
  DisableDmac(DMAC_GIF);
  RemoveDmacHandler(DMAC_GIF, d->hid_endimage);
  DisableIntc(INTC_VBLANK_S);
  RemoveIntcHandler(INTC_VBLANK_S, d->hid_vblank);
  Host::Hw::D4_CHCR = 0;
  Host::Hw::D4_MADR = 0;
  Host::Hw::D4_QWC = 0;
  Host::Hw::D4_TADR = 0;
  DeleteSema(d->vibuf.sema);
  sceMpegDelete(&d->mpeg);
  snd_CloseMovieSound();
  strFileClose(&g_infile);
}

void* Take(MovieAlloc alloc, unsigned size) { return alloc(size, 6); }

void play(MovieAlloc alloc, const char* path, int volume, int bypassFrame) {
  g_report = MovieReport{};
  volume = std::clamp(volume, 0, 100);
  g_movieBypassFrame = bypassFrame < 0 ? 0x7FFFFFFF : bypassFrame;
  isWithAudio = volume > 0;
  g_decoded = 0;
  g_videoStalled = false;
  g_buf.voBufData = static_cast<uint8_t*>(Take(alloc, kVoSlots * kPictureBytes));
  g_buf.voBufTag = static_cast<VoTag*>(Take(alloc, kVoSlots * sizeof(VoTag)));
  g_buf.viBufTag = static_cast<Qw*>(Take(alloc, (kViBlocks + 1) * 16));
  g_buf.mpegWork = static_cast<uint8_t*>(Take(alloc, kMpegWorkBytes));
  g_buf.defStack = static_cast<uint8_t*>(Take(alloc, kIdleStackBytes));
  g_buf.readBuf = static_cast<ReadBuf*>(Take(alloc, sizeof(ReadBuf)));
  g_buf.audioBuff = static_cast<uint8_t*>(Take(alloc, kAudioRingBytes));
  g_buf.viBufData = static_cast<uint8_t*>(Take(alloc, kViBytes));
  g_buf.videoDecStack = static_cast<uint8_t*>(Take(alloc, kDecodeStackBytes));
  g_buf.timeStamp = static_cast<TimeStamp*>(Take(alloc, kTimeStamps * sizeof(TimeStamp)));
  for (void* p : {static_cast<void*>(g_buf.voBufData), static_cast<void*>(g_buf.voBufTag),
                  static_cast<void*>(g_buf.viBufTag), static_cast<void*>(g_buf.mpegWork),
                  static_cast<void*>(g_buf.defStack), static_cast<void*>(g_buf.readBuf),
                  static_cast<void*>(g_buf.audioBuff), static_cast<void*>(g_buf.viBufData),
                  static_cast<void*>(g_buf.videoDecStack), static_cast<void*>(g_buf.timeStamp)}) {
    if (!p || !Host::Mem::HasConsoleAddress(p)) {
      KyrCore::zprintf("movie: no memory for %s\n", path ? path : "");
      return;
    }
  }
  dispCreate(&g_display, kFieldWidth, kFieldHeight);
  clearBuffers();
  initAll(path, volume);
  readMpeg(&g_videoDec, g_buf.readBuf, &g_infile);
  termAll();
  g_report.pictures = g_decoded;
  clearBuffers();
}

}  // namespace
}  // namespace Movie

void PlayMovieWith(MovieAlloc alloc, const char* path, int volume, int bypassFrame) {
  Movie::play(alloc, path, volume, bypassFrame);
}

const MovieReport& LastMovieReport() { return Movie::g_report; }
