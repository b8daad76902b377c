// The bank emitter's state machine: plays, restarts, switches inaudible
// loopers off and on, and sends parameter changes.

#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/SndEngine/SndEngine.h"

namespace {
// Marks a reply word (new_play_sh, update_sh) as still waited for, until the reply puts a handle
// or 0 there. PlaySound_CB in the engine writes the same value, so the two constants must agree.
constexpr unsigned int kPending = 0xFFFFFFFFu;

// Packs the word's address into the user data that StoreReply turns back into a pointer, so the
// emitter must not move or go away while a reply is due.
unsigned long long Slot(unsigned int* word) { return reinterpret_cast<uintptr_t>(word); }
}  // namespace

void SndBankEmitter::Init(SndEngine* engine) {
  pSE = engine;
  pListener = nullptr;
  state = cNone;
  sh = 0;
  Reset();
}

// Leaves pSE and pListener alone: an emitter used again keeps its last listener until SetListener
// is called.
void SndBankEmitter::Reset() {
  sound = 0;
  type = c2D;
  state = cNone;
  sh = 0;
  mask = 0;
  volume = 1.0f;
  pan = pitch_mod = pitch_bend = 0.0f;
  prev_volume = 1.0f;
  prev_pan = prev_pitch_mod = prev_pitch_bend = 0.0f;
  vol_dtime = pan_dtime = pitch_mod_dtime = pitch_bend_dtime = 0;
  vol_delta_mode = pan_delta_mode = pitch_mod_delta_mode = pitch_bend_delta_mode = 3;
  dist_volume = 1.0f;
  max_dist = 200.0f;
  min_dist = 5.0f;
  dist_factor = 1.0f / 195.0f;
  pos = pos2 = vel = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  delay_remaining = -1;
  paused = false;
  new_play_sh = 0;
  update_sh = 0;
  cur_play_vol = 0.0f;
  cur_play_delay = 0;
  looper = 0;
  label[0] = '\0';
}

void SndBankEmitter::SetSound(int id) {
  sound = id;
  // Looked up once, so the sound map must be in place before this call.
  looper = pSE ? pSE->IsLooper(id) : 0;
}

void SndBankEmitter::SetLabel(const char* text) {
  std::snprintf(label, sizeof label, "%s", text ? text : "");
}

// Takes over a handle that arrived since the last Process, so that Play and Stop act on the real
// sound instead of finding sh still 0.
void SndBankEmitter::AdoptNewHandle() {
  if (new_play_sh == 0 || new_play_sh == kPending) return;
  update_sh = sh = new_play_sh;
  new_play_sh = 0;
  if (state == cStarting) state = cPlaying;
}

void SndBankEmitter::Play(float vol, int delay) {
  AdoptNewHandle();
  // The old sound must be confirmed gone before the new one starts, so the request is only noted
  // here; cWaitPlay calls Play again once sh is 0, and the delay starts counting then.
  if (sh != 0) {
    pSE->StopSound(sh);
    cur_play_delay = delay;
    cur_play_vol = vol;
    state = cWaitPlay;
    return;
  }
  if (delay >= 1) {
    delay_remaining = delay;
    state = cWaitPlay;
  } else {
    if (type & cCalc3D) ProcessDistVolume();
    const float v = vol * dist_volume * volume;
    // A start too quiet to hear is not sent: 0.5 x 0.1 x 0.1 = 0.005 is below 0.01 and gives cOff,
    // from where Process can start a looper later.
    if (v > cSndMinVolThreshold) {
      pSE->PlaySound_CB(sound, SndEngine::StoreReply, Slot(&new_play_sh), v, pan, pitch_mod, pitch_bend);
      state = cStarting;
    } else {
      state = cOff;
    }
    delay_remaining = -1;
  }
  cur_play_vol = vol;
  cur_play_delay = 0;
}

void SndBankEmitter::Stop() {
  AdoptNewHandle();
  if (sh != 0) {
    pSE->StopSound(sh);
    // sh stays set until the driver reports the end; Process then moves on to cNone.
    state = cStopping;
  } else if (new_play_sh == kPending) {
    // There is no handle to stop yet, so Process stops the sound when the start reply arrives.
    state = cWaitStop;
  } else {
    paused = false;
    state = cNone;
  }
}

void SndBankEmitter::Pause() {
  pSE->PauseSound(sh);
  paused = true;
}

void SndBankEmitter::Continue() {
  pSE->ContinueSound(sh);
  paused = false;
}

void SndBankEmitter::Set3DParams(float dist, float p, float pm) {
  dist_volume = SndListener::GetDistVolume(dist, min_dist, max_dist, dist_factor);
  if (type != c3DGlobal) pan = p;
  pitch_mod = pm;
}

