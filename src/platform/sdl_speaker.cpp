#include "platform/sdl_speaker.h"

#include <cstdlib>
#include <cstring>

#ifdef QUILLON_HAVE_SDL2
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#endif

namespace quillon {

#ifdef QUILLON_HAVE_SDL2
namespace {

// The tone lives in an atomic the audio thread reads once per buffer; the wave's phase
// carries over between buffers so a held tone does not click.
class SdlSpeaker final : public Speaker {
 public:
  ~SdlSpeaker() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Audio libraries complain on stderr when there is no device; that would land on the
  // terminal screen, so stderr is parked on /dev/null while the device opens.
  bool Open() {
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    const bool ok = OpenDevice();
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
    if (null >= 0) close(null);
    return ok;
  }

 private:
  bool OpenDevice() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 public:
  void Tone(int hz) override { hz_.store(hz > 0 ? hz : 0, std::memory_order_relaxed); }
  void Silence() override { hz_.store(0, std::memory_order_relaxed); }

 private:
  static void Fill(void* self, Uint8* stream, int len) {
    static_cast<SdlSpeaker*>(self)->Generate(reinterpret_cast<std::int16_t*>(stream), len / 2);
  }

  void Generate(std::int16_t* out, int samples) {
    const int hz = hz_.load(std::memory_order_relaxed);
    if (hz == 0 || hz * 2 > rate_) {
      std::memset(out, 0, samples * sizeof *out);
      return;
    }
    const double step = static_cast<double>(hz) / rate_;
    for (int i = 0; i < samples; ++i) {
      out[i] = phase_ < 0.5 ? kLevel : -kLevel;
      phase_ += step;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
  }

  static constexpr std::int16_t kLevel = 3000;  // a square wave is loud; keep it modest
  std::atomic<int> hz_{0};
  double phase_ = 0;  // touched only by the audio thread
  int rate_ = 44100;
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
};

}  // namespace
#endif

std::unique_ptr<Speaker> MakeHostSpeaker() {
  const char* sound = std::getenv("QUILLON_SOUND");
  if (sound && std::strcmp(sound, "off") == 0) return std::make_unique<SilentSpeaker>();
#ifdef QUILLON_HAVE_SDL2
  auto speaker = std::make_unique<SdlSpeaker>();
  if (speaker->Open()) return speaker;
#endif
  return std::make_unique<SilentSpeaker>();
}

}  // namespace quillon
