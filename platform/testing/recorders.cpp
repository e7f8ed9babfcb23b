// The launcher and sound recorders of the test facade.
#include "platform/testing/recorders.h"

#include <gtest/gtest.h>

namespace plat::testing {

LauncherRecorder::LauncherRecorder() {
  exec::setLaunchObserver([this](const exec::LaunchRecord& r) { runs_.push_back(r); });
}

LauncherRecorder::~LauncherRecorder() {
  exec::setLaunchObserver(nullptr);
}

const exec::LaunchRecord& LauncherRecorder::last() const {
  static const exec::LaunchRecord none;
  if (runs_.empty()) {
    ADD_FAILURE() << "WinExec was not called";
    return none;
  }
  return runs_.back();
}

SoundRecorder::SoundRecorder() {
  mm::setAudioDevice(this);
  mm::setSoundObserver([this](const mm::SoundCall& c) { calls_.push_back(c); });
}

SoundRecorder::~SoundRecorder() {
  mm::setSoundObserver(nullptr);
  mm::setAudioDevice(nullptr);
}

bool SoundRecorder::play(const mm::Wave& wave, bool loop) {
  if (playing_) stop();
  if (!present_) return false;
  played_.push_back(PlayedSound{wave.format, wave.samples.size(), loop, false});
  playing_ = true;
  return true;
}

void SoundRecorder::stop() {
  if (playing_) ++stops_;
  playing_ = false;
}

void SoundRecorder::waitUntilDone() {
  if (!played_.empty()) played_.back().waited = true;
  playing_ = false;
}

}  // namespace plat::testing
