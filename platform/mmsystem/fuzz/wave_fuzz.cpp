// Fuzz target of the WAV reader: any bytes give a PCM sound or an error; an accepted sound
// has a format the player can take and whole blocks of samples.
#include <cstdlib>

#include "win16/mmsystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto wave = mm::readWave(std::span<const uint8_t>(data, size));
  if (!wave) return 0;
  const mm::WaveFormat& f = wave->format;
  if (f.blockAlign == 0 || wave->samples.size() % f.blockAlign != 0 || wave->samples.size() > size)
    std::abort();
  if (mm::readWave(mm::writeWave(*wave)).ok() != true) std::abort();
  return 0;
}
