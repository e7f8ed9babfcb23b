// sndPlaySound: the flags, the one sound that plays at a time and the default sound, over an
// AudioDevice (SDL's audio unless a test installs another).
#include <cmath>
#include <fstream>
#include <iterator>

#include "dosapi/dos.h"
#include "win16/mmsystem.h"

using namespace w16;

namespace mm {
namespace {

struct SoundState {
  AudioDevice* installed = nullptr;
  std::unique_ptr<AudioDevice> sdl;
  bool sdlTried = false;
  std::function<void(const SoundCall&)> observer;
};

SoundState& S() {
  static SoundState s;
  return s;
}

// The default sound: a short two-tone chime, 8-bit mono.
const Wave& defaultSound() {
  static const Wave w = [] {
    Wave d;
    d.format = WaveFormat{1, 11025, 8, 1};
    const double pi = std::acos(-1.0);
    constexpr int kSamples = 11025 / 4;  // a quarter of a second
    for (int i = 0; i < kSamples; ++i) {
      double hz = i < 11025 / 8 ? 880.0 : 660.0;
      double fade = 1.0 - double(i) / kSamples;
      d.samples.push_back(uint8_t(128 + 60 * fade * std::sin(2 * pi * hz * i / 11025)));
    }
    return d;
  }();
  return w;
}

std::optional<Wave> loadWave(const char* dosPath) {
  auto r = dos::resolvePath(dosPath);
  if (!r || !r->exists || r->isDirectory || !r->device.empty()) return std::nullopt;
  std::ifstream f(r->hostPath, std::ios::binary);
  if (!f) return std::nullopt;
  constexpr size_t kLimit = 64u << 20;  // a sound file beyond this is not played
  std::vector<uint8_t> bytes;
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  if (size < 0 || size_t(size) > kLimit) return std::nullopt;
  f.seekg(0);
  bytes.resize(size_t(size));
  f.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!f) return std::nullopt;
  auto wave = readWave(bytes);
  if (!wave) return std::nullopt;
  return std::move(*wave);
}

BOOL play(const char* name, UINT flags, SoundCall& call) {
  AudioDevice* device = audioDevice();
  if (!name || !*name) {
    if (device) device->stop();
    return TRUE;
  }
  if (flags & SND_MEMORY) return FALSE;  // no caller passes sounds in memory
  if (!device) return FALSE;
  if ((flags & SND_NOSTOP) && device->playing()) return FALSE;
  std::optional<Wave> wave = loadWave(name);
  bool loop = (flags & SND_LOOP) != 0;
  bool async = (flags & SND_ASYNC) || loop;
  if (!wave) {
    if (flags & SND_NODEFAULT) return FALSE;
    call.playedDefault = device->play(defaultSound(), false);
    if (call.playedDefault && !async) device->waitUntilDone();
    return FALSE;  // the sound named was not played
  }
  if (!device->play(*wave, loop)) return FALSE;
  if (!async) device->waitUntilDone();
  return TRUE;
}

}  // namespace

void setAudioDevice(AudioDevice* device) {
  SoundState& s = S();
  AudioDevice* old = s.installed ? s.installed : s.sdl.get();  // never opens SDL's just to stop it
  if (old && old != device) old->stop();
  s.installed = device;
}

AudioDevice* audioDevice() {
  SoundState& s = S();
  if (s.installed) return s.installed;
  if (!s.sdlTried) {
    s.sdlTried = true;
    s.sdl = openSdlAudio();
  }
  return s.sdl.get();
}

void setSoundObserver(std::function<void(const SoundCall&)> observer) {
  S().observer = std::move(observer);
}

void resetForTests() {
  SoundState& s = S();
  if (s.installed) s.installed->stop();
  if (s.sdl) s.sdl->stop();
  s.installed = nullptr;
  s.observer = nullptr;
}

}  // namespace mm

namespace w16 {

BOOL sndPlaySound(const char* name, UINT flags) {
  mm::SoundCall call;
  call.name = name ? name : "";
  call.flags = flags;
  call.result = mm::play(name, flags, call);
  if (mm::S().observer) mm::S().observer(call);
  return call.result;
}

}  // namespace w16
