#pragma once
// AudioBackend: plays short sound clips by name. The SDL_mixer back end loads "<clip>.wav" from the audio
// folder on first use; the recording back end (headless runs, tests) only notes what was played.

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct Mix_Chunk;

namespace vantry::engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // `volume` in 0..1.
  virtual void Play(const std::string& clip, float volume) = 0;
  // Plays `clip` over and over on the one music channel, replacing what looped there before.
  virtual void PlayLoop(const std::string& clip, float volume) = 0;
  // The clip looping on the music channel; empty when none.
  virtual const std::string& Looping() const = 0;
  // Clips played so far, oldest first (recording back end; empty otherwise).
  virtual const std::vector<std::string>& Played() const = 0;
};

class RecordingAudio final : public AudioBackend {
 public:
  void Play(const std::string& clip, float /*volume*/) override { _played.push_back(clip); }
  void PlayLoop(const std::string& clip, float /*volume*/) override { _looping = clip; }
  const std::string& Looping() const override { return _looping; }
  const std::vector<std::string>& Played() const override { return _played; }

 private:
  std::vector<std::string> _played;
  std::string _looping;
};

// Runs silent (and says so once in the log) when no audio device can be opened. Where the build has threads,
// a loop's clip is loaded (and converted to the device's rate, tens of milliseconds for the music) on a
// thread of its own, and the loop starts on the main thread when it is ready, through the main loop's
// dispatcher; effects load on the calling thread, they are small.
class MixerAudio final : public AudioBackend {
 public:
  // When the device opens: at once, or at OpenDevice (the page: on the player's first touch, before which
  // browsers keep audio suspended anyway, and opening it costs the first frame tens of milliseconds).
  enum class Opening { Now, Later };

  explicit MixerAudio(std::string folder, Opening opening = Opening::Now);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;
  void Play(const std::string& clip, float volume) override;
  void PlayLoop(const std::string& clip, float volume) override;
  const std::string& Looping() const override { return _looping; }
  const std::vector<std::string>& Played() const override { return _played; }
  // Opens the device if it is not open yet (once: a device that fails stays silent), and starts the loop
  // asked for meanwhile. Effects asked for before are not played late.
  void OpenDevice();

 private:
  // The loaded clip, or null (warned once) when its file cannot be read.
  Mix_Chunk* Chunk(const std::string& clip);
  // Starts the loop asked for, or its clip's load when that is not loaded yet. Main thread.
  void StartLoop();
  // Main thread, once the loader thread is done: keeps what it loaded and starts the loop.
  void LoadFinished();
  // Logs what Mix_LoadWAV could not load; main thread (the log's receivers are).
  static void WarnUnloadable(const std::string& clip, const std::string& reason);
  std::string _folder;
  std::string _looping;
  float _loopVolume = 1;
  bool _tried = false;  // OpenDevice has run
  bool _open = false;
  std::map<std::string, Mix_Chunk*> _chunks;
  std::vector<std::string> _played;
  // The loop clip being loaded off the main thread; _loader writes the two results before it posts.
  struct Load {
    std::string clip;
    Mix_Chunk* chunk = nullptr;
    std::string error;
  };
  std::unique_ptr<Load> _load;
  std::thread _loader;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);  // posted completions hold it weakly
};

}  // namespace vantry::engine
