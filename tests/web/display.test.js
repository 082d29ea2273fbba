// The page on other devices than a desktop at 60 Hz: phones played by
// touch, screen readers, every window size and pixel ratio, other refresh
// rates and timers that fire late.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Browsers, Phone, keypadKey, launch, openPage, screenText, sideways, tap }
    from './browser.js';
import { Prompt, playRounds, poll, presentedDigits, showCount, sleep, waitForPrompt }
    from './screen_log.js';

const key = keypadKey;
const digitKey = (d) => key(`Digit${d}`);

// Where the page's parts lie, in CSS px of the viewport.
const geometry = (page) => page.evaluate(() => {
  const rect = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const canvas = document.querySelector('#screen canvas');
  return {
    view: { width: innerWidth, height: innerHeight },
    scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
    ratio: devicePixelRatio,
    box: rect('#box'), screen: rect('#screen'), bar: rect('#bar'), help: rect('#help'),
    keypad: document.getElementById('keypad').hidden ? null : rect('#keypad'),
    keys: [...document.querySelectorAll('#keypad button')].map((b) => b.getBoundingClientRect())
        .map((r) => ({ width: r.width, height: r.height })),
    backing: { width: canvas.width, height: canvas.height },
    cells: QuorrinPage.view(),
  };
});

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('on a phone, by touch', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  // A narrow phone: the page shows a close-up of the screen.
  const Narrow = { ...Phone, width: 320, height: 568, deviceScaleFactor: 2 };
  for (const [name, viewport] of [['upright', Narrow], ['sideways', sideways(Narrow)]]) {
    it(`a bot plays a whole game by taps on a phone held ${name}, each digit for its frames`, async () => {
      const page = await openPage(browser, '', { viewport });
      const g = await geometry(page);
      assert.ok(g.keypad, 'the keypad is shown on a touch screen');
      // Everything fits without scrolling: screen, keypad and help line.
      assert.ok(g.scroll.width <= g.view.width && g.scroll.height <= g.view.height, JSON.stringify(g));
      for (const part of [g.screen, g.keypad, g.help]) {
        assert.ok(part.left >= 0 && part.top >= 0 && part.right <= g.view.width + 0.5 &&
                  part.bottom <= g.view.height + 0.5, JSON.stringify(part));
      }
      assert.ok(!overlap(g.screen, g.keypad) && !overlap(g.keypad, g.bar));
      for (const k of g.keys) assert.ok(k.width >= 44 && k.height >= 44, JSON.stringify(k));
      // A double tap must not zoom, nor a long press select text.
      const styles = await page.evaluate(() => [getComputedStyle(document.body).touchAction,
                                               getComputedStyle(document.body).userSelect]);
      assert.deepEqual(styles, ['manipulation', 'none']);

      await tap(page, key('Enter'));  // typed ahead: ends the title's wait
      await waitForPrompt(page);
      await tap(page, digitKey(7));
      await tap(page, key('Backspace'));
      await tap(page, digitKey(9));
      assert.equal(await screenText(page), `${Prompt}\n9`);
      const from = await showCount(page);
      await tap(page, key('Enter'));
      const played = await playRounds(page, from, 2, (p, k) => tap(p, digitKey(k)));
      const [view, interval] = await page.evaluate(() => [QuorrinPage.view(), QuorrinPage.frameInterval()]);
      assert.ok(view.closeUp, JSON.stringify(view));
      const counted = played.shown.filter((d) => d.steady && !d.dropped);
      assert.ok(counted.length > 0, JSON.stringify(played.shown));
      for (const d of counted) assert.equal(d.frames, Math.round(100 / interval), JSON.stringify(played.shown));
      const digits = await presentedDigits(page, played.from, 3);
      await tap(page, digitKey((digits[0].digit + 1) % 10));
      await poll(page, () => QuorrinPage.exitStatus !== null);
      assert.equal(await screenText(page), 'Your score is 2');
      await Promise.all([page.waitForNavigation(), tap(page, '#again')]);
      await poll(page, () => QuorrinPage.shows.length > 0);
      assert.equal(await page.evaluate(() => QuorrinPage.exitStatus), null);
    });
  }

  it('gives a keyboard without touch no keypad', async () => {
    const desktop = await openPage(browser);
    assert.equal((await geometry(desktop)).keypad, null);
  });
});

// WebKit's driver sets neither the pixel ratio nor a phone's viewport.
for (const kind of Browsers.filter((k) => k !== 'webkit')) {
  describe(`at every size and pixel ratio, in ${kind}`, () => {
    let browser;
    before(async () => { browser = await launch(kind); });
    after(async () => { await browser.close(); });

    it('draws on the device pixels of whole cells, centred, with the whole help line', async () => {
      const page = await openPage(browser);
      // Whether the size shows a close-up of the title rather than the
      // whole screen.
      for (const [viewport, closeUp] of [[{ width: 320, height: 480 }, true],
                                         [{ width: 640, height: 400 }, true],
                                         [{ width: 1000, height: 620, deviceScaleFactor: 2 }, false],
                                         [{ width: 1366, height: 768, deviceScaleFactor: 1.5 }, false],
                                         [{ width: 1920, height: 1080, deviceScaleFactor: 2 }, false]]) {
        await page.setViewport(viewport);
        await poll(page, ([w, r]) => innerWidth === w && devicePixelRatio === r,
                   [viewport.width, viewport.deviceScaleFactor || 1]);
        // The new size is laid out by the next frame.
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const g = await geometry(page);
        const what = JSON.stringify({ viewport, g });
        assert.equal(g.backing.width, Math.round(g.screen.width * g.ratio), what);
        assert.equal(g.backing.height, Math.round(g.screen.height * g.ratio), what);
        assert.equal(g.cells.closeUp, closeUp, what);
        assert.equal(g.backing.width, g.cells.cell.width * g.cells.columns, what);
        assert.equal(g.backing.height, g.cells.cell.height * g.cells.rows, what);
        // The close-up holds the whole title, and the cursor below it.
        assert.deepEqual([g.cells.columns, g.cells.rows], closeUp ? [45, 7] : [80, 25], what);
        // Centred both ways, to a device pixel and the box's fraction of one.
        const gap = (a, b) => Math.abs(a - b) * g.ratio;
        assert.ok(gap(g.screen.left - g.box.left, g.box.right - g.screen.right) < 2, what);
        assert.ok(gap(g.screen.top - g.box.top, g.box.bottom - g.screen.bottom) < 2, what);
        assert.ok(g.help.bottom <= g.view.height && g.scroll.height <= g.view.height, what);
        // The whole screen keeps the cell's shape, near enough.
        if (!closeUp) assert.ok(Math.abs(g.backing.width / g.backing.height - 1.8) < 0.1, what);
      }
    });
  });
}

