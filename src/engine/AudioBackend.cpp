#include "engine/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "core/Log.h"

namespace vantry::engine {

MixerAudio::MixerAudio(std::string folder, Opening opening) : _folder(std::move(folder)) {
  if (opening == Opening::Now) OpenDevice();
}

void MixerAudio::OpenDevice() {
  if (_tried) return;
  _tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    core::Log::Warning(std::string("No audio device, the game runs silent: ") + SDL_GetError());
    return;
  }
  _open = true;
  Mix_ReserveChannels(1);  // channel 0 is the music loop's; effects take the others
  if (!_looping.empty()) PlayLoop(_looping, _loopVolume);
}

MixerAudio::~MixerAudio() {
  for (auto& [name, chunk] : _chunks)
    if (chunk) Mix_FreeChunk(chunk);
  if (_open) Mix_CloseAudio();
}

Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
  auto it = _chunks.find(clip);
  if (it == _chunks.end()) {
    Mix_Chunk* chunk = Mix_LoadWAV((_folder + "/" + clip + ".wav").c_str());
    if (!chunk) core::Log::Warning("Sound " + clip + " could not be loaded: " + Mix_GetError());
    it = _chunks.emplace(clip, chunk).first;
  }
  return it->second;
}

void MixerAudio::Play(const std::string& clip, float volume) {
  if (!_open) return;
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  Mix_VolumeChunk(chunk, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  Mix_PlayChannel(-1, chunk, 0);
}

void MixerAudio::PlayLoop(const std::string& clip, float volume) {
  _looping = clip;
  _loopVolume = volume;
  if (!_open) return;
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  Mix_HaltChannel(0);
  Mix_VolumeChunk(chunk, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  Mix_PlayChannel(0, chunk, -1);
}

}  // namespace vantry::engine
