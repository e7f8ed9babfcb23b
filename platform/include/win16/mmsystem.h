// Sound: sndPlaySound over the host's audio. A WAV file is checked in process (RIFF, WAVE,
// PCM) before anything plays; one sound plays at a time. The audio device is SDL's, or the
// one a test installs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "win16/constants.h"
#include "win16/types.h"

namespace w16 {
// `name` is a DOS path. SND_ASYNC returns at once (the previous sound stops unless
// SND_NOSTOP, which answers FALSE while one plays); SND_LOOP repeats until the next call
// (it plays asynchronously); a null or empty name stops the sound and answers TRUE; a file
// that is missing or not PCM WAV answers FALSE (without SND_NODEFAULT the default sound
// plays); SND_MEMORY is refused; no audio device answers FALSE.
BOOL sndPlaySound(const char* name, UINT flags);
}  // namespace w16

namespace mm {

struct WaveFormat {
  uint16_t channels = 1;
  uint32_t samplesPerSecond = 11025;
  uint16_t bitsPerSample = 8;  // 8 (unsigned) or 16 (signed little-endian)
  uint16_t blockAlign = 1;
  bool operator==(const WaveFormat&) const = default;
};

struct Wave {
  WaveFormat format;
  std::vector<uint8_t> samples;  // the data chunk, cut to whole blocks
};

// Reads a RIFF/WAVE file of PCM samples; anything else (another format, a chunk running past
// the end, no data) is refused with a message.
base::ErrorOr<Wave> readWave(std::span<const uint8_t> bytes);
// A RIFF/WAVE file of the samples (the reader's inverse, for tests and the fuzz target).
std::vector<uint8_t> writeWave(const Wave& wave);

// Where sounds go. play() replaces what plays; it answers false when the device cannot take
// the format. Calls come from the program's thread only.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool play(const Wave& wave, bool loop) = 0;
  virtual void stop() = 0;
  virtual bool playing() = 0;
  virtual void waitUntilDone() = 0;  // returns at once for a looping sound (after stopping it)
};

// The device sndPlaySound uses: the installed one, else SDL's audio (opened on first use;
// null when the machine has no audio device).
void setAudioDevice(AudioDevice* device);  // null: back to SDL's
AudioDevice* audioDevice();
std::unique_ptr<AudioDevice> openSdlAudio();  // null without an audio device

// Each sndPlaySound call as it was answered (for the test facade's recorder).
struct SoundCall {
  std::string name;
  w16::UINT flags = 0;
  w16::BOOL result = 0;
  bool playedDefault = false;
};
void setSoundObserver(std::function<void(const SoundCall&)> observer);

void resetForTests();  // stops the sound, forgets the device and the observer

}  // namespace mm
