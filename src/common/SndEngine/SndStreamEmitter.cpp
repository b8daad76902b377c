// The stream emitter's state machine: music with an intro and a looping
// piece, and a ring of spoken sentences played phrase after phrase.

#include <cstdio>

#include "common/KyrCore/ZLog.h"
#include "common/SndEngine/SndEngine.h"

namespace {
// Marks a reply slot whose answer is still outstanding. It must stay distinct from 0, which means
// there is no stream.
constexpr unsigned int kPending = 0xFFFFFFFFu;

// The callback gets the slot's address as a plain integer, so the emitter must stay at the same
// address until the reply has arrived.
unsigned long long Slot(unsigned int* word) { return reinterpret_cast<uintptr_t>(word); }
}  // namespace

void SndStreamEmitter::Init(SndEngine* engine) {
  pSE = engine;
  pListener = nullptr;
  Reset();
}

// Only fields are rewritten here: the handle is forgotten without a stop request to the engine.
void SndStreamEmitter::Reset() {
  type = c2D;
  state = cNone;
  sh = 0;
  mask = 0;
  for (SndStreamDialog& job : dialogJobs) job = SndStreamDialog();
  insert_index = active_index = nJobs = 0;
  loop = false;
  curJob = SndStreamJob();
  volume = 1.0f;
  pan = 0.0f;
  prev_volume = 1.0f;
  prev_pan = 0.0f;
  vol_delta_mode = pan_delta_mode = 3;
  vol_dtime = pan_dtime = 0;
  dist_volume = 1.0f;
  max_dist = 200.0f;
  min_dist = 5.0f;
  // Equals 1 / (max_dist - min_dist) and has to change along with them.
  dist_factor = 1.0f / 195.0f;
  pos = vel = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  paused = false;
  fade_vol = 1.0f;
  fade_in = 0.0f;
  fade_out = 0.0f;
  new_play_sh = 0;
  // Keeps UpdateHandle idle until a started stream puts its handle here.
  update_sh = kPending;
  wait_play_start = SndStreamMusic();
  wait_play_end = SndStreamMusic();
  label[0] = '\0';
}

void SndStreamEmitter::SetLabel(const char* text) {
  std::snprintf(label, sizeof label, "%s", text ? text : "");
}

// Polls without blocking: the last answer becomes sh, then the next question goes out. An answer
// of 0 ends the polling, and sh stays 0 until a new start is adopted.
void SndStreamEmitter::UpdateHandle() {
  if (update_sh == kPending) return;
  sh = update_sh;
  if (sh != 0) {
    update_sh = kPending;
    pSE->IsStillPlaying_CB(sh, SndEngine::StoreReply, Slot(&update_sh));
  }
}

// Takes in a start reply that arrived since the last Process, so that PlayMusic and Stop act on
// the real handle. A sentence that was starting also gets its remaining phrases queued.
bool SndStreamEmitter::AdoptStartReply() {
  if (new_play_sh == 0 || new_play_sh == kPending) return false;
  // Both are set together: a leftover 0 in update_sh would make the next UpdateHandle wipe out the
  // new handle.
  update_sh = sh = new_play_sh;
  new_play_sh = 0;
  if (state == cMusicStarting) state = cMusicPlaying;
  else if (state == cDialogStarting) ContinueDialog();
  return true;
}

int SndStreamEmitter::PlayMusic(const SndStreamMusic& startPiece, const SndStreamMusic* endPiece) {
  // Copies: the pieces may be this emitter's own waiting ones.
  const SndStreamMusic start = startPiece;
  const SndStreamMusic end = endPiece ? *endPiece : SndStreamMusic();
  const bool hasEnd = endPiece && endPiece->left_track != 0;
  // While a start is unanswered its slot is in use, so a second request is refused with 0.
  if (start.left_track == 0 || new_play_sh == kPending) return 0;
  AdoptStartReply();
  // The old stream has to end first. The pieces are parked, and Process calls back here once sh
  // has dropped to 0.
  if (sh != 0) {
    pSE->StopStream(sh);
    wait_play_start = start;
    wait_play_end = end;
    state = cMusicWaitPlay;
    return 1;
  }
  curJob.loc1 = start.left_track;
  curJob.loc2 = start.right_track;
  curJob.vol_group = start.vol_group;
  curJob.flags = (start.loop ? 4u : 0u) | (start.start_paused ? 1u : 0u);
  if (fade_in > 0.0f) {
    fade_vol = 0.0f;
    curJob.vol = 0.0f;
  } else {
    curJob.vol = volume * dist_volume;
  }
  pSE->PlayStream_CB(curJob.loc1, curJob.loc2, curJob.vol_group, 0, curJob.flags, SndEngine::StoreReply,
                     Slot(&new_play_sh), curJob.vol, 0.0f);
  state = cMusicStarting;
  if (hasEnd) {  // the end piece follows when the start piece ends
    // The play request above has already taken the start piece's values, so curJob can now hold
    // what Process replays when sh reaches 0 and loop is set.
    curJob.loc1 = end.left_track;
    curJob.loc2 = end.right_track;
    curJob.vol_group = end.vol_group;
    loop = end.loop;
    paused = end.start_paused;
  } else {
    loop = start.loop;
    paused = start.start_paused;
  }
  return 1;
}

