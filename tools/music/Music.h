// The music renderer: a song's score text (assets/music/*.score) becomes
// a standard MIDI file, which fluidsynth plays through a General MIDI
// sound font into PCM, which becomes the game's music stream (.VPK, 22,050
// Hz stereo) or a WAV for a bank's music loop.
//
// A score gives the tempo, the beats of a bar, the instruments (General
// MIDI programs), and sections: a chord per bar (or several), a pattern
// for each accompanying instrument (bass lines, held or broken chords,
// drum grooves) and written melody lines; `play` orders the sections. A
// looping song is rendered three times over and its second pass kept, so
// the reverb of its end runs into its start, and the third pass's start is
// faded into it, so the loop joins; a one-shot keeps a tail and fades out.
//
// Used by the music command (the sample disc's songs) and its tests. Every
// failure is a false return with one line saying why, never a crash; a
// missing fluidsynth or sound font is named with the package to install.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sndpack/SndPack.h"

namespace Music {

struct Note {
  double beat = 0, length = 1;  // in beats from the song's start
  int key = 60, velocity = 90;
};

struct Track {
  std::string name;
  int program = 0;  // General MIDI program 0-127, or -1 for the drum kit
  int channel = 0;
  int volume = 100, pan = 64, reverb = 40;
  std::vector<Note> notes;
};

struct Song {
  std::string title;
  double tempo = 120;  // beats a minute
  int beats = 4;       // beats a bar
  bool loop = false;
  double tail = 2.0;  // seconds after a one-shot's last bar
  double bars = 0;    // of one pass of the form
  std::vector<Track> tracks;
  double Seconds() const { return bars * beats * 60.0 / tempo; }
};

// Parses a score and arranges its form into notes; `where` names it in
// errors ("LAKE.score:12: ...").
bool Parse(const std::string& text, const std::string& where, Song* song, std::string* error);
// A standard MIDI file (format 1, 480 ticks a beat) of `passes` passes of
// the song, followed by `tailSeconds` of nothing.
std::vector<uint8_t> Midi(const Song& song, int passes, double tailSeconds);
// Plays the MIDI file through fluidsynth (its path and the sound font's)
// into a 16-bit WAV at `rate`.
bool RunFluidsynth(const std::string& fluidsynth, const std::string& soundFont, const std::string& midiPath,
                   const std::string& wavPath, uint32_t rate, std::string* error);
// The finished piece from fluidsynth's rendering (a loop's three passes, a
// one-shot's one): a loop's second pass joined to the third's start, or
// a one-shot with its tail faded; its peak brought to -1 dBFS.
bool Finish(const Song& song, const SndPack::Pcm& rendered, SndPack::Pcm* out, std::string* error);

}  // namespace Music
