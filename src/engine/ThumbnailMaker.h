#pragma once
// ThumbnailMaker: a downloaded picture made into a square thumbnail and its PNG, the NFT loader's image work.
// Make does it on the calling thread (any thread: ImageCodec's rules, its caps and its reasons).
// MakeInBackground does it where the main thread does not wait for it and resumes the awaiting coroutine on
// the main thread: on the desktop a thread of the given core::WorkerPool, in the page a Web Worker of a small
// pool of the page's own (web/image-worker.*, the same codec built alone), so that decoding never holds the
// page's one thread. Both give the same pixels, the same PNG bytes and the same reasons for the same input.
//
// Pack and Unpack carry a Thumbnail between a worker and the page as one byte string (little-endian
// lengths, then the parts); Unpack refuses anything that does not add up rather than trusting a length.

#include <memory>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Result.h"
#include "core/Task.h"

namespace vantry::core {
class WorkerPool;
}

namespace vantry::engine {

class Texture;

class ThumbnailMaker {
 public:
  struct Request {
    std::string bytes;   // the file as it was fetched
    bool asGif = false;  // read as a GIF's first frame, its comments kept (else any format Decode reads)
    int vectorSize = 0;  // the box an SVG is rasterised into, pixels (ImageCodec::Decode's vectorSize)
    int size = 0;        // the thumbnail's edge, pixels (at least 1)
  };
  struct Thumbnail {
    std::shared_ptr<Texture> image;     // size × size; none when the bytes did not decode
    std::string decodeError;            // why they did not
    std::vector<std::string> comments;  // GIF comment extensions met before the first frame, in order
    core::Bytes png;                    // the thumbnail as PNG, when there is one
    std::string encodeError;            // why the PNG could not be made
  };

  static Thumbnail Make(const Request& request);
  // Main thread. @warning `workers` must outlive the task.
  static core::Task<Thumbnail> MakeInBackground(core::WorkerPool& workers, Request request);

  static core::Bytes Pack(const Thumbnail& thumbnail);
  static core::Result<Thumbnail> Unpack(core::ByteView packed);
};

}  // namespace vantry::engine
