'use strict';
// Generated art for the demo collection: a round bird on a gradient, drawn per NFT from a hue, and
// encoded as PNG (zlib), baseline JPEG (jpeg-js), animated GIF (own LZW encoder), lossless WebP (own
// VP8L writer with fixed 8-bit codes) or SVG; or, for the shape whose file is no picture, a web page.

const zlib = require('node:zlib');
const jpeg = require('jpeg-js');

function hsl(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = (n) => { const k = (n + h / 30) % 12; return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)))); };
  return [f(0), f(8), f(4)];
}

/** RGBA pixels (Buffer, w*h*4) of the bird for `hue` (degrees); `frame` flaps the wing. */
function drawBird(size, hue, frame = 0) {
  const px = Buffer.alloc(size * size * 4);
  const body = hsl(hue, 0.7, 0.55);
  const wing = hsl(hue, 0.8, 0.35);
  const c = size / 2;
  const r = size * 0.3;
  const wingY = c + (frame % 2 === 0 ? -r * 0.15 : r * 0.35);
  for (let y = 0; y < size; y++) {
    const sky = hsl((hue + 180) % 360, 0.5, 0.75 + 0.15 * (y / size));
    for (let x = 0; x < size; x++) {
      let col = sky;
      const dx = x - c; const dy = y - c;
      if (dx * dx + dy * dy < r * r) col = body;
      const wx = x - (c - r * 0.35); const wy = y - wingY;
      if ((wx * wx) / (r * r * 0.3) + (wy * wy) / (r * r * 0.08) < 1) col = wing;
      const ex = x - (c + r * 0.45); const ey = y - (c - r * 0.3);
      if (ex * ex + ey * ey < (r * 0.18) ** 2) col = [255, 255, 255];
      if (ex * ex + ey * ey < (r * 0.08) ** 2) col = [20, 20, 20];
      const bx = x - (c + r * 1.05); const by = Math.abs(y - c);
      if (bx >= 0 && bx < r * 0.35 && by < (r * 0.35 - bx) * 0.5) col = [250, 170, 30];
      const o = (y * size + x) * 4;
      px[o] = col[0]; px[o + 1] = col[1]; px[o + 2] = col[2]; px[o + 3] = 255;
    }
  }
  return px;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

function encodePng(rgba, w, h, level = zlib.constants.Z_DEFAULT_COMPRESSION) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', ihdr), pngChunk('IDAT', zlib.deflateSync(raw, { level })), pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

function encodeJpeg(rgba, w, h) {
  return jpeg.encode({ data: rgba, width: w, height: h }, 85).data;
}

/** GIF's variable-width LZW over palette indexes, packed into 255-byte sub-blocks. */
function lzw(indexes, minCodeSize) {
  const clear = 1 << minCodeSize; const end = clear + 1;
  const out = []; let acc = 0; let nbits = 0;
  let size = minCodeSize + 1;
  const emit = (code) => { acc |= code << nbits; nbits += size; while (nbits >= 8) { out.push(acc & 0xff); acc >>= 8; nbits -= 8; } };
  let dict = new Map(); let next = end + 1;
  emit(clear);
  let cur = indexes[0];
  for (let i = 1; i < indexes.length; i++) {
    const k = indexes[i];
    const key = cur * 4096 + k;
    if (dict.has(key)) { cur = dict.get(key); continue; }
    emit(cur);
    if (next < 4096) {
      dict.set(key, next++);
      if (next > (1 << size) && size < 12) size++;
    } else {
      emit(clear); dict = new Map(); next = end + 1; size = minCodeSize + 1;
    }
    cur = k;
  }
  emit(cur); emit(end);
  if (nbits > 0) out.push(acc & 0xff);
  const blocks = [];
  for (let i = 0; i < out.length; i += 255) { const part = out.slice(i, i + 255); blocks.push(part.length, ...part); }
  blocks.push(0);
  return Buffer.from(blocks);
}

const GIF_PALETTE = (() => {
  const palette = Buffer.alloc(256 * 3);
  for (let i = 0; i < 216; i++) { palette[i * 3] = Math.floor(i / 36) * 51; palette[i * 3 + 1] = (Math.floor(i / 6) % 6) * 51; palette[i * 3 + 2] = (i % 6) * 51; }
  return palette;
})();

/** One GIF frame (comment, graphic control, descriptor, LZW data) of RGBA pixels on the 6x6x6 cube. */
function gifFrame(rgba, w, h, n, delayCs) {
  const q = (v) => Math.round(v / 51);
  const idx = new Uint8Array(w * h);
  for (let i = 0; i < w * h; i++) idx[i] = q(rgba[i * 4]) * 36 + q(rgba[i * 4 + 1]) * 6 + q(rgba[i * 4 + 2]);
  const comment = Buffer.from(`frame ${n}`);
  const desc = Buffer.alloc(10); desc[0] = 0x2c; desc.writeUInt16LE(w, 5); desc.writeUInt16LE(h, 7);
  return Buffer.concat([Buffer.from([0x21, 0xfe, comment.length]), comment, Buffer.from([0]),
    Buffer.from([0x21, 0xf9, 0x04, 0x04, delayCs & 0xff, delayCs >> 8, 0x00, 0x00]), desc, Buffer.from([8]), lzw(idx, 8)]);
}

/** An animated, looping GIF of already encoded frames. */
function gifOf(encodedFrames, w, h) {
  const head = Buffer.alloc(13);
  head.write('GIF89a', 0, 'ascii'); head.writeUInt16LE(w, 6); head.writeUInt16LE(h, 8); head[10] = 0xf7;
  const loop = Buffer.from([0x21, 0xff, 0x0b, ...Buffer.from('NETSCAPE2.0'), 0x03, 0x01, 0x00, 0x00, 0x00]);
  return Buffer.concat([head, GIF_PALETTE, loop, ...encodedFrames, Buffer.from([0x3b])]);
}

/** An animated, looping GIF of RGBA frames, quantized to a 6x6x6 colour cube. */
function encodeGif(frames, w, h, delayCs = 20) {
  return gifOf(frames.map((rgba, n) => gifFrame(rgba, w, h, n, delayCs)), w, h);
}

/** LSB-first bit writer, as VP8L packs its stream. */
class BitWriter {
  constructor() { this.bytes = []; this.acc = 0; this.n = 0; }
  put(value, bits) {
    for (let i = 0; i < bits; i++) {
      this.acc |= ((value >>> i) & 1) << this.n;
      if (++this.n === 8) { this.bytes.push(this.acc); this.acc = 0; this.n = 0; }
    }
  }
  finish() { if (this.n > 0) this.bytes.push(this.acc); return Buffer.from(this.bytes); }
}

/**
 * Lossless WebP (VP8L) without transforms or colour cache: every channel is a literal with an 8-bit
 * canonical code (so symbol s is sent as the 8 bits of s, most significant first), and the distance
 * code has one symbol. Large but valid; libwebp and ImageMagick read it.
 */
function encodeWebp(rgba, w, h) {
  const bw = new BitWriter();
  bw.put(0x2f, 8); bw.put(w - 1, 14); bw.put(h - 1, 14); bw.put(1, 1); bw.put(0, 3);
  bw.put(0, 1); // no transform
  bw.put(0, 1); // no colour cache
  bw.put(0, 1); // one prefix code group
  const literalCode = (alphabet) => {
    bw.put(0, 1); // normal code: code-length code lengths follow, in the fixed order 17,18,0,1,..,5,16,6,7,8
    bw.put(12 - 4, 4); // twelve entries reach the one for length 8
    for (let i = 0; i < 12; i++) bw.put(i === 11 ? 1 : 0, 3); // only "8" is used, so each length costs 0 bits
    if (alphabet === 256) bw.put(0, 1);
    else { bw.put(1, 1); bw.put(3, 3); bw.put(256 - 2, 8); } // green: lengths for 256 symbols, the rest 0
  };
  literalCode(280); literalCode(256); literalCode(256); literalCode(256);
  bw.put(1, 1); bw.put(0, 1); bw.put(0, 1); bw.put(0, 1); // distance: simple code, the one symbol 0
  const rev = new Uint8Array(256);
  for (let v = 0; v < 256; v++) { let r = 0; for (let b = 0; b < 8; b++) r |= ((v >> b) & 1) << (7 - b); rev[v] = r; }
  for (let i = 0; i < w * h; i++) {
    const o = i * 4;
    bw.put(rev[rgba[o + 1]], 8); bw.put(rev[rgba[o]], 8); bw.put(rev[rgba[o + 2]], 8); bw.put(rev[rgba[o + 3]], 8);
  }
  const data = bw.finish();
  const pad = data.length % 2 ? Buffer.alloc(1) : Buffer.alloc(0);
  const chunk = Buffer.alloc(8); chunk.write('VP8L', 0, 'ascii'); chunk.writeUInt32LE(data.length, 4);
  const riff = Buffer.alloc(12); riff.write('RIFF', 0, 'ascii'); riff.writeUInt32LE(4 + 8 + data.length + pad.length, 4); riff.write('WEBP', 8, 'ascii');
  return Buffer.concat([riff, chunk, data, pad]);
}

/** The bird as an SVG document (no size in pixels beyond its viewBox, as most NFT SVGs are). */
function renderSvg(hue) {
  const [br, bg, bb] = hsl(hue, 0.7, 0.55); const [wr, wg, wb] = hsl(hue, 0.8, 0.35); const [sr, sg, sb] = hsl((hue + 180) % 360, 0.5, 0.8);
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
 <rect width="100" height="100" fill="rgb(${sr},${sg},${sb})"/>
 <circle cx="50" cy="50" r="30" fill="rgb(${br},${bg},${bb})"/>
 <ellipse cx="39.5" cy="45.5" rx="16.4" ry="8.5" fill="rgb(${wr},${wg},${wb})"/>
 <circle cx="63.5" cy="41" r="5.4" fill="#fff"/><circle cx="63.5" cy="41" r="2.4" fill="#141414"/>
 <polygon points="81.5,44.75 92,50 81.5,55.25" fill="rgb(250,170,30)"/>
</svg>
`;
}

/** The bird drawn at 96 pixels and scaled up to `size` by repeating pixels (fast for 6000×6000). */
function drawBigBird(size, hue) {
  const small = 96; const src = drawBird(small, hue);
  const px = Buffer.alloc(size * size * 4);
  const row = Buffer.alloc(size * 4);
  let lastSy = -1;
  for (let y = 0; y < size; y++) {
    const sy = Math.floor((y * small) / size);
    if (sy !== lastSy) {
      for (let x = 0; x < size; x++) src.copy(row, x * 4, (sy * small + Math.floor((x * small) / size)) * 4, (sy * small + Math.floor((x * small) / size)) * 4 + 4);
      lastSy = sy;
    }
    row.copy(px, y * size * 4);
  }
  return px;
}

/** A deterministic noise frame (RGBA), so LZW cannot shrink it: the filler of the big GIF. */
function noiseFrame(w, h, seed) {
  const px = Buffer.alloc(w * h * 4);
  let s = (seed * 2654435761) >>> 0 || 1;
  for (let i = 0; i < w * h; i++) {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    px[i * 4] = s & 0xff; px[i * 4 + 1] = (s >>> 8) & 0xff; px[i * 4 + 2] = (s >>> 16) & 0xff; px[i * 4 + 3] = 255;
  }
  return px;
}

/**
 * The image of one demo NFT as {contentType, body}. kind: 'png' | 'jpeg' | 'gif' | 'webp' | 'svg';
 * `size` is the side in pixels; `minBytes` (GIF only) adds noise frames after the bird until the file is
 * at least that large.
 */
function renderImage(kind, hue, size = 96, minBytes = 0) {
  if (kind === 'png' && size > 512) return { contentType: 'image/png', body: encodePng(drawBigBird(size, hue), size, size, 1) };
  if (kind === 'png') return { contentType: 'image/png', body: encodePng(drawBird(size, hue), size, size) };
  if (kind === 'webp') return { contentType: 'image/webp', body: encodeWebp(drawBird(size, hue), size, size) };
  if (kind === 'svg') return { contentType: 'image/svg+xml', body: Buffer.from(renderSvg(hue)) };
  if (kind === 'gif' && minBytes > 0) {
    // The bird in two frames, then one noise frame (LZW cannot shrink it) repeated until the file is large.
    const side = 512;
    const frames = [0, 1].map((f) => gifFrame(drawBird(side, hue, f), side, side, f, 20));
    const noise = gifFrame(noiseFrame(side, side, 1), side, side, 2, 20);
    for (let n = 0; n < Math.ceil(minBytes / noise.length); n++) frames.push(noise);
    return { contentType: 'image/gif', body: gifOf(frames, side, side) };
  }
  if (kind === 'jpeg') return { contentType: 'image/jpeg', body: encodeJpeg(drawBird(size, hue), size, size) };
  if (kind === 'gif') return { contentType: 'image/gif', body: encodeGif([0, 1, 2, 3].map((f) => drawBird(size, hue, f)), size, size) };
  // Not a picture at all: the NFT's file is a web page, as some mints make it.
  if (kind === 'html') return { contentType: 'text/html; charset=utf-8', body: Buffer.from('<!doctype html><title>A bird</title><p>A bird of the Vantry demo collection.</p>\n') };
  throw new Error(`unknown image kind ${kind}`);
}

module.exports = { renderImage, encodePng, encodeGif, encodeJpeg, encodeWebp, drawBird };
