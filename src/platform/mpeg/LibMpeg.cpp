#include <new>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/mpeg/Ipu.h"
#include "platform/mpeg/libmpeg.h"

using Host::Mpeg::Ipu;

namespace {
Ipu* Of(sceMpeg* mp) { return mp ? static_cast<Ipu*>(mp->sys) : nullptr; }
}  // namespace

int sceMpegInit() {
  // Damaged pictures reach the caller through the error callback, not as
  // libavcodec's log lines.
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

sceMpeg* sceMpegCreate(sceMpeg* mp, uint8_t* work, int size) {
  (void)work;
  (void)size;
  if (!mp) return nullptr;
  *mp = sceMpeg{};
  mp->pts = mp->dts = -1;
  Ipu* ipu = new (std::nothrow) Ipu;
  if (!ipu || !ipu->Open()) {
    delete ipu;
    return nullptr;
  }
  mp->sys = ipu;
  return mp;
}

int sceMpegAddCallback(sceMpeg* mp, sceMpegCbType type, sceMpegCallback callback, void* anyData) {
  Ipu* ipu = Of(mp);
  if (!ipu || type < sceMpegCbError || type > sceMpegCbTimeStamp) return -1;
  ipu->cb[type] = {callback, anyData};
  return 0;
}

int sceMpegAddStrCallback(sceMpeg* mp, sceMpegStrType type, int ch, sceMpegCallback callback, void* anyData) {
  Ipu* ipu = Of(mp);
  if (!ipu || (type != sceMpegStrM2V && type != sceMpegStrPCM) || ch < 0 || ch >= Host::Mpeg::kStreams) return -1;
  ipu->str[type][ch] = {callback, anyData};
  return 0;
}

int sceMpegGetPicture(sceMpeg* mp, void* rgb32, int mbcount) {
  Ipu* ipu = Of(mp);
  return ipu ? ipu->GetPicture(mp, rgb32, mbcount) : -1;
}

int sceMpegIsEnd(sceMpeg* mp) {
  Ipu* ipu = Of(mp);
  return ipu && ipu->IsEnd() ? 1 : 0;
}

int sceMpegIsRefBuffEmpty(sceMpeg* mp) {
  Ipu* ipu = Of(mp);
  return !ipu || ipu->IsRefBuffEmpty() ? 1 : 0;
}

int sceMpegReset(sceMpeg* mp) {
  Ipu* ipu = Of(mp);
  if (!ipu) return -1;
  ipu->Reset();
  mp->width = mp->height = mp->frameCount = 0;
  mp->pts = mp->dts = -1;
  return 0;
}

int sceMpegDelete(sceMpeg* mp) {
  Ipu* ipu = Of(mp);
  if (!ipu) return -1;
  delete ipu;
  mp->sys = nullptr;
  return 0;
}
