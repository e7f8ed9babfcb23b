// The test facade's recorders of started programs and sounds: every WinExec with what it
// ran (real children, or fake ones that live until the test ends them), and every
// sndPlaySound with what reached a fake audio device.
#pragma once

#include <vector>

#include "win16/exec.h"
#include "win16/mmsystem.h"

namespace plat::testing {

class LauncherRecorder {
 public:
  LauncherRecorder();
  ~LauncherRecorder();
  const std::vector<exec::LaunchRecord>& runs() const { return runs_; }
  const exec::LaunchRecord& last() const;  // fails the test when nothing was run
  // Fake children: programs are found and sorted as always, no process starts.
  void fake(bool on) { exec::setFakeChildren(on); }
  void end(w16::HTASK task, int exitCode = 0) { exec::endChild(task, exitCode); }
  void clear() { runs_.clear(); }

 private:
  std::vector<exec::LaunchRecord> runs_;
};

struct PlayedSound {
  mm::WaveFormat format;
  size_t bytes = 0;
  bool loop = false;
  bool waited = false;  // the caller waited for its end (SND_SYNC)
};

class SoundRecorder final : public mm::AudioDevice {
 public:
  SoundRecorder();
  ~SoundRecorder() override;
  const std::vector<mm::SoundCall>& calls() const { return calls_; }
  const std::vector<PlayedSound>& played() const { return played_; }
  int stops() const { return stops_; }
  bool sounding() const { return playing_; }
  void finish() { playing_ = false; }                            // the sound that plays comes to its end
  void set_device_present(bool present) { present_ = present; }  // absent: nothing can play

  bool play(const mm::Wave& wave, bool loop) override;
  void stop() override;
  bool playing() override { return playing_; }
  void waitUntilDone() override;

 private:
  std::vector<mm::SoundCall> calls_;
  std::vector<PlayedSound> played_;
  int stops_ = 0;
  bool playing_ = false;
  bool present_ = true;
};

}  // namespace plat::testing