bool SndStreamEmitter::PlayDialog(const SndStreamDialog& dialog) {
  if (dialog.nPhrases <= 0) return false;
  if (nJobs >= cMaxDialogJobQueueSize) {
    // A further job would overwrite one still waiting.
    KyrCore::zprintf("%s: dialog queue full (%d); sentence dropped\n", label, nJobs);
    return false;
  }
  // The indices keep counting up and are wrapped only on access; nJobs alone tells a full ring
  // from an empty one.
  SndStreamDialog& job = dialogJobs[insert_index % cMaxDialogJobQueueSize];
  job = dialog;
  if (job.nPhrases > 10) job.nPhrases = 10;
  ++insert_index;
  ++nJobs;
  return true;
}

void SndStreamEmitter::StartDialog() {
  if (sh != 0 || nJobs < 1) return;
  const SndStreamDialog& job = dialogJobs[active_index % cMaxDialogJobQueueSize];
  if (job.loc[0] == 0) return;
  curJob.loc1 = job.loc[0];
  curJob.loc2 = 0;
  curJob.vol_group = job.vol_group;
  // Bit 1 starts the phrase paused and bit 2 adds reverb. Starting paused leaves time to queue the
  // other phrases before anything is heard.
  curJob.flags = job.use_reverb ? 3u : 1u;
  curJob.vol = job.vol;
  if (job.block_cpu) {
    // The blocking call's handle goes into the same slot as a callback reply, so Process handles
    // both alike.
    new_play_sh = pSE->PlayStream(curJob.loc1, 0, curJob.vol_group, 0, curJob.flags, curJob.vol, pan);
  } else {
    pSE->PlayStream_CB(curJob.loc1, 0, curJob.vol_group, 0, curJob.flags, SndEngine::StoreReply, Slot(&new_play_sh),
                       curJob.vol, pan);
  }
  paused = job.start_paused;
  state = job.delay < 1 ? cDialogStarting : cDialogWaitPlay;
}

// Needs a valid sh: the later phrases are attached to the first one's stream, and only then is
// that stream released from its pause. The job leaves the ring here, not when its sound ends.
void SndStreamEmitter::ContinueDialog() {
  const SndStreamDialog& job = dialogJobs[active_index % cMaxDialogJobQueueSize];
  for (int i = 1; i < job.nPhrases; ++i)
    pSE->PlayStream_A(job.loc[i], 0, job.vol_group, sh, job.use_reverb ? 2u : 0u, job.vol, pan);
  pSE->ContinueStream(sh);
  state = cDialogPlaying;
  --nJobs;
  ++active_index;
  prev_volume = 1.0f;
  prev_pan = 0.0f;
}

void SndStreamEmitter::Stop() {
  // Has to precede the queue reset below: it may run ContinueDialog, which would turn an nJobs of
  // 0 into -1 and move active_index to 1.
  AdoptStartReply();
  if (sh != 0) {
    if (fade_out > 0.0f) {
      pSE->FadeOut(sh, fade_out);
      fade_out = 0.0f;
    } else {
      pSE->StopStream(sh);
    }
    active_index = 0;
    state = cStopping;
  } else if (new_play_sh == kPending) {
    // There is no handle to stop yet. Process calls Stop again when the reply comes, and the queue
    // is left alone until then.
    state = cWaitStop;
    return;
  } else {
    active_index = 0;
    state = cNone;
  }
  nJobs = 0;
  insert_index = 0;
}

void SndStreamEmitter::Pause() {
  pSE->PauseStream(sh);
  paused = true;
}