void SndBankEmitter::Process3DParams() {
  if (!pListener) return;
  const KyrMath::Vector3 heard = (type & c3DLine) ? pListener->GetNearPt(pos, pos2) : pos;
  dist_volume = SndListener::GetDistVolume(pListener->GetDistance(heard), min_dist, max_dist, dist_factor);
  if (type != c3DGlobal) pan = pListener->GetPan(heard);
  const KyrMath::Vector3& lp = pListener->GetPosition();
  // The difference between the distance now and the distance one second ahead is the closing
  // speed: 100 now and 80 then gives 20, positive for approaching.
  const float d1 = (lp - pos).Mag();
  const float d2 = ((lp + pListener->GetVelocity()) - (pos + vel)).Mag();
  pitch_mod = SndEngine::GetDopplerPitchMod(d1 - d2);
}

void SndBankEmitter::ProcessDistVolume() {
  if (!pListener) return;
  float d = pListener->GetDistance(pos);
  if (type & c3DLine) {
    const float d2 = pListener->GetDistance(pos2);
    if (d2 < d) d = d2;
  }
  dist_volume = SndListener::GetDistVolume(d, min_dist, max_dist, dist_factor);
}

void SndBankEmitter::SetSoundParams(float v) {
  if (v != prev_volume) {
    // A parameter with a glide time goes out as its own Auto command and leaves its mask bit
    // clear, so the direct update below does not cut the glide short.
    if (vol_dtime) pSE->AutoVol(sh, v, vol_dtime, vol_delta_mode);
    else mask |= 1;
  }
  // Compared in the driver's whole degrees: a move from 90.2 to 90.9 sends nothing.
  if (SndEngine::ConvertPan(pan) != SndEngine::ConvertPan(prev_pan)) {
    if (pan_dtime) pSE->AutoPan(sh, pan, 0, pan_dtime, pan_delta_mode);
    else mask |= 4;
  }
  if (pitch_mod != prev_pitch_mod) {
    if (pitch_mod_dtime) pSE->AutoPitchMod(sh, pitch_mod, pitch_mod_dtime, pitch_mod_delta_mode);
    else mask |= 8;
  }
  if (pitch_bend != prev_pitch_bend) {
    if (pitch_bend_dtime) pSE->AutoPitchBend(sh, pitch_bend, pitch_bend_dtime, pitch_bend_delta_mode);
    else mask |= 16;
  }
  pSE->SetSoundParams_A(sh, mask, v, pan, pitch_mod, pitch_bend);
  prev_volume = v;
  prev_pan = pan;
  prev_pitch_mod = pitch_mod;
  prev_pitch_bend = pitch_bend;
  mask = 0;
}

void SndBankEmitter::Process() {
  // What the driver last said of the sound; ask again for the next frame.
  if (update_sh != kPending) {
    sh = update_sh;
    if (sh != 0) {
      // Pending keeps sh as it is and holds back a second query until this one is answered.
      update_sh = kPending;
      pSE->IsStillPlaying_CB(sh, SndEngine::StoreReply, Slot(&update_sh));
    }
  }

  switch (state) {
    case cStarting:
      if (new_play_sh == 0 && !paused) {
        KyrCore::zprintf("%s: new_play_sh = 0: Calling Play()!!!\n", label);
        Play(cur_play_vol, 0);
      } else if (new_play_sh != kPending) {
        update_sh = sh = new_play_sh;
        new_play_sh = 0;
        state = cPlaying;
      }
      break;

    case cPlaying:
      if (sh != 0) {
        // A Pause made while the start was pending had no handle to act on; it takes effect here.
        if (paused) pSE->PauseSound(sh);
        if (type & cCalc3D) Process3DParams();
        const float v = volume * dist_volume;
        if (v <= cSndMinVolThreshold) {
          pSE->StopSound(sh);
          state = cOff;
        } else {
          SetSoundParams(v);
        }
      } else if (looper) {
        if (!paused) {
          KyrCore::zprintf("%s: Loop restart required!!!\n", label);
          Play(cur_play_vol, 0);
        }
      } else {
        paused = false;
        state = cNone;
      }
      break;

    case cOff:
      if (sh != 0) break;
      if (!looper) {
        paused = false;
        state = cNone;
        break;
      }
      if (type & cCalc3D) ProcessDistVolume();
      // A looper started with volume 0 would compute 0 again and never leave cOff, so it restarts
      // at 1.
      if (volume * dist_volume > cSndMinVolThreshold && !paused) Play(cur_play_vol != 0.0f ? cur_play_vol : 1.0f, 0);
      break;

    case cStopping:
      if (sh == 0) {
        paused = false;
        state = cNone;
      }
      break;

    case cWaitPlay: {
      if (sh != 0) break;
      // A delay of 3 reads 3, 2, 1 and then 0, so the fourth call plays. While paused the count
      // runs on and only the start is held back.
      const int before = delay_remaining--;
      if (before > 0) break;
      if (!paused) Play(cur_play_vol, cur_play_delay);
      break;
    }

    case cWaitStop:
      if (new_play_sh == 0) {
        paused = false;
        state = cNone;
      } else if (new_play_sh != kPending) {
        Stop();
      }
      break;

    default:
      break;
  }
}
