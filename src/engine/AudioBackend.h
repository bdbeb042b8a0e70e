#pragma once
// AudioBackend: plays short sound clips by name. The SDL_mixer back end loads "<clip>.wav" from the audio
// folder on first use; the recording back end (headless runs, tests) only notes what was played.

#include <map>
#include <string>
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

// Runs silent (and says so once in the log) when no audio device can be opened.
class MixerAudio final : public AudioBackend {
 public:
  explicit MixerAudio(std::string folder);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;
  void Play(const std::string& clip, float volume) override;
  void PlayLoop(const std::string& clip, float volume) override;
  const std::string& Looping() const override { return _looping; }
  const std::vector<std::string>& Played() const override { return _played; }

 private:
  // The loaded clip, or null (warned once) when its file cannot be read.
  Mix_Chunk* Chunk(const std::string& clip);
  std::string _folder;
  std::string _looping;
  bool _open = false;
  std::map<std::string, Mix_Chunk*> _chunks;
  std::vector<std::string> _played;
};

}  // namespace vantry::engine
