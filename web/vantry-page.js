// The page side of the browser build (linked in front of the generated script; `Module` is the shell's).
// It sizes the canvas to the viewport, finds the node's addresses, passes the settings to main(), resumes
// audio on the first gesture, brings up a phone's keyboard for the game's text fields, saves on pagehide,
// and offers window.vantry.automation(line) → Promise.
(function () {
  const canvas = Module.canvas;
  const status = document.getElementById('status');
  const ASPECT = 9 / 16; // the game is drawn for portrait; wider screens get bars at the sides

  // CSS size fills the viewport in portrait; the drawing buffer is that times devicePixelRatio.
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    const cssW = vw / vh <= ASPECT ? vw : Math.floor(vh * ASPECT);
    const cssH = vh;
    const dpr = window.devicePixelRatio || 1;
    canvas.style.setProperty('--css-w', cssW + 'px');
    canvas.style.setProperty('--css-h', cssH + 'px');
    return { w: Math.max(1, Math.round(cssW * dpr)), h: Math.max(1, Math.round(cssH * dpr)) };
  }

  // Where the node is: ?rpc= and ?ws= in the page's address win; otherwise the node that served the page
  // says its ports in node.json beside it, reached on the host name the page was loaded from.
  async function nodeAddresses() {
    const q = new URLSearchParams(location.search);
    const valid = (text, schemes) => { try { return schemes.includes(new URL(text).protocol) ? text : null; } catch (e) { return null; } };
    let rpc = q.has('rpc') ? valid(q.get('rpc'), ['http:', 'https:']) : null;
    let ws = q.has('ws') ? valid(q.get('ws'), ['ws:', 'wss:']) : null;
    if (!rpc || !ws) {
      try {
        const r = await fetch('node.json', { cache: 'no-store' });
        const node = await r.json();
        const host = location.hostname.includes(':') ? '[' + location.hostname + ']' : location.hostname;
        rpc = rpc || `http://${host}:${node.rpcPort}`;
        ws = ws || `ws://${host}:${node.wsPort}`;
      } catch (e) { /* no node beside the page: the game's defaults apply */ }
    }
    if (rpc && !ws) { const u = new URL(rpc); u.protocol = u.protocol === 'https:' ? 'wss:' : 'ws:'; u.port = String(Number(u.port || (u.protocol === 'wss:' ? 443 : 80)) + 1); ws = u.href.replace(/\/$/, ''); }
    return { rpc, ws };
  }

  const size = layout();
  // The font and the sounds are preloaded into the page's file system (vantry.data).
  Module.arguments = ['--data-dir', '/vantry', '--window', `${size.w}x${size.h}`, '--font', '/fonts/DejaVuSans.ttf', '--set', 'assets=/assets'];
  Module.preRun = Module.preRun || [];
  // Asked at once, while the game's files download and compile, not after.
  const addresses = nodeAddresses();
  Module.preRun.push(() => {
    addRunDependency('vantry-node');
    addresses.then(({ rpc, ws }) => {
      if (rpc) Module.arguments.push('--rpc', rpc);
      if (ws) Module.arguments.push('--ws', ws);
      removeRunDependency('vantry-node');
    });
  });
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.setStatus = (text) => { if (status) status.textContent = text || ''; };

  let resolveReady;
  const ready = new Promise((r) => { resolveReady = r; });
  // The first frame has been drawn when main hands over to the browser's frame loop. A resize before it
  // is applied now: the game's exports cannot be called before its module runs.
  let started = false;
  Module.vantryStarted = () => {
    window.vantryFirstFrameMs = performance.now();
    started = true;
    if (status) status.remove();
    window.vantryStarted = true;
    resized();
    resolveReady();
  };

  const pending = new Map();
  let nextRequest = 1;
  Module.vantryAnswer = (request, line) => {
    const resolve = pending.get(request);
    pending.delete(request);
    if (resolve) resolve(line);
  };
  window.vantry = {
    ready,
    // One command line of the automation protocol; resolves to its answer line.
    automation(line) {
      return ready.then(() => new Promise((resolve) => {
        const request = nextRequest++;
        pending.set(request, resolve);
        Module.ccall('vantry_automation', null, ['number', 'string'], [request, String(line)]);
      }));
    },
  };

  function resized() {
    const s = layout();
    if (started) Module._vantry_resize(s.w, s.h);
  }
  window.addEventListener('resize', resized);
  window.addEventListener('orientationchange', resized);

  // Browsers keep audio suspended until the player touches the page: the game opens its audio device then.
  const resumeAudio = () => {
    if (started) Module._vantry_audio_gesture();
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  };
  for (const e of ['pointerdown', 'touchstart', 'keydown']) window.addEventListener(e, resumeAudio, { capture: true, passive: true });

  // The on-screen keyboard. Phones open it only for a focused input, and iOS only when the focus comes
  // from the touch itself: so the game tells the page where its text fields are (drawing-buffer pixels)
  // and whether one takes the typed text, and a touch that ends on a field focuses a hidden password
  // input at once. Its keys go to the game as typed text ('\b' backspace, '\n' enter) and never stay
  // in it: inserts are cancelled before they land, and whatever lands anyway is taken and emptied.
  const keys = document.createElement('input');
  keys.type = 'password';
  keys.id = 'vantry-keys';
  keys.autocomplete = 'off';
  keys.spellcheck = false;
  keys.tabIndex = -1;
  keys.setAttribute('autocapitalize', 'off');
  keys.setAttribute('autocorrect', 'off');
  keys.setAttribute('aria-hidden', 'true');
  // Off screen; 16px so that iOS does not zoom the page when it is focused.
  keys.style.cssText = 'position:fixed;left:-1000px;top:0;width:1px;height:1px;opacity:0;font-size:16px;border:0;padding:0;pointer-events:none';
  document.body.appendChild(keys);
  let fields = { list: [], width: 1, height: 1 };
  Module.vantryTextFields = (focused, flat, width, height) => {
    const list = [];
    for (let i = 0; i + 3 < flat.length; i += 4) list.push({ x: flat[i], y: flat[i + 1], w: flat[i + 2], h: flat[i + 3] });
    fields = { list, width, height };
    if (!focused && document.activeElement === keys) keys.blur();
  };
  const onField = (clientX, clientY) => {
    const r = canvas.getBoundingClientRect();
    if (!r.width || !r.height) return false;
    const x = (clientX - r.left) * fields.width / r.width, y = (clientY - r.top) * fields.height / r.height;
    return fields.list.some((f) => Math.abs(x - f.x) <= f.w / 2 && Math.abs(y - f.y) <= f.h / 2);
  };
  window.addEventListener('touchend', (e) => {
    const t = e.changedTouches[0];
    if (started && t && onField(t.clientX, t.clientY)) keys.focus({ preventScroll: true });
  }, { capture: true, passive: true });
  // The keys reach the game through a buffer of their own in the module's memory, zeroed once the game has
  // them (ccall's copy would stay on the module's stack); the JS string is this event's alone.
  const type = (text) => {
    if (!started || !text) return;
    const at = Module.stringToNewUTF8(text);
    try {
      Module._vantry_keyboard_text(at);
    } finally {
      const heap = Module.HEAPU8;
      let end = at;
      while (heap[end] !== 0) end++;
      heap.fill(0, at, end);
      Module._free(at);
    }
  };
  keys.addEventListener('beforeinput', (e) => {
    let text = null;
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') text = '\n';
    else if (e.inputType.startsWith('delete')) text = '\b';
    else if (e.inputType.startsWith('insert')) {
      const data = e.data != null ? e.data : (e.dataTransfer ? e.dataTransfer.getData('text/plain') : '');
      text = String(data || '').replace(/[\r\n]/g, ''); // a pasted line break is not an enter
    }
    if (text === null || !e.cancelable) return; // left to land, and taken on `input`
    e.preventDefault();
    type(text);
  });
  keys.addEventListener('input', () => { type(keys.value.replace(/[\r\n]/g, '')); keys.value = ''; });
  // Its keys are the game's text only: not also SDL's key events, which would type them twice.
  for (const k of ['keydown', 'keypress', 'keyup']) {
    keys.addEventListener(k, (e) => {
      e.stopPropagation();
      if (k !== 'keydown') return;
      if (e.key === 'Enter') { e.preventDefault(); type('\n'); } else if (e.key === 'Backspace') { e.preventDefault(); type('\b'); }
    });
  }
  keys.addEventListener('blur', () => { keys.value = ''; });

  const save = () => { if (started) Module._vantry_pagehide(); };
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') save(); });
})();
