// RIFF/WAVE files of PCM samples: the one reader (outside bytes, every chunk checked against
// the file's end) and its inverse.
//
//   0  "RIFF"  4 size of what follows  8 "WAVE", then chunks: id (4), size (4), bytes, a pad
//   byte when the size is odd. "fmt " (at least 16): format tag u16 (1 = PCM) @0, channels
//   @2, samples per second u32 @4, bytes per second u32 @8, block align u16 @12, bits per
//   sample u16 @14. "data": the samples.
#include <algorithm>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "win16/mmsystem.h"

namespace mm {
namespace {

constexpr uint16_t kPcm = 1;
constexpr size_t kFmtSize = 16;

base::Error refused(const std::string& what) {
  return base::makeError(1, "The sound file is not a PCM WAV file: " + what + ".");
}

bool tag(base::ConstBytes b, size_t at, const char* id) {
  return base::spanFits(b.size(), at, 4) && std::memcmp(b.data() + at, id, 4) == 0;
}

}  // namespace

base::ErrorOr<Wave> readWave(std::span<const uint8_t> raw) {
  base::ConstBytes b = base::asBytes(raw.data(), raw.size());
  if (!tag(b, 0, "RIFF") || !tag(b, 8, "WAVE")) return refused("it has no RIFF/WAVE header");
  // The RIFF size may claim more than the file holds (writers that never patched it):
  // chunks are read up to the smaller of the two ends.
  uint64_t riffEnd = 8 + uint64_t(base::getU32(b, 4));
  size_t end = size_t(std::min<uint64_t>(riffEnd, b.size()));
  std::optional<WaveFormat> format;
  std::optional<std::span<const uint8_t>> data;
  size_t at = 12;
  while (base::spanFits(end, at, 8)) {
    uint32_t size = base::getU32(b, at + 4);
    size_t body = at + 8;
    if (!base::spanFits(end, body, size)) {
      if (tag(b, at, "data") && format) {  // a data chunk cut short: play what is there
        data = raw.subspan(body, end - body);
        break;
      }
      return refused("a chunk runs past the end of the file");
    }
    if (tag(b, at, "fmt ")) {
      if (size < kFmtSize) return refused("its format chunk is too short");
      if (base::getU16(b, body) != kPcm) return refused("its samples are compressed");
      WaveFormat f;
      f.channels = base::getU16(b, body + 2);
      f.samplesPerSecond = base::getU32(b, body + 4);
      f.blockAlign = base::getU16(b, body + 12);
      f.bitsPerSample = base::getU16(b, body + 14);
      if (f.channels < 1 || f.channels > 2)
        return refused("it has " + std::to_string(f.channels) + " channels");
      if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return refused("it has " + std::to_string(f.bitsPerSample) + "-bit samples");
      if (f.samplesPerSecond < 1000 || f.samplesPerSecond > 192000)
        return refused("its sample rate is out of range");
      if (f.blockAlign != f.channels * f.bitsPerSample / 8) return refused("its block size does not match");
      format = f;
    } else if (tag(b, at, "data")) {
      if (!format) return refused("its samples come before their format");
      data = raw.subspan(body, size);
      break;
    }
    at = body + size + (size & 1);
  }
  if (!format) return refused("it has no format chunk");
  if (!data) return refused("it has no samples");
  Wave w;
  w.format = *format;
  size_t whole = data->size() - data->size() % format->blockAlign;
  w.samples.assign(data->begin(), data->begin() + ptrdiff_t(whole));
  return w;
}

std::vector<uint8_t> writeWave(const Wave& wave) {
  const WaveFormat& f = wave.format;
  std::vector<uint8_t> out(44 + wave.samples.size() + (wave.samples.size() & 1), 0);
  base::Bytes b = base::asBytes(out.data(), out.size());
  std::memcpy(out.data(), "RIFF", 4);
  base::putU32(b, 4, uint32_t(out.size() - 8));
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  base::putU32(b, 16, kFmtSize);
  base::putU16(b, 20, kPcm);
  base::putU16(b, 22, f.channels);
  base::putU32(b, 24, f.samplesPerSecond);
  base::putU32(b, 28, f.samplesPerSecond * f.blockAlign);
  base::putU16(b, 32, f.blockAlign);
  base::putU16(b, 34, f.bitsPerSample);
  std::memcpy(out.data() + 36, "data", 4);
  base::putU32(b, 40, uint32_t(wave.samples.size()));
  if (!wave.samples.empty()) std::memcpy(out.data() + 44, wave.samples.data(), wave.samples.size());
  return out;
}

}  // namespace mm
