// The message side of an image worker (linked in front of vantry-image.js; `Module` is emscripten's). It says
// {ready: true} once its code is up; a request is {id, bytes: Uint8Array, asGif, vectorSize, size}, handed
// over (transferred), and its answer is {id, packed: Uint8Array} (ThumbnailMaker::Pack's form, handed back);
// {close: true} ends the worker. Should the code stop (its memory ran out, or it never came up), the worker
// says {failed: reason} and ends, so that the page knows the picture it held is lost.
(function () {
  function fail(reason) {
    self.postMessage({ failed: String(reason) });
    self.close();
  }

  function make(request) {
    const bytes = request.bytes;
    const inPtr = Module._malloc(Math.max(1, bytes.length));
    if (!inPtr) throw new Error('out of memory for ' + bytes.length + ' bytes');
    Module.HEAPU8.set(bytes, inPtr);
    const outPtr = Module._vantry_thumbnail(inPtr, bytes.length, request.asGif ? 1 : 0, request.vectorSize, request.size);
    Module._free(inPtr);
    if (!outPtr) throw new Error('out of memory for the answer');
    // HEAPU8 may be a new view now: decoding grows the memory.
    const heap = Module.HEAPU8;
    const length = (heap[outPtr] | (heap[outPtr + 1] << 8) | (heap[outPtr + 2] << 16) | (heap[outPtr + 3] << 24)) >>> 0;
    const packed = heap.slice(outPtr + 4, outPtr + 4 + length);
    Module._free(outPtr);
    self.postMessage({ id: request.id, packed }, [packed.buffer]);
  }

  Module.onAbort = fail;
  Module.onRuntimeInitialized = () => self.postMessage({ ready: true });
  self.onmessage = (event) => {
    if (event.data && event.data.close) return self.close();
    try {
      make(event.data);
    } catch (e) {
      fail(e && e.message ? e.message : e);
    }
  };
})();
