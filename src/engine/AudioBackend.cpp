/*
 * Plays clips through SDL_mixer, keeping each loaded chunk by name until destruction. PlayLoop
 * records the wanted clip even while the device is closed, and StartLoop works from that record,
 * so OpenDevice and LoadFinished can start whatever is wanted by then. With threads, at most one
 * loop clip loads at a time, and its result enters the map on the main thread.
 */
#include "engine/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "core/Log.h"
#include "core/MainLoop.h"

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
  if (!_looping.empty()) StartLoop();
}

MixerAudio::~MixerAudio() {
  // The thread writes through the pointer held by _load, so it must end before anything is freed.
  if (_loader.joinable()) _loader.join();
  if (_load && _load->chunk) Mix_FreeChunk(_load->chunk);
  for (auto& [name, chunk] : _chunks)
    if (chunk) Mix_FreeChunk(chunk);
  if (_open) Mix_CloseAudio();
}

void MixerAudio::WarnUnloadable(const std::string& clip, const std::string& reason) {
  core::Log::Warning("Sound " + clip + " could not be loaded: " + reason);
}

Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
  auto it = _chunks.find(clip);
  if (it == _chunks.end()) {
    // A failed load is stored as null, so the file is not tried again.
    Mix_Chunk* chunk = Mix_LoadWAV((_folder + "/" + clip + ".wav").c_str());
    if (!chunk) WarnUnloadable(clip, Mix_GetError());
    it = _chunks.emplace(clip, chunk).first;
  }
  return it->second;
}

void MixerAudio::StartLoop() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (!_chunks.contains(_looping)) {
    if (_load) return;  // LoadFinished starts what is asked for by then
    _load = std::make_unique<Load>();
    _load->clip = _looping;
    std::weak_ptr<int> alive = _alive;
    // The thread gets its own path and a raw Load pointer because _looping may change meanwhile;
    // _load stays in place until after the join.
    _loader = std::thread([this, alive, load = _load.get(), path = _folder + "/" + _looping + ".wav"] {
      load->chunk = Mix_LoadWAV(path.c_str());
      // SDL keeps errors per thread, so the text must be fetched here.
      if (!load->chunk) load->error = Mix_GetError();
      SDL_TLSCleanup();  // SDL's per-thread error buffer
      core::MainLoop::Main().GetDispatcher().Post([this, alive] {
        if (alive.lock()) LoadFinished();
      });
    });
    return;
  }
#endif
  Mix_Chunk* chunk = Chunk(_looping);
  if (!chunk) return;
  Mix_HaltChannel(0);
  Mix_VolumeChunk(chunk, static_cast<int>(std::clamp(_loopVolume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  Mix_PlayChannel(0, chunk, -1);
}

void MixerAudio::LoadFinished() {
  // A std::thread must be joined before StartLoop may assign a new one to it, and StartLoop
  // returns early while _load is set, so both are cleared first.
  _loader.join();
  std::unique_ptr<Load> load = std::move(_load);
  if (!load->chunk) WarnUnloadable(load->clip, load->error);
  if (auto [it, added] = _chunks.emplace(load->clip, load->chunk); !added && load->chunk)
    Mix_FreeChunk(load->chunk);  // an effect of the same clip loaded it meanwhile
  // A loop asked for meanwhile whose clip was loaded already is playing.
  if (load->clip == _looping || !_chunks.contains(_looping)) StartLoop();
}

void MixerAudio::Play(const std::string& clip, float volume) {
  if (!_open) return;
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  // Volume 0.5 becomes 64 of the mixer's 128.
  Mix_VolumeChunk(chunk, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  Mix_PlayChannel(-1, chunk, 0);
}

void MixerAudio::PlayLoop(const std::string& clip, float volume) {
  _looping = clip;
  _loopVolume = volume;
  if (_open) StartLoop();
}

}  // namespace vantry::engine
