// sndPlaySound's flags on the facade's fake audio device, and the WAV reader on generated
// and damaged files.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/testing/harness.h"
#include "win16/mmsystem.h"

using namespace w16;

namespace {

mm::Wave tone(size_t samples, uint16_t bits = 8, uint16_t channels = 1) {
  mm::Wave w;
  w.format = mm::WaveFormat{channels, 22050, bits, uint16_t(channels * bits / 8)};
  w.samples.assign(samples * w.format.blockAlign, 0x80);
  return w;
}

std::string fileOf(const mm::Wave& w) {
  std::vector<uint8_t> b = mm::writeWave(w);
  return std::string(b.begin(), b.end());
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.write_file("C:\\MEDIA\\CHIME.WAV", fileOf(tone(100))));
    ASSERT_TRUE(h.write_file("C:\\MEDIA\\LONG.WAV", fileOf(tone(4000, 16, 2))));
    static const char broken[] = "RIFF\x10\0\0\0WAVEjunk\x40\0\0\0";  // a chunk longer than the file
    ASSERT_TRUE(h.write_file("C:\\MEDIA\\BROKEN.WAV", std::string(broken, sizeof broken - 1)));
  }
  plat::testing::Harness h{{.drives = {{'C', "hard"}}}};
};

TEST_F(Sound, FlagsDecideHowASoundPlays) {
  plat::testing::SoundRecorder& dev = h.sound();
  struct Case {
    const char* what;
    const char* name;
    UINT flags;
    bool playingBefore;
    BOOL result;
    int plays;    // sounds that reached the device
    bool loop;    // of the last one played
    bool waited;  // the call waited for its end
    bool playingAfter;
  } cases[] = {
      {"asynchronous", "C:\\MEDIA\\CHIME.WAV", SND_ASYNC, false, TRUE, 1, false, false, true},
      {"synchronous waits", "C:\\MEDIA\\CHIME.WAV", SND_SYNC, false, TRUE, 1, false, true, false},
      {"loop", "C:\\MEDIA\\CHIME.WAV", SND_ASYNC | SND_LOOP, false, TRUE, 1, true, false, true},
      {"loop without ASYNC still returns", "C:\\MEDIA\\CHIME.WAV", SND_LOOP, false, TRUE, 1, true, false,
       true},
      {"NOSTOP while one plays", "C:\\MEDIA\\LONG.WAV", SND_ASYNC | SND_NOSTOP, true, FALSE, 1, false, false,
       true},
      {"NOSTOP when quiet", "C:\\MEDIA\\LONG.WAV", SND_ASYNC | SND_NOSTOP, false, TRUE, 1, false, false,
       true},
      {"a new sound replaces the one playing", "C:\\MEDIA\\LONG.WAV", SND_ASYNC, true, TRUE, 2, false, false,
       true},
      {"null name stops", nullptr, SND_ASYNC, true, TRUE, 1, false, false, false},
      {"empty name stops", "", 0, true, TRUE, 1, false, false, false},
      {"sounds in memory are refused", "C:\\MEDIA\\CHIME.WAV", SND_MEMORY | SND_ASYNC, false, FALSE, 0, false,
       false, false},
      {"missing, no default", "C:\\MEDIA\\NONE.WAV", SND_ASYNC | SND_NODEFAULT, false, FALSE, 0, false, false,
       false},
      {"missing plays the default", "C:\\MEDIA\\NONE.WAV", SND_ASYNC, false, FALSE, 1, false, false, true},
      {"damaged, no default", "C:\\MEDIA\\BROKEN.WAV", 3, false, FALSE, 0, false, false, false},
      {"damaged plays the default", "C:\\MEDIA\\BROKEN.WAV", SND_ASYNC, false, FALSE, 1, false, false, true},
      {"a directory is no sound", "C:\\MEDIA", 3, false, FALSE, 0, false, false, false},
  };
  for (const Case& c : cases) {
    sndPlaySound(nullptr, 0);
    if (c.playingBefore) {
      ASSERT_TRUE(sndPlaySound("C:\\MEDIA\\CHIME.WAV", SND_ASYNC));
    }
    size_t playsBefore = dev.played().size() - (c.playingBefore ? 1 : 0);
    size_t calls = dev.calls().size();
    EXPECT_EQ(sndPlaySound(c.name, c.flags), c.result) << c.what;
    EXPECT_EQ(dev.played().size() - playsBefore, size_t(c.plays)) << c.what;
    if (c.plays && !dev.played().empty()) {
      EXPECT_EQ(dev.played().back().loop, c.loop) << c.what;
      EXPECT_EQ(dev.played().back().waited, c.waited) << c.what;
    }
    EXPECT_EQ(dev.sounding(), c.playingAfter) << c.what;
    ASSERT_EQ(dev.calls().size(), calls + 1) << c.what;
    EXPECT_EQ(dev.calls().back().result, c.result) << c.what;
  }
  // The default sound is reported as such, the file's format reaches the device.
  sndPlaySound("C:\\MEDIA\\NONE.WAV", SND_ASYNC);
  EXPECT_TRUE(dev.calls().back().playedDefault);
  sndPlaySound("C:\\MEDIA\\LONG.WAV", SND_ASYNC);
  EXPECT_FALSE(dev.calls().back().playedDefault);
  EXPECT_EQ(dev.played().back().format, (mm::WaveFormat{2, 22050, 16, 4}));
  EXPECT_EQ(dev.played().back().bytes, 16000u);
}

