'use strict';
// A phone's keyboard for the game's password field: a touch on the field focuses the page's hidden input
// during the touch, its keys arrive in the field and never stay in the input, and the input lets go when
// the field goes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useNodeAndBrowser, phonePage, openGame, gameDriver, SHOTS } = require('./support');

const shared = useNodeAndBrowser(['--gift']);
const PASSWORD = 'correct horse';

/** Where the object's rectangle (output pixels, from the dump) is on the page, in CSS pixels: its centre. */
async function pageCentre(page, rect) {
  return page.evaluate(([x, y, w, h]) => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return { x: r.left + (x + w / 2) * r.width / canvas.width, y: r.top + (y + h / 2) * r.height / canvas.height };
  }, rect);
}

// A page with the in-app wallet sealed with a password, on the recovery phrase's password field.
async function openPasswordField(context) {
  const page = await phonePage(context);
  await page.evaluateOnNewDocument((password) => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set: (m) => {
        module = m;
        if (m.vantryPasswordSet) return;
        m.vantryPasswordSet = true;
        m.preRun = [].concat(m.preRun || [], () => m.arguments.push('--set', `wallet-password=${password}`));
      },
    });
  }, PASSWORD);
  await openGame(page, shared.node.urls.play);
  const d = gameDriver(page, SHOTS);
  assert.equal((await d.click('DevnetInGameWalletButton')).ok, true);
  assert.equal((await d.wait('active', 'TabBarRoot')).ok, true);
  assert.equal((await d.click('WalletButton')).ok, true);
  assert.equal((await d.click('RecoveryPhraseButton')).ok, true);
  assert.equal((await d.wait('active', 'PasswordField', 10)).ok, true);
  await d.advance(0.2);
  return { page, d };
}

test('a touch on the password field brings up the keyboard; its keys type into the field and leave nothing in the page', async () => {
  const context = await shared.browser.createBrowserContext();
  const { page, d } = await openPasswordField(context);

  const keys = () => page.evaluate(() => ({
    focused: document.activeElement && document.activeElement.id === 'vantry-keys',
    value: document.getElementById('vantry-keys').value,
  }));
  const field = (await d.objects()).find((o) => o.name === 'PasswordField' && o.active);
  assert.ok(field && field.rect, 'the field is laid out');
  assert.equal((await keys()).focused, false, 'no keyboard before a touch');

  // A touch beside the field does not bring it up; one on the field does, during the touch.
  const on = await pageCentre(page, field.rect);
  await page.touchscreen.tap(on.x, Math.max(5, on.y - field.rect[3]));
  assert.equal((await keys()).focused, false, 'a touch beside the field');
  await page.touchscreen.tap(on.x, on.y);
  assert.equal((await keys()).focused, true, 'a touch on the field focuses the hidden input');

  // Keys of the keyboard: characters, a slip taken back, each gone from the input at once.
  const bullets = (n) => '\u2022'.repeat(n) + '|';
  const typed = [['a', bullets(1)], ['b', bullets(2)], ['Backspace', bullets(1)], ['c', bullets(2)]];
  for (const [key, shown] of typed) {
    await page.keyboard.press(key);
    assert.equal((await keys()).value, '', `nothing of '${key}' stays in the input`);
    await d.advance(0.05);
    assert.equal(await d.text('PasswordFieldText'), shown, `after '${key}'`);
  }
  // What the keyboard inserts without a key event (a phone's keyboard, a paste) arrives the same way.
  await page.evaluate(() => {
    const input = document.getElementById('vantry-keys');
    input.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: 'de', cancelable: true, bubbles: true }));
    input.value = 'f'; // landed anyway (an IME's composition)
    input.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: 'f', bubbles: true }));
  });
  assert.equal((await keys()).value, '');
  await d.advance(0.05);
  assert.equal(await d.text('PasswordFieldText'), bullets(5));
  await d.shot('keyboard-password');

  // Clearing it and typing the real password with enter: the phrase is shown, and the field (hidden
  // now) lets go of the input, emptied.
  for (let i = 0; i < 5; i++) await page.keyboard.press('Backspace');
  await d.advance(0.05);
  assert.equal(await d.text('PasswordFieldText'), '|');
  await page.keyboard.type(PASSWORD);
  await page.keyboard.press('Enter');
  assert.equal((await d.wait('active', 'RecoveryPhraseText', 30)).ok, true, 'the right password, typed on the keyboard');
  await d.advance(0.1);
  assert.deepEqual(await keys(), { focused: false, value: '' }, 'the field went: the input is blurred and empty');
  assert.deepEqual(page.consoleLines.filter((l) => /pageerror/.test(l)), []);
  await context.close();
});

// Typed text on its way to the field (the page's buffer, the back end's queue, the frame's typed text) is
// overwritten once taken, and the field wipes its own when it goes: nothing of it is left in the module's
// memory after the field is gone.
test('typed password bytes do not stay in the page\'s memory once the field is gone', async () => {
  const context = await shared.browser.createBrowserContext();
  const { page, d } = await openPasswordField(context);
  const field = (await d.objects()).find((o) => o.name === 'PasswordField' && o.active);
  const on = await pageCentre(page, field.rect);
  await page.touchscreen.tap(on.x, on.y);
  // A paste long enough to be kept on the heap wherever it is copied, then some keys.
  const pasted = 'Qz~pasted~secret~longer~than~a~short~string~4711';
  await page.evaluate((data) => {
    const input = document.getElementById('vantry-keys');
    input.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertFromPaste', data, cancelable: true, bubbles: true }));
  }, pasted);
  await page.keyboard.type('Kw~typed~9');
  await d.advance(0.1);
  assert.equal(await d.text('PasswordFieldText'), '\u2022'.repeat(pasted.length + 10) + '|', 'the field has it all');
  assert.equal((await d.click('PhraseBackButton')).ok, true);
  await d.advance(0.2);
  assert.equal(await d.active('PasswordField'), false);
  // Fragments without their first byte (an emptied string keeps all but its first).
  const found = await page.evaluate((needles) => {
    const heap = Module.HEAPU8;
    const hits = [];
    for (const needle of needles) {
      const bytes = new TextEncoder().encode(needle);
      for (let at = heap.indexOf(bytes[0]); at >= 0; at = heap.indexOf(bytes[0], at + 1)) {
        let i = 1;
        while (i < bytes.length && heap[at + i] === bytes[i]) i++;
        if (i === bytes.length) hits.push(`${needle} at ${at}`);
      }
    }
    return hits;
  }, ['z~pasted~secret', 'secret~longer~than', 'w~typed~9']);
  assert.deepEqual(found, []);
  await context.close();
});
