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

test('a touch on the password field brings up the keyboard; its keys type into the field and leave nothing in the page', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await phonePage(context);
  // The in-app wallet sealed with a password, so that the recovery phrase asks for it.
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
