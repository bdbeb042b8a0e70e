// The message side of the key derivation worker (linked in front of vantry-kdf.js; `Module` is emscripten's).
// A request is {id, password: Uint8Array, salt: Uint8Array, opsLimit, memLimit, keyLength}; the answer is
// {id, key: Uint8Array} or {id, error}; {close: true} ends the worker once its memory is given back. The password
// and the key are wiped from this worker's memory once used, and the arrays are handed over (transferred), never
// copied.
(function () {
  const queued = [];
  let ready = false;
  let released = Promise.resolve();

  // Argon2's blocks (kdf-worker.cpp), outside the module's memory: ArrayBuffers of CHUNK_BLOCKS blocks each,
  // so that they can be given back one at a time. One ArrayBuffer of 1 GiB, or the module's own memory grown
  // to it, is unmapped in one go when it goes, and that holds the page's thread for 150-250 ms.
  const BLOCK = 1024;
  const CHUNK_BLOCKS = 16384; // 16 MiB: unmapped in a few milliseconds
  let chunks = [];
  Module.vantryBlocks = {
    open: function (count) {
      chunks = [];
      try {
        for (let left = count; left > 0; left -= CHUNK_BLOCKS) chunks.push(new Uint8Array(Math.min(left, CHUNK_BLOCKS) * BLOCK));
        return 0;
      } catch (e) {
        chunks = []; // out of memory: the derivation fails, as crypto_pwhash does
        return -1;
      }
    },
    read: function (index, into) {
      const at = (index % CHUNK_BLOCKS) * BLOCK;
      HEAPU8.set(chunks[Math.floor(index / CHUNK_BLOCKS)].subarray(at, at + BLOCK), into);
    },
    write: function (index, from) {
      chunks[Math.floor(index / CHUNK_BLOCKS)].set(HEAPU8.subarray(from, from + BLOCK), (index % CHUNK_BLOCKS) * BLOCK);
    },
  };

  // Gives the blocks back one chunk per task, so that no single unmap is long. ArrayBuffer.prototype.transfer
  // frees a buffer at once; without it the chunks go with the worker, each still a small unmap of its own.
  function release() {
    const old = chunks;
    chunks = [];
    released = released.then(() => new Promise((resolve) => {
      const next = () => {
        const chunk = old.pop();
        if (!chunk) return resolve();
        try {
          if (chunk.buffer.transfer) chunk.buffer.transfer(0);
        } catch (e) {
          // already gone: nothing to give back
        }
        setTimeout(next, 0);
      };
      next();
    }));
  }

  function derive(request) {
    // (No destructuring here: emscripten's JS optimizer drops it.)
    const id = request.id, password = request.password, salt = request.salt;
    const opsLimit = request.opsLimit, memLimit = request.memLimit, keyLength = request.keyLength;
    const passwordPtr = Module._malloc(Math.max(1, password.length));
    const saltPtr = Module._malloc(salt.length);
    const keyPtr = Module._malloc(keyLength);
    Module.HEAPU8.set(password, passwordPtr);
    Module.HEAPU8.set(salt, saltPtr);
    password.fill(0);
    const status = Module._vantry_kdf(keyPtr, keyLength, passwordPtr, password.length, saltPtr, opsLimit, memLimit);
    const key = status === 0 ? Module.HEAPU8.slice(keyPtr, keyPtr + keyLength) : null;
    Module._vantry_kdf_wipe(passwordPtr, Math.max(1, password.length));
    Module._vantry_kdf_wipe(keyPtr, keyLength);
    Module._free(passwordPtr);
    Module._free(saltPtr);
    Module._free(keyPtr);
    if (key) self.postMessage({ id, key }, [key.buffer]);
    else self.postMessage({ id, error: 'key derivation failed (out of memory?)' });
    release();
  }

  Module.onRuntimeInitialized = () => {
    ready = true;
    for (const request of queued.splice(0)) derive(request);
  };
  self.onmessage = (event) => {
    // The page has nothing more to ask: the worker ends itself once its blocks are given back, so that freeing
    // its memory happens on this thread, in steps, and not inside the page's terminate() call.
    if (event.data && event.data.close) return released.then(() => self.close(), () => self.close());
    if (ready) derive(event.data);
    else queued.push(event.data);
  };
})();
