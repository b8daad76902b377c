// The application on a disc made like the sample disc, with virtual time and
// scripted controller input: the common ground of the application's tests.
// The application reaches the subsystems through the program's links (the
// stand-ins) unless a test installs the recording doubles (doubles/).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProcs.h"
#include "app/core/HyApp.h"
#include "common/fw/UxGameMgr.h"
#include "frontend/FeDB.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/kernel/Clock.h"
#include "platform/mc/McCard.h"
#include "platform/sif/Sif.h"
#include "platform/pad/PadSource.h"
#include "support/TestPaths.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    Host::Console::ConnectDevices();
    Host::Sif::Reset();
    Input("");
    // A blank memory card of the test's own in slot 1.
    std::string error;
    ASSERT_TRUE(Host::Mc::Mount((TestPaths::ScratchDir("app-memcard") / "card").string(), &error)) << error;
    gApp = nullptr;
    g_HyApp = new HyApp();
    g_HyAppFeDB.SetDefault();
  }
  void TearDown() override {
    delete g_HyApp;
    g_HyApp = nullptr;
    gApp = nullptr;
    g_HyAppFeDB.SetDefault();
    Host::Pad::SetSource(nullptr);
    Host::Mc::Unmount();
  }
  // Controller input from an input script (frames are vertical blanks).
  static void Input(const std::string& script) {
    std::string error;
    auto source = Host::Pad::ScriptSource::Parse(script, "test", &error);
    ASSERT_TRUE(source) << error;
    Host::Pad::SetSource(std::shared_ptr<Host::Pad::Source>(std::move(source)));
  }
  // Mounts the sample disc's start-up files in a scratch folder, less one,
  // with the first half of another and with the files of `replaced` in
  // place of the disc's own.
  static void MountDisc(const std::string& leftOut = "", const std::string& cutInHalf = "",
                        const std::map<std::string, std::vector<uint8_t>>& replaced = {}) {
    auto disc = TestPaths::ScratchDir("app-disc");
    for (const auto& f : Mkdisc::StartupFiles()) {
      if (f.path == leftOut) continue;
      auto path = disc / f.path;
      std::filesystem::create_directories(path.parent_path());
      const auto other = replaced.find(f.path);
      const std::vector<uint8_t>& bytes = other != replaced.end() ? other->second : f.bytes;
      const size_t n = f.path == cutInHalf ? bytes.size() / 2 : bytes.size();
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    }
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
  }
  // Start-up: the console, the data store, the engine and the record.
  void Start() {
    MountDisc();
    app().Init();
    ASSERT_NE(app().rc, nullptr);
  }
  static HyApp& app() { return *g_HyApp; }
};
