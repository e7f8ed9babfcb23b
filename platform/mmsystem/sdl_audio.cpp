// The audio device over SDL's audio: one open device per sound (its format is the sound's),
// filled by SDL's audio thread from the samples held here; a looping sound wraps around.
#include <SDL.h>

#include <mutex>

#include "win16/mmsystem.h"

namespace mm {
namespace {

class SdlAudio final : public AudioDevice {
 public:
  ~SdlAudio() override {
    stop();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool play(const Wave& wave, bool loop) override {
    stop();
    SDL_AudioSpec want{};
    want.freq = int(wave.format.samplesPerSecond);
    want.format = wave.format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(wave.format.channels);
    want.samples = 1024;
    want.callback = &SdlAudio::fill;
    want.userdata = this;
    {
      std::lock_guard<std::mutex> g(lock_);
      samples_ = wave.samples;
      position_ = 0;
      loop_ = loop;
      bits8_ = wave.format.bitsPerSample == 8;
    }
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts what the device lacks
    if (!device_) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void stop() override {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for the audio thread's callback
    device_ = 0;
  }

  bool playing() override {
    if (!device_) return false;
    std::lock_guard<std::mutex> g(lock_);
    return loop_ || position_ < samples_.size();
  }

  void waitUntilDone() override {
    {
      std::lock_guard<std::mutex> g(lock_);
      loop_ = false;
    }
    while (playing()) SDL_Delay(10);
    stop();
  }

 private:
  static void fill(void* self, Uint8* out, int length) {
    auto* a = static_cast<SdlAudio*>(self);
    std::lock_guard<std::mutex> g(a->lock_);
    uint8_t silence = a->bits8_ ? 0x80 : 0;
    for (int i = 0; i < length; ++i) {
      if (a->position_ >= a->samples_.size() && a->loop_ && !a->samples_.empty()) a->position_ = 0;
      out[i] = a->position_ < a->samples_.size() ? a->samples_[a->position_++] : silence;
    }
  }
  std::mutex lock_;
  std::vector<uint8_t> samples_;
  size_t position_ = 0;
  bool loop_ = false;
  bool bits8_ = true;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (SDL_GetNumAudioDevices(0) <= 0 && !SDL_GetCurrentAudioDriver()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlAudio>();
}

}  // namespace mm
