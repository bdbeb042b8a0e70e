// The message side of the key derivation worker (linked in front of vantry-kdf.js; `Module` is emscripten's).
// A request is {id, password: Uint8Array, salt: Uint8Array, opsLimit, memLimit, keyLength}; the answer is
// {id, key: Uint8Array} or {id, error}; {close: true} ends the worker. The password and the key are wiped from this worker's memory once
// used, and the arrays are handed over (transferred), never copied.
(function () {
  const queued = [];
  let ready = false;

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
    // HEAPU8 may be a new view now: the derivation grows the memory.
    const key = status === 0 ? Module.HEAPU8.slice(keyPtr, keyPtr + keyLength) : null;
    Module._vantry_kdf_wipe(passwordPtr, Math.max(1, password.length));
    Module._vantry_kdf_wipe(keyPtr, keyLength);
    Module._free(passwordPtr);
    Module._free(saltPtr);
    Module._free(keyPtr);
    if (key) self.postMessage({ id, key }, [key.buffer]);
    else self.postMessage({ id, error: 'key derivation failed (out of memory?)' });
  }

  Module.onRuntimeInitialized = () => {
    ready = true;
    for (const request of queued.splice(0)) derive(request);
  };
  self.onmessage = (event) => {
    // The page has nothing more to ask: the worker ends itself, so that freeing its memory (up to 1 GiB)
    // happens on this thread and not inside the page's terminate() call.
    if (event.data && event.data.close) return self.close();
    if (ready) derive(event.data);
    else queued.push(event.data);
  };
})();
