/*
 * Turns a speech request, a list of condition numbers plus a phrase choice, into disc sectors
 * queued on a stream emitter. Init must run first; after it a speaker's Play has CreateSentence
 * fill an SndStreamDialog and hands that to PlayDialog only if it succeeded. Announcer, narrator
 * and fly-through music act on one emitter, so stopping or querying one of them does the same to
 * the others. Without an emitter, or with a voice index other than 0 and 1, the calls do nothing
 * or return false.
 */
#include "game/audio/Dialog.h"

#include <cstdio>
#include <string>

#include "platform/cdvd/Cdvd.h"

Dialog::PhraseFile Dialog::FindPhraseFile(const char* name) {
  // The backslashes and the ";1" version suffix follow the ISO 9660 path form that sceCdSearchFile
  // looks up.
  const std::string path = std::string("\\RIPTYD\\SOUND\\") + name + ";1";
  sceCdlFILE file{};
  if (!sceCdSearchFile(&file, path.c_str())) return {};
  // Rounds up to whole 2048-byte sectors: 2048 bytes give 1, 2049 give 2.
  return {static_cast<int>(file.lsn), static_cast<int>((file.size + 2047) / 2048)};
}

void Dialog::Speaker::Init(SndStreamEmNode* node, const Blob& blob, const char* dbName, PhraseFile file,
                           const std::function<uint32_t()>& random) {
  stream = node;
  sndDb.Init(blob.data, blob.bytes, dbName, sndDbBuffer, sizeof(sndDbBuffer), nullptr);
  sndDb.SetRandom(random);
  file_loc = file.loc;
  file_sectors = file.sectors;
}

void Dialog::Speaker::ResolveSentence(const SndDb::Sentence& in, SndDb::Sentence* out) {
  sndDb.ResolveSentence(in, out, kMaxPhrases, 0, nullptr, nullptr);
}

bool Dialog::Speaker::CreateSentence(SndStreamDialog* info, const int* conditions, int nConditions, int phrase) {
  // Stays 0 until the last phrase has passed its check, so a failure halfway leaves info empty
  // even though some loc entries are filled.
  info->nPhrases = 0;
  if (file_loc == 0 || !sndDb.Loaded()) return false;
  sndDb.ResetConditions();
  SndDb::ConditionNode* root = sndDb.BeginConditions();
  if (!root || (nConditions > 0 && !sndDb.SetConditions(conditions, nConditions, root))) return false;
  SndDb::Sentence chosen;
  if (phrase < 0) {
    if (sndDb.GetSentence(root, &chosen) < 0) return false;
  } else {
    SndDb::Sentence listed[kMaxListed];
    // With three sentences listed, phrase 2 takes the last and phrase 3 is refused.
    if (phrase >= sndDb.GetSentences(root, listed, kMaxListed)) return false;
    chosen = listed[phrase];
  }
  SndDbLoc resolved[kMaxPhrases];
  SndDb::Sentence out{resolved, 0};
  ResolveSentence(chosen, &out);
  if (sndDb.Error() != 0) return false;
  for (uint32_t k = 0; k < out.numberPhrases; ++k) {
    // A phrase beyond the end of the phrase file would stream other data.
    const uint32_t address = resolved[k].address();
    // Addresses count from the file's second sector, hence the + 1. In a file of 100 sectors at
    // 5000, address 98 gives 5099, the last sector, and 99 is refused; a length of 0 turns the
    // check off.
    if (file_sectors > 0 && address + 1 >= static_cast<uint32_t>(file_sectors)) return false;
    info->loc[k] = file_loc + 1 + static_cast<int>(address);
  }
  info->nPhrases = static_cast<int>(out.numberPhrases);
  return info->nPhrases > 0;
}

void Dialog::Speaker::Stop() {
  if (Em()) Em()->Stop();
}
void Dialog::Speaker::Pause() {
  if (Em()) Em()->Pause();
}
void Dialog::Speaker::Continue() {
  if (Em()) Em()->Continue();
}

bool Dialog::Announcer::Play(const int* conditions, int nConditions, int phrase) {
  SndStreamDialog info;
  info.vol_group = 3;
  if (!CreateSentence(&info, conditions, nConditions, phrase) || !Em()) return false;
  return Em()->PlayDialog(info);
}

bool Dialog::Narrator::Play(int event) {
  SndStreamDialog info;
  info.vol_group = 3;
  // The result is kept instead of returned at once, so the Stop below runs even when no sentence
  // was found: a new event cuts off the earlier speech either way.
  const bool made = CreateSentence(&info, &event, 1, cRandomPhrase);
  if (!Em()) return false;
  Em()->Stop();
  return made && Em()->PlayDialog(info);
}

