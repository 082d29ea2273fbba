// The page in the player's hand: the ink of the text on phones and at
// large zooms, the desktop as it was, the break by touch, the focus ring,
// a page hidden during a digit, and what a screen reader can read again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Browsers, keypadKey, launch, openPage, sideways, tap } from './browser.js';
import { screenshotPixels } from './pixels.js';
import { Prompt, playRounds, poll, presentedDigits, showCount, sleep, waitForPrompt }
    from './screen_log.js';

const kinds = Browsers.filter((k) => k !== 'webkit');
const view = (page) => page.evaluate(() => QuorrinPage.view());

// The CSS px box of the screen's cell at `row`, `column` (from 0), as the
// canvas shows it now.
const cellBox = (page, row, column) => page.evaluate(([row, column]) => {
  const v = QuorrinPage.view();
  const r = document.querySelector('#screen canvas').getBoundingClientRect();
  const ratio = devicePixelRatio;
  return { x: r.left + (column - v.column) * v.cell.width / ratio,
           y: r.top + (row - v.row) * v.cell.height / ratio,
           width: v.cell.width / ratio, height: v.cell.height / ratio };
}, [row, column]);

// How tall, in CSS px, the ink of the character in a cell is: the rows of
// the screenshot's pixels that hold any of it.
async function inkHeight(page, row, column) {
  const clip = await cellBox(page, row, column);
  const { width, height, data } = await screenshotPixels(page, clip);
  let inked = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = 4 * (y * width + x);
      if (Math.max(data[i], data[i + 1], data[i + 2]) > 64) {
        ++inked;
        break;
      }
    }
  }
  return inked * clip.height / height;
}

const box = (page, selector) => page.evaluate((selector) => {
  const r = document.querySelector(selector).getBoundingClientRect();
  return { width: r.width, height: r.height };
}, selector);

// Phones, upright and sideways, a narrow and a common one.
const Narrow = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const Common = { width: 393, height: 852, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const Phones = [['320 px upright', Narrow], ['320 px sideways', sideways(Narrow)],
                ['393 px upright', Common], ['393 px sideways', sideways(Common)]];
// What each state must show, in CSS px of ink: the title's V, the
// prompt's W, a digit of level 11 (65 s on the screen).
const LeastCapitalPx = 8, LeastDigitPx = 24;

describe('on phones, in chromium', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  for (const [name, viewport] of Phones) {
    it(`on a ${name} phone: the title, the prompt and a digit readable; the break asks first`,
       async () => {
         const page = await openPage(browser, '', { viewport });
         const ink = {};
         ink.title = await inkHeight(page, 1, 24);
         await tap(page, keypadKey('Enter'));
         await waitForPrompt(page);
         ink.prompt = await inkHeight(page, 0, 0);
         for (const k of ['Digit1', 'Digit1', 'Enter']) await tap(page, keypadKey(k));
         await poll(page, () => /^\d$/.test(QuorrinPage.text()));
         ink.digit = await inkHeight(page, 0, 0);
         const what = JSON.stringify({ ink, view: await view(page) });
         assert.ok(ink.title >= LeastCapitalPx && ink.prompt >= LeastCapitalPx, what);
         assert.ok(ink.digit >= LeastDigitPx, what);
         const scroll = await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
                                                   document.documentElement.scrollHeight <= innerHeight]);
         assert.deepEqual(scroll, [true, true]);
         for (const selector of ['#break', ...['Digit0', 'Digit5', 'Enter'].map(keypadKey)]) {
           const b = await box(page, selector);
           assert.ok(b.width >= 44 && b.height >= 44, `${selector} ${JSON.stringify(b)}`);
         }
         // One tap only asks; a second breaks off at once.
         await tap(page, '#break');
         await sleep(300);
         assert.equal(await page.evaluate(() => QuorrinPage.exitStatus), null);
         await tap(page, '#break');
         await poll(page, () => QuorrinPage.exitStatus !== null, undefined, 2000);
         assert.equal(await page.evaluate(() => QuorrinPage.exitStatus), 255);
       });
  }
});