void SndStreamEmitter::Continue() {
  pSE->ContinueStream(sh);
  paused = false;
}

void SndStreamEmitter::Set3DParams(float dist, float p, float) {
  dist_volume = SndListener::GetDistVolume(dist, min_dist, max_dist, dist_factor);
  if (type != c3DGlobal) pan = p;
}

// Sends only changes: a value with a glide time goes out as a timed glide, otherwise its mask bit
// is set, 1 for volume and 4 for pan. If both change without glides the mask is 5.
void SndStreamEmitter::SetSoundParams(float v) {
  if (v != prev_volume) {
    if (vol_dtime) pSE->AutoVol(sh, v, vol_dtime, vol_delta_mode);
    else mask |= 1;
  }
  if (pan != prev_pan) {
    if (pan_dtime) pSE->AutoPan(sh, pan, 0, pan_dtime, pan_delta_mode);
    else mask |= 4;
  }
  pSE->SetSoundParams_A(sh, mask, v, pan, 0.0f, 0.0f);
  prev_volume = v;
  prev_pan = pan;
  mask = 0;
}

void SndStreamEmitter::Process() {
  // Runs before the switch so that each state tests the newest known handle; a stream's end shows
  // up as sh == 0.
  UpdateHandle();

  switch (state) {
    case cNone:
      StartDialog();
      break;

    case cMusicStarting:
      if (new_play_sh == 0) {
        state = cNone;
      } else if (new_play_sh != kPending) {
        update_sh = sh = new_play_sh;
        new_play_sh = 0;
        state = cMusicPlaying;
      }
      break;

    case cMusicPlaying:
      if (sh != 0) {
        float v = volume * dist_volume;
        if (fade_in > 0.0f) {
          // The fade ends when its factor reaches 1: the music never rises
          // above its own volume.
          fade_vol += fade_in;
          // fade_in is a step per Process call: 0.25 gives factors 0.25, 0.5 and 0.75, and the
          // fourth call plays at full volume.
          if (fade_vol >= 1.0f) {
            fade_vol = 1.0f;
            fade_in = 0.0f;
          } else {
            v *= fade_vol;
          }
        }
        SetSoundParams(v);
      } else if (loop) {
        SndStreamMusic again;
        again.left_track = curJob.loc1;
        again.right_track = curJob.loc2;
        again.vol_group = 1;
        again.loop = loop;
        again.start_paused = false;
        PlayMusic(again, nullptr);
      } else {
        state = cNone;
      }
      break;

    case cMusicWaitPlay:
      if (sh != 0) break;
      // If PlayMusic refuses, the state stays as it is and the next Process tries again.
      PlayMusic(wait_play_start, wait_play_end.left_track != 0 ? &wait_play_end : nullptr);
      break;

    case cDialogStarting:
      if (new_play_sh == 0) {  // the first phrase did not start: skip the sentence
        ++active_index;
        --nJobs;
        state = cNone;
      } else if (new_play_sh != kPending) {
        update_sh = sh = new_play_sh;
        new_play_sh = 0;
        ContinueDialog();
      }
      break;

    case cDialogPlaying:
      if (sh != 0) {
        // Without a listener the last dist_volume and pan stay in force.
        if ((type & cCalc3D) && pListener) {
          dist_volume = SndListener::GetDistVolume(pListener->GetDistance(pos), min_dist, max_dist, dist_factor);
          if (type != c3DGlobal) pan = pListener->GetPan(pos);
        }
        SetSoundParams(volume * dist_volume);
      } else {
        state = cNone;
      }
      break;

    case cDialogWaitPlay: {
      if (paused) break;
      // The test uses the value before the decrement, so a delay of 2 passes on the third call.
      // The phrase was already requested in StartDialog, and a pause freezes the count.
      const int before = dialogJobs[active_index % cMaxDialogJobQueueSize].delay--;
      if (before > 0) break;
      state = cDialogStarting;
      break;
    }

    case cWaitStop:
      // The start failed, so there is nothing to stop and only the queue is cleared.
      if (new_play_sh == 0) {
        active_index = nJobs = insert_index = 0;
        state = cNone;
      } else if (new_play_sh != kPending) {
        // new_play_sh is left set because Stop adopts it. In this state adoption queues no further
        // phrases.
        Stop();
      }
      break;

    case cStopping:
      if (sh == 0) {
        state = cNone;
        paused = false;
      }
      break;

    default:
      break;
  }
}
