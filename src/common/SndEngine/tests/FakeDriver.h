// A scripted sound driver for the client's and the engine's tests: it serves
// the command and load servers through the SIF layer, records every command
// it is sent (batched or not) and answers from a small model of sounds and
// streams, or holds a call running until the test releases it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sif/Sif.h"
#include "platform/sif/SndProtocol.h"

struct FakeCommand {
  int command;
  std::vector<int32_t> args;  // the argument words (a partial word padded with 0)
  int size;                   // argument bytes as the record says
  bool batched;
};

struct FakeCall {
  unsigned int server;  // SndProtocol::kCommandServerId or kLoadServerId
  unsigned int fno;
  int ssize, rsize;
  std::vector<uint8_t> send;
};

class FakeDriver {
 public:
  // Registers both servers (after resetting the SIF layer).
  FakeDriver();
  ~FakeDriver();

  // Every command in the order received, and every RPC call.
  std::vector<FakeCommand> commands;
  std::vector<FakeCall> calls;
  // Commands received since the last Take(), then forgets them.
  std::vector<FakeCommand> Take();
  // The received commands with this id.
  std::vector<FakeCommand> Of(int command) const;
  // "17(1,2,...) 25(5)": the commands since the last Take, for state tables.
  std::string TakeText();

  // Answer of one command; by default the model below.
  std::function<int32_t(const FakeCommand&)> answer;
  // Answer of a load call (function, send data); default a new bank handle.
  std::function<int32_t(unsigned int, const std::vector<uint8_t>&)> loadAnswer;

  // While set, command-server calls stay running until Release().
  bool holdCommands = false;
  // While set, load-server calls stay running until ReleaseLoad().
  bool holdLoads = false;
  // A released or completed reply writes only its first marker.
  bool firstMarkerOnly = false;
  // Finishes the held command call (values, then markers) / load call.
  void Release();
  void ReleaseLoad();
  bool Holding() const { return held_.receive != nullptr; }

  // The model: sounds (17) and streams (44) get handles from 100 up and play
  // until stopped (21, 47, 24, 52) or ended by the test; 25 answers the
  // handle while it plays. Plays of a sound index or stream location listed
  // in failSounds / failLocs answer 0. A queued stream (queue != 0) gets no
  // handle of its own (answers 0) and is recorded in the chain.
  std::set<unsigned int> live;
  std::set<int> failSounds, failLocs;
  void End(unsigned int handle) { live.erase(handle); }
  unsigned int lastHandle = 0;

 private:
  bool Serve(unsigned int server, const Host::Sif::Call& call);
  int32_t Model(const FakeCommand& c);
  void Answer(const Host::Sif::Call& call, const std::vector<FakeCommand>& cmds);
  struct Held {
    uint8_t* receive = nullptr;
    int rsize = 0;
    std::vector<int32_t> values;
    bool running = false;
  } held_, heldLoad_;
  size_t taken_ = 0;
  unsigned int nextHandle_ = 100;
  int32_t nextBank_ = 1;
};