bool Dialog::Voice::Play(int rider, int event, int phrase, bool start_paused, int delay) {
  SndStreamDialog info;
  info.vol_group = 2;
  info.use_reverb = true;
  info.start_paused = start_paused;
  info.delay = delay;
  // The order matters: the condition path goes by rider first, then by event.
  const int conditions[2] = {rider, event};
  if (!CreateSentence(&info, conditions, 2, phrase) || !Em()) return false;
  return Em()->PlayDialog(info);
}

void Dialog::Init(SndEngine* engine, const Setup& setup) {
  pSE = engine;
  SndStreamEmNode* shared = engine ? engine->AllocStreamEmitter() : nullptr;
  SndStreamEmNode* v0 = engine ? engine->AllocStreamEmitter() : nullptr;
  SndStreamEmNode* v1 = engine ? engine->AllocStreamEmitter() : nullptr;
  if (!shared || !v0 || !v1) std::printf("Dialog: no stream emitter for speech\n");
  announcer.Init(shared, setup.pp, "pp.sdb", setup.ppFile, setup.random);
  narrator.Init(shared, setup.nar, "nar.sdb", setup.narFile, setup.random);
  // Both voices read the same blob, but each through its own SndDb, so their condition paths stay
  // separate.
  voice[0].Init(v0, setup.cv, "cv.sdb", setup.cvFile, setup.random);
  voice[1].Init(v1, setup.cv, "cv.sdb", setup.cvFile, setup.random);
  if (shared) shared->em->SetLabel("PP");
  const char* labels[2] = {"CV1", "CV2"};
  for (int i = 0; i < 2; ++i)
    if (SndStreamEmitter* em = voice[i].Em()) {
      em->SetMinMaxDist(14.0f, 100.0f);
      em->SetLabel(labels[i]);
    }
}

bool Dialog::PlayAnnouncer(const int* conditions, int nConditions, int phrase) {
  return announcer.Play(conditions, nConditions, phrase);
}
bool Dialog::PlayNarrator(int event) { return narrator.Play(event); }

bool Dialog::PlayVoice(int index, int rider, int event, int phrase, int delay) {
  Voice* v = VoiceAt(index);
  return v && v->Play(rider, event, phrase, false, delay);
}
bool Dialog::StartVoice(int index, int rider, int event, int phrase, int delay) {
  Voice* v = VoiceAt(index);
  return v && v->Play(rider, event, phrase, true, delay);
}
void Dialog::ContinueVoice(int index) {
  if (Voice* v = VoiceAt(index)) v->Continue();
}
void Dialog::StopVoice(int index) {
  if (Voice* v = VoiceAt(index)) v->Stop();
}
void Dialog::StopAllVoices() {
  StopVoice(0);
  StopVoice(1);
}
bool Dialog::IsVoicePlaying(int index) const { return index >= 0 && index < 2 && voice[index].IsPlaying(); }

void Dialog::SetVoice3D(int index) {
  if (Voice* v = VoiceAt(index))
    if (SndStreamEmitter* em = v->Em()) em->SetType(SndStreamEmitter::c3D);
}
void Dialog::SetVoice3D() {
  SetVoice3D(0);
  SetVoice3D(1);
}
void Dialog::SetVoice2D(int index) {
  if (Voice* v = VoiceAt(index))
    if (SndStreamEmitter* em = v->Em()) {
      em->SetType(SndStreamEmitter::c2D);
      // Full distance volume and a centred pan, so that nothing from an earlier 3-D placement
      // carries over.
      em->SetDistVolume(1.0f);
      em->SetPan(0.0f);
    }
}
void Dialog::SetVoice2D() {
  SetVoice2D(0);
  SetVoice2D(1);
}

// Once stopped here, a sentence does not resume: coming back within range only places the emitter
// again, and a new Play is needed. A distance of exactly 100 already stops it, as does having no
// listener.
void Dialog::UpdateVoice(int index, const KyrMath::Vector3& pos, int num_listeners) {
  Voice* v = VoiceAt(index);
  SndStreamEmitter* em = v ? v->Em() : nullptr;
  if (!em || !pSE) return;
  SndListener* l = pSE->GetClosestListener(pos, num_listeners);
  if (l && l->GetDistance(pos) < kVoiceRange) {
    em->SetPosition(pos);
    em->SetListener(l);
  } else {
    em->Stop();
  }
}

void Dialog::PlayFlyThrough(const SndStreamMusic& music, float vol) {
  if (SndStreamEmitter* em = announcer.Em()) {
    em->SetVolume(vol);
    em->PlayMusic(music, nullptr);
  }
}

void Dialog::Pause() {
  announcer.Pause();
  narrator.Pause();
  voice[0].Pause();
  voice[1].Pause();
}
// Also releases a voice that StartVoice left paused, since it makes the same call as
// ContinueVoice.
void Dialog::Continue() {
  announcer.Continue();
  narrator.Continue();
  voice[0].Continue();
  voice[1].Continue();
}
void Dialog::Stop() {
  announcer.Stop();
  narrator.Stop();
  voice[0].Stop();
  voice[1].Stop();
}