TEST_F(Sound, WithoutADeviceNothingPlays) {
  plat::testing::SoundRecorder& dev = h.sound();
  dev.set_device_present(false);
  EXPECT_FALSE(sndPlaySound("C:\\MEDIA\\CHIME.WAV", SND_ASYNC | SND_NODEFAULT));
  EXPECT_FALSE(sndPlaySound("C:\\MEDIA\\CHIME.WAV", SND_SYNC));
  EXPECT_TRUE(dev.played().empty());
  EXPECT_TRUE(sndPlaySound(nullptr, 0)) << "stopping needs no sound";
}

// ---- the reader ---------------------------------------------------------------------

std::vector<uint8_t> riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          int riffSizeDelta = 0) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [id, body] : chunks) {
    b.insert(b.end(), id.begin(), id.end());
    uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(n >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    if (n & 1) b.push_back(0);
  }
  uint32_t size = uint32_t(int(b.size()) - 8 + riffSizeDelta);
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(size >> (8 * i));
  return b;
}

std::vector<uint8_t> fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits,
                         size_t size = 16) {
  std::vector<uint8_t> b(size, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    if (at + 2 <= size) b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      if (at + i < size) b[at + i] = uint8_t(v >> (8 * i));
  };
  put16(0, tag);
  put16(2, channels);
  put32(4, rate);
  put32(8, rate * align);
  put16(12, align);
  put16(14, bits);
  return b;
}

TEST(WaveReader, AcceptsPcmWithItsOddChunksAndCutsPartialBlocks) {
  std::vector<uint8_t> samples(9, 0x10);  // 4 whole stereo 8-bit blocks and a byte
  auto w = mm::readWave(riff({{"LIST", {1, 2, 3}}, {"fmt ", fmt(1, 2, 8000, 2, 8, 18)}, {"data", samples}}));
  ASSERT_TRUE(w.ok()) << w.error().message;
  EXPECT_EQ(w->format, (mm::WaveFormat{2, 8000, 8, 2}));
  EXPECT_EQ(w->samples.size(), 8u);

  // A RIFF size larger than the file (never patched by its writer), and a data chunk cut
  // short by the file's end: what is there plays.
  std::vector<uint8_t> cut =
      riff({{"fmt ", fmt(1, 1, 8000, 1, 8)}, {"data", std::vector<uint8_t>(100, 1)}}, 1000);
  cut.resize(cut.size() - 40);
  auto c = mm::readWave(cut);
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(c->samples.size(), 60u);
}

TEST(WaveReader, RefusesWhatIsNotPcmWav) {
  std::vector<uint8_t> data(8, 0);
  std::vector<uint8_t> notWave = riff({{"fmt ", fmt(1, 1, 8000, 1, 8)}, {"data", data}});
  notWave[8] = 'A';
  std::vector<uint8_t> chunkPastEnd =
      riff({{"fmt ", fmt(1, 1, 8000, 1, 8)}, {"LIST", std::vector<uint8_t>(20)}});
  chunkPastEnd.resize(chunkPastEnd.size() - 5);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"not WAVE", notWave},
      {"compressed", riff({{"fmt ", fmt(2, 1, 8000, 1, 8)}, {"data", data}})},
      {"format too short", riff({{"fmt ", fmt(1, 1, 8000, 1, 8, 14)}, {"data", data}})},
      {"no channels", riff({{"fmt ", fmt(1, 0, 8000, 0, 8)}, {"data", data}})},
      {"three channels", riff({{"fmt ", fmt(1, 3, 8000, 3, 8)}, {"data", data}})},
      {"12-bit", riff({{"fmt ", fmt(1, 1, 8000, 2, 12)}, {"data", data}})},
      {"rate 0", riff({{"fmt ", fmt(1, 1, 0, 1, 8)}, {"data", data}})},
      {"block size wrong", riff({{"fmt ", fmt(1, 2, 8000, 1, 16)}, {"data", data}})},
      {"data before format", riff({{"data", data}, {"fmt ", fmt(1, 1, 8000, 1, 8)}})},
      {"no data", riff({{"fmt ", fmt(1, 1, 8000, 1, 8)}})},
      {"no format", riff({{"LIST", data}})},
      {"a chunk past the end", chunkPastEnd},
  };
  for (const Case& c : cases) {
    auto w = mm::readWave(c.bytes);
    EXPECT_FALSE(w.ok()) << c.what;
    if (!w.ok()) {
      EXPECT_NE(w.error().message.find("not a PCM WAV"), std::string::npos) << c.what;
    }
  }
}

}  // namespace

namespace {

// SDL's audio through its dummy driver, which takes samples at the real rate with no sound
// card: a sound plays to its end, a loop plays until stopped.
TEST(SdlAudio, PlaysToTheEndAndLoopsUntilStopped) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<mm::AudioDevice> device = mm::openSdlAudio();
  ::unsetenv("SDL_AUDIODRIVER");
  if (!device) GTEST_SKIP() << "SDL has no dummy audio driver here";
  mm::Wave w = tone(2205);  // 0.1 s
  ASSERT_TRUE(device->play(w, false)) << SDL_GetError();
  EXPECT_TRUE(device->playing());
  device->waitUntilDone();
  EXPECT_FALSE(device->playing());
  ASSERT_TRUE(device->play(tone(100, 16, 2), true));
  SDL_Delay(50);
  EXPECT_TRUE(device->playing()) << "a loop never ends by itself";
  device->stop();
  EXPECT_FALSE(device->playing());
}

}  // namespace