// Firefox sets its frame rate by a preference: the rates where a pace lies
// halfway between two counts.
if (Browsers.includes('firefox')) {
  describe('at other refresh rates, in firefox', { concurrency: true }, () => {
    for (const [rate, frames] of [[75, 8], [85, 9]]) {
      it(`gives every digit of a level 9 game ${frames} frames at ${rate} Hz`, async () => {
        const browser = await launch('firefox', { frameRate: rate });
        try {
          const page = await openPage(browser);
          assert.equal(await page.evaluate(() => QuorrinPage.frameRate()), rate);
          await page.keyboard.press('Enter');
          await waitForPrompt(page);
          await page.keyboard.type('9');
          const from = await showCount(page);
          await page.keyboard.press('Enter');
          const { shown } = await playRounds(page, from, 4);
          const steady = shown.filter((d) => d.steady);
          assert.ok(steady.length >= 5, JSON.stringify(shown));
          for (const d of steady) assert.equal(d.frames, frames, JSON.stringify(shown));
        } finally {
          await browser.close();
        }
      });
    }
  });
}

// Timers of 100 ms and more fire 200 ms late, as Firefox's did under load.
function lateTimers() {
  const setTimer = window.setTimeout;
  window.setTimeout = (f, ms, ...rest) => setTimer(f, ms >= 100 ? ms + 200 : ms, ...rest);
}

describe('with timers that fire late', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  it('keeps the title to 7 s and each 1 s digit to its frames', async () => {
    const page = await openPage(browser, '', { beforeLoad: lateTimers });
    await page.keyboard.press('Enter');  // the title's key
    await waitForPrompt(page);
    const [shows, frames, interval] = await page.evaluate(
        () => [QuorrinPage.shows, QuorrinPage.frames, QuorrinPage.frameInterval()]);
    const counted = Math.round((shows.find((s) => s.text === Prompt).frame - shows[0].frame) / interval);
    const steady = frames.every((t, i) => i === 0 || t - frames[i - 1] < 1.5 * interval);
    if (steady) assert.equal(counted, Math.round(7000 / interval));
    else assert.ok(counted >= Math.round(7000 / interval));
    await page.keyboard.type('0');
    const from = await showCount(page);
    await page.keyboard.press('Enter');
    const { shown } = await playRounds(page, from, 2);
    assert.ok(shown.some((d) => d.steady));
    for (const d of shown) if (d.steady) assert.equal(d.frames, Math.round(1000 / interval));
    assert.ok(Math.min(...await page.evaluate(() => QuorrinPage.timerLate)) >= 150);
  });
});

// The cursor's visibility changes from now on, each with its time.
const watchCursor = (page) => page.evaluate(() => {
  const cursor = document.getElementById('cursor');
  window.cursorChanges = [];
  let last = cursor.style.visibility;
  new MutationObserver(() => {
    if (cursor.style.visibility === last) return;
    last = cursor.style.visibility;
    cursorChanges.push({ at: performance.now(), visibility: last });
  }).observe(cursor, { attributes: true, attributeFilter: ['style'] });
});

describe('the cursor', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  it('blinks for 5 s after the last change, then stays shown until the next key', async () => {
    const page = await openPage(browser);
    await page.keyboard.press('Enter');  // the title's key
    await waitForPrompt(page);
    await watchCursor(page);
    await sleep(7000);
    const [changes, shownAt, now, visibility] = await page.evaluate(() => [
      cursorChanges, QuorrinPage.shows.at(-1).at, performance.now(),
      document.getElementById('cursor').style.visibility]);
    assert.ok(changes.length >= 10, JSON.stringify(changes));
    assert.ok(changes.at(-1).at < shownAt + 5500 && now - changes.at(-1).at > 1000, JSON.stringify(changes));
    assert.equal(visibility, 'visible');
    await page.keyboard.type('1');
    await sleep(1000);
    assert.ok(await page.evaluate(() => cursorChanges.some((c) => c.at > performance.now() - 1000)));
  });

  it('does not blink where the player asks for reduced motion', async () => {
    const page = await openPage(browser);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    await watchCursor(page);
    await page.keyboard.type('1');
    await sleep(1500);
    assert.deepEqual(await page.evaluate(() => [cursorChanges,
                                                document.getElementById('cursor').style.visibility]),
                     [[], 'visible']);
  });
});
