// The page's image workers (linked in front of the generated script; `Module` is emscripten's): the NFT
// loader's pictures are decoded, shrunk and encoded in a few Web Workers running vantry-image.js (the
// game's own codec built alone, web/image-worker.*), so that the page's one thread only copies bytes in and
// out. src/engine/ThumbnailMakerWorker.cpp asks through start(); every answer goes back through
// _vantry_thumbnail_done(id, pointer, length, outcome): 0 the packed thumbnail, 1 no worker could start
// (the page makes it itself), 2 the worker stopped while it was making this picture (the reason as text),
// 3 the worker stopped before it began this picture (the page asks again).
//
// Each worker is handed up to PER_WORKER pictures ahead, the least busy first, and answers them in order,
// so that it never waits for the page's thread (busy drawing) between two pictures. A worker that stops
// loses only the picture it was making (the first it had not answered); the others it held are asked for
// again (their bytes were handed over with them). Workers start when pictures wait and end themselves after IDLE_MS with nothing to do, so a
// picture that made one's memory grow does not keep that memory. A worker that fails before it is ready
// (no such file, no WebAssembly) while none is ready means the page's workers cannot start: every picture
// is then made on the page's thread, as before there were workers.
Module.vantryImages = (function () {
  const IDLE_MS = 5000;
  const PER_WORKER = 8;
  // As the desktop's pool: up to 4, one core left for the page.
  let maxWorkers = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
  const queue = []; // requests {id, bytes, asGif, vectorSize, size} not yet with a worker, in the order asked
  const workers = []; // {worker, ready, held: requests handed over and not answered yet, in order}
  let usable = typeof Worker === 'function' && typeof WebAssembly === 'object';
  let idleTimer = null;

  function answer(id, bytes, outcome) {
    const ptr = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, ptr);
    try {
      _vantry_thumbnail_done(id, ptr, bytes.length, outcome);
    } finally {
      _free(ptr);
    }
  }

  function stop(entry) {
    const at = workers.indexOf(entry);
    if (at >= 0) workers.splice(at, 1);
    entry.worker.onmessage = null;
    entry.worker.onerror = null;
    entry.worker.terminate();
  }

  // The worker has stopped, or could not start (then it holds nothing). When no other is ready either, the
  // page's workers cannot start at all.
  function failed(entry, reason) {
    stop(entry);
    if (!entry.ready && !workers.some((e) => e.ready)) {
      for (const other of workers.slice()) stop(other);
      return cannotStart();
    }
    if (!entry.ready) maxWorkers = workers.length; // the others work: no more tries at a new one
    const lost = entry.held.shift();
    if (lost) answer(lost.id, new TextEncoder().encode(String(reason)), 2);
    // Not begun, but their bytes went with them: the page asks for them again.
    for (const request of entry.held) answer(request.id, new Uint8Array(0), 3);
    pump();
  }

  // No worker can start: the pictures still queued, and any later ones, are made on the page's thread.
  function cannotStart() {
    usable = false;
    for (const request of queue.splice(0)) answer(request.id, new Uint8Array(0), 1);
  }

  function spawn() {
    let worker;
    try {
      worker = new Worker(locateFile('vantry-image.js'));
    } catch (e) {
      return null;
    }
    const entry = { worker, ready: false, held: [] };
    worker.onmessage = (event) => {
      const data = event.data || {};
      if (data.ready) {
        entry.ready = true;
        return pump();
      }
      if (data.failed !== undefined) return failed(entry, data.failed);
      const request = entry.held[0];
      if (!request || data.id !== request.id || !(data.packed instanceof Uint8Array)) return failed(entry, 'an answer out of order');
      entry.held.shift();
      pump();
      answer(request.id, data.packed, 0);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      failed(entry, event.message || 'the worker failed');
    };
    workers.push(entry);
    return entry;
  }

  function pump() {
    if (!usable) return;
    while (queue.length) {
      let least = null;
      for (const entry of workers) if (entry.ready && entry.held.length < PER_WORKER && (!least || entry.held.length < least.held.length)) least = entry;
      if (!least) break;
      const request = queue.shift();
      least.held.push(request);
      least.worker.postMessage(request, [request.bytes.buffer]);
    }
    // Another worker while there are more than two pictures a worker to make.
    const outstanding = queue.length + workers.reduce((n, e) => n + e.held.length, 0);
    while (workers.length < maxWorkers && outstanding > 2 * workers.length) {
      if (!spawn()) {
        if (!workers.length) return cannotStart();
        maxWorkers = workers.length;
        break;
      }
    }
    idleLater();
  }

  function busy() { return queue.length > 0 || workers.some((e) => e.held.length > 0); }

  function idleLater() {
    if (idleTimer) clearTimeout(idleTimer);
    idleTimer = null;
    if (busy()) return;
    idleTimer = setTimeout(() => {
      idleTimer = null;
      if (busy()) return;
      for (const entry of workers.splice(0)) entry.worker.postMessage({ close: true });
    }, IDLE_MS);
  }

  return {
    // True when the picture was taken (its answer comes later, never from inside this call); false when no
    // worker can take it, and the caller makes it.
    start(id, bytes, asGif, vectorSize, size) {
      if (!usable) return false;
      queue.push({ id, bytes, asGif, vectorSize, size });
      // Handed on from a later task, so that even a worker that cannot start answers after this returns.
      setTimeout(pump, 0);
      return true;
    },
    // How many workers there are now (for tests and benchmarks).
    workers: () => workers.length,
  };
})();