// A window of 1280x720 device px at each zoom: the cell at 100% is the
// whole screen's, as before, and larger zooms give no smaller cell.
for (const kind of kinds) {
  describe(`on a desktop, in ${kind}`, () => {
    let browser;
    before(async () => { browser = await launch(kind); });
    after(async () => { await browser.close(); });

    it('shows the whole screen at 100%, and cells no smaller at 200% and 400%', async () => {
      const page = await openPage(browser);
      const cells = {};
      for (const zoom of [1, 2, 4]) {
        await page.setViewport({ width: 1280 / zoom, height: 720 / zoom, deviceScaleFactor: zoom });
        await poll(page, (zoom) => devicePixelRatio === zoom && QuorrinPage.view().cell.width > 0, zoom);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        cells[zoom] = await view(page);
      }
      const what = JSON.stringify(cells);
      assert.deepEqual([cells[1].closeUp, cells[1].columns, cells[1].rows, cells[1].cell],
                       [false, 80, 25, { width: 15, height: 27 }], what);
      for (const zoom of [2, 4]) {
        assert.ok(cells[zoom].cell.width >= cells[1].cell.width &&
                  cells[zoom].cell.height >= cells[1].cell.height, what);
      }
    });

    it('shows the screen it has the focus with a ring around it', async () => {
      const page = await openPage(browser);
      // The light pixels of the ring's band, just outside the screen.
      const ring = async () => {
        const r = await page.evaluate(() => {
          const b = document.getElementById('screen').getBoundingClientRect();
          return { x: b.left - 4, y: b.top - 4, width: b.width + 8, height: 4 };
        });
        const { data } = await screenshotPixels(page, r);
        let light = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] > 128) ++light;
        return light / (data.length / 4);
      };
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      const focused = await ring();
      await page.evaluate(() => document.activeElement.blur());
      const blurred = await ring();
      assert.ok(focused >= 0.3 && blurred === 0, JSON.stringify({ focused, blurred }));
    });

    it('keeps a digit for its time while the page is hidden, and plays on', async () => {
      const page = await openPage(browser);
      await page.keyboard.press('Enter');
      await waitForPrompt(page);
      await page.keyboard.type('0');  // level 0: 1 s a digit
      const from = await showCount(page);
      await page.keyboard.press('Enter');
      await poll(page, () => /^\d$/.test(QuorrinPage.text()));
      await sleep(300);
      // Another tab in front: hidden and shown a few times, then 3 s.
      const other = await page.browserContext().newPage();
      for (let i = 0; i < 5; ++i) {
        await other.bringToFront();
        await page.bringToFront();
      }
      await other.bringToFront();
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      await sleep(3000);
      await page.bringToFront();
      await other.close();
      const [digit] = await presentedDigits(page, from, 1);
      const [shows, hidden, interval] = await page.evaluate(
          () => [QuorrinPage.shows, QuorrinPage.hidden, QuorrinPage.frameInterval()]);
      const shownAt = shows[digit.shown].frame, clearedAt = shows[digit.cleared].frame;
      const unseen = hidden.filter((h) => h.from >= shownAt && h.to <= clearedAt)
          .reduce((t, h) => t + h.to - h.from, 0);
      const seen = clearedAt - shownAt - unseen;
      const what = JSON.stringify({ shownAt, clearedAt, hidden, interval });
      assert.ok(unseen >= 3000 && clearedAt > hidden.at(-1).to, what);
      assert.ok(seen >= 1000 - 1.5 * interval && seen <= 1000 + 2.5 * interval, what);
      // The game goes on: the digit typed back, then a miss.
      await page.keyboard.press(String(digit.digit));
      const [, next] = await presentedDigits(page, from, 2);
      await page.keyboard.press(String((next.digit + 1) % 10));
      await poll(page, () => QuorrinPage.exitStatus !== null);
      assert.equal(await page.evaluate(() => QuorrinPage.text()), 'Your score is 1');
    });
  });
}

// The page's time runs `Speed` times as fast, its frames and timers with
// it, so that a game of 26 rounds at level 10 takes seconds.
function fastClock() {
  const Speed = 10;
  const now = performance.now.bind(performance);
  const origin = now();
  const fast = (t) => origin + (t - origin) * Speed;
  performance.now = () => fast(now());
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => frame((t) => f(fast(t)));
  const timer = window.setTimeout.bind(window);
  window.setTimeout = (f, ms, ...rest) => timer(f, (ms || 0) / Speed, ...rest);
}

describe('for a screen reader, in chromium', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  // The names of every node of the accessibility tree, and the texts of
  // the live region's entries.
  async function readable(page) {
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const names = [];
    (function walk(n) { if (n.name) names.push(n.name); (n.children || []).forEach(walk); })(tree);
    const log = await page.accessibility.snapshot({ root: await page.$('#spoken'), interestingOnly: false });
    const text = (node) => (node.children ? node.children.map(text).join('') : node.name || '');
    return { names, lines: (log.children || []).map(text) };
  }

  it('leaves no digit of the presentation to read again at the recall, and says each once',
     async () => {
       const page = await openPage(browser);
       assert.ok((await readable(page)).names.includes('The screen of the game, 80 columns by 25 rows'));
       await page.keyboard.press('Enter');
       await waitForPrompt(page);
       await page.keyboard.type('5');
       await poll(page, () => QuorrinPage.spoken.at(-1) === '5');
       const from = await showCount(page);
       await page.keyboard.press('Enter');
       const { from: next, shown: [first] } = await playRounds(page, from, 1);
       const round2 = await presentedDigits(page, next, 2);
       const digits = round2.map((d) => String(d.digit));
       // Round 2's recall, once a frame has shown its clear screen: nothing
       // of the digits is left for the reader either.
       await poll(page, (i) => QuorrinPage.shows[i].frame !== null, round2[1].cleared);
       const atRecall = await readable(page);
       assert.deepEqual(atRecall.lines, []);
       for (const d of digits) assert.ok(!atRecall.names.includes(d), JSON.stringify(atRecall.names));
       await page.keyboard.press(String((Number(digits[0]) + 1) % 10));
       // The end is said on the frame after the score's.
       await poll(page, () => QuorrinPage.spoken.at(-1) === 'The game is over.');
       const said = await page.evaluate(() => QuorrinPage.spoken.slice());
       assert.deepEqual(said, ['Vorlentis PRESENTS...\nQuorrin version 1.0\nBy: Tuvrest', Prompt, '5',
                               String(first.digit), String(first.digit), ...digits, 'Your score is 1',
                               'The game is over.']);
       assert.deepEqual((await readable(page)).lines, ['Your score is 1', 'The game is over.']);
     });

  it('says the end of a game of 26 rounds', async () => {
    const page = await openPage(browser, '', { beforeLoad: fastClock });
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    await page.keyboard.type('10');
    const from = await showCount(page);
    await page.keyboard.press('Enter');
    await playRounds(page, from, 26);
    await poll(page, () => QuorrinPage.exitStatus !== null);
    assert.deepEqual(await page.evaluate(() => [QuorrinPage.exitStatus, QuorrinPage.text()]), [0, '']);
    await poll(page, () => QuorrinPage.spoken.at(-1) === 'The game is over.');
    assert.deepEqual((await readable(page)).lines, ['The game is over.']);
  });
});
