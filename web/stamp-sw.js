'use strict';
// Build step of the page (node stamp-sw.js FOLDER TEMPLATE): writes FOLDER/sw.js from the service worker's
// template with BUILD set to the build's version and the SHA-256 of each of the game's files in FOLDER, so
// that any changed file makes a new sw.js (and a new cache). The file is rewritten only when it changes.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

// The game's own files: the page, its script and code, the preloaded data, the key derivation worker, the
// image worker, the manifest and every icon it names, and the iOS icon the page links.
function gameFiles(folder) {
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'manifest.webmanifest'), 'utf8'));
  const icons = manifest.icons.map((i) => i.src);
  return ['vantry.html', 'vantry.js', 'vantry.wasm', 'vantry.data', 'vantry-kdf.js', 'vantry-kdf.wasm',
    'vantry-image.js', 'vantry-image.wasm',
    'manifest.webmanifest', 'icons/apple-touch-icon.png', ...icons];
}

function stamp(folder, template) {
  const files = {};
  for (const name of gameFiles(folder).sort()) {
    files[name] = crypto.createHash('sha256').update(fs.readFileSync(path.join(folder, name))).digest('base64');
  }
  const version = crypto.createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
  const source = fs.readFileSync(template, 'utf8');
  const marker = /^const BUILD = null;.*$/m;
  if (!marker.test(source)) throw new Error(`${template} has no "const BUILD = null;" line`);
  const text = source.replace(marker, `const BUILD = ${JSON.stringify({ version, files })};`);
  const out = path.join(folder, 'sw.js');
  let old = null;
  try { old = fs.readFileSync(out, 'utf8'); } catch (e) { old = null; }
  if (old !== text) fs.writeFileSync(out, text);
  return version;
}

if (require.main === module) {
  const [folder, template] = process.argv.slice(2);
  if (!folder || !template) {
    console.error('usage: node stamp-sw.js FOLDER TEMPLATE');
    process.exit(2);
  }
  try {
    stamp(folder, template);
  } catch (err) {
    console.error(`stamp-sw: ${err.message}`);
    process.exit(1);
  }
}

module.exports = { stamp, gameFiles };
