// The page side of the browser build (linked in front of the generated script; `Module` is the shell's).
// It sizes the canvas to the viewport, finds the node's addresses, passes the settings to main(), resumes
// audio on the first gesture, saves on pagehide, and offers window.vantry.automation(line) → Promise.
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

  const save = () => { if (started) Module._vantry_pagehide(); };
  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') save(); });
})();
