// The page's MakeInBackground: the page has one thread, so the picture goes to the page's image workers
// (web/image-pool.js hands it to one of a few Web Workers running vantry-image.js, the codec built alone) and
// the answer resumes the awaiting coroutine from the browser's message callback, between frames. Where no
// worker can start (no Worker, its files missing or refused), the picture is made here after all: slower
// for the page's frames, never different. A worker that stops while it holds a picture (its memory ran out)
// gives that picture as one that did not decode, with the reason; the pictures it held but had not begun are
// handed to the pool again, and go to another worker or a new one.
#include <emscripten.h>

#include <map>
#include <optional>

#include "core/Coroutine.h"
#include "engine/ThumbnailMaker.h"

namespace vantry::engine {

namespace {

enum Outcome { Made = 0, NoWorker = 1, WorkerStopped = 2, AskAgain = 3 };

struct Awaiter;
std::map<int, Awaiter*>& Waiting() {
  static std::map<int, Awaiter*> waiting;
  return waiting;
}

// False when no worker can take it (the answer will not come): the caller makes it itself. The bytes are
// copied out of the module's memory and handed over to the worker.
EM_JS(int, vantry_thumbnail_start, (int id, const char* bytes, int length, int asGif, int vectorSize, int size), {
  return Module.vantryImages.start(id, HEAPU8.slice(bytes, bytes + length), asGif != 0, vectorSize, size) ? 1 : 0;
});

struct Awaiter {
  explicit Awaiter(ThumbnailMaker::Request request_) : request(std::move(request_)) {}
  Awaiter(const Awaiter&) = delete;
  Awaiter& operator=(const Awaiter&) = delete;
  ~Awaiter() {
    if (id) Waiting().erase(id);
  }

  ThumbnailMaker::Request request;
  int id = 0;
  std::optional<ThumbnailMaker::Thumbnail> result;
  coro::coroutine_handle<> waiting;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(coro::coroutine_handle<> h) {
    waiting = h;
    if (Start()) return true;
    result.emplace(ThumbnailMaker::Make(request));
    return false;
  }
  // Hands the picture to the pool under a new id; false when no worker can take it.
  bool Start() {
    static int nextId = 1;
    const int mine = nextId++;
    if (!vantry_thumbnail_start(mine, request.bytes.data(), static_cast<int>(request.bytes.size()), request.asGif,
                                request.vectorSize, request.size))
      return false;
    id = mine;
    Waiting()[id] = this;
    return true;
  }
  ThumbnailMaker::Thumbnail await_resume() { return std::move(*result); }

  void Finish(const std::uint8_t* answer, int length, int outcome) {
    Waiting().erase(id);
    id = 0;
    if (outcome == AskAgain && Start()) return;
    if (outcome == Made) {
      auto unpacked = ThumbnailMaker::Unpack(core::ByteView(answer, static_cast<std::size_t>(length)));
      if (unpacked) {
        result.emplace(std::move(unpacked).Value());
      } else {
        result.emplace();
        result->decodeError = "the image worker's answer is damaged: " + unpacked.Error();
      }
    } else if (outcome == NoWorker || outcome == AskAgain) {
      result.emplace(ThumbnailMaker::Make(request));
    } else {
      result.emplace();
      result->decodeError = "the image worker stopped (" +
                            std::string(reinterpret_cast<const char*>(answer), static_cast<std::size_t>(length)) + ")";
    }
    coro::coroutine_handle<> resumed = waiting;  // libc++ 13: resume is not const
    resumed.resume();
  }
};

}  // namespace

core::Task<ThumbnailMaker::Thumbnail> ThumbnailMaker::MakeInBackground(core::WorkerPool&, Request request) {
  Awaiter awaiter(std::move(request));
  co_return co_await awaiter;
}

}  // namespace vantry::engine

// The pool's answer for picture `id`: the packed thumbnail (Made), nothing (NoWorker, AskAgain) or the reason
// text (WorkerStopped), `length` bytes at `answer`, which the caller frees.
extern "C" EMSCRIPTEN_KEEPALIVE void vantry_thumbnail_done(int id, const std::uint8_t* answer, int length,
                                                           int outcome) {
  auto& waiting = vantry::engine::Waiting();
  auto it = waiting.find(id);
  if (it == waiting.end()) return;  // nobody waits for this picture any more
  it->second->Finish(answer, length, outcome);
}
