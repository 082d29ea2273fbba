// The game's page in headless Chromium and Firefox, played with real key
// events.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Browsers, launch, openPage, screenText } from './browser.js';
import { Prompt, framesFor, playRounds, poll, presentedDigits, showCount, sleep, waitForPrompt }
    from './screen_log.js';

const Title = [
  '',
  '                        Vorlentis PRESENTS...',
  '                    Quorrin version 1.0',
  '',
  '',
  '',
  '                             By: Tuvrest',
].join('\n');
const Green = 2, Red = 4, Blue = 1, Yellow = 14, White = 15;

// The keys without a character: plain, Shift, Ctrl, Alt.
const SpecialKeys = [
  ['F1', 59, 84, 94, 104], ['F2', 60, 85, 95, 105], ['F3', 61, 86, 96, 106],
  ['F4', 62, 87, 97, 107], ['F5', 63, 88, 98, 108], ['F6', 64, 89, 99, 109],
  ['F7', 65, 90, 100, 110], ['F8', 66, 91, 101, 111], ['F9', 67, 92, 102, 112],
  ['F10', 68, 93, 103, 113], ['F11', 133, 135, 137, 139], ['F12', 134, 136, 138, 140],
  ['Home', 71, 71, 119, 151], ['ArrowUp', 72, 72, 141, 152], ['PageUp', 73, 73, 132, 153],
  ['ArrowLeft', 75, 75, 115, 155], ['ArrowRight', 77, 77, 116, 157], ['End', 79, 79, 117, 159],
  ['ArrowDown', 80, 80, 145, 160], ['PageDown', 81, 81, 118, 161], ['Insert', 82, 82, 146, 162],
  ['Delete', 83, 83, 147, 163],
];

async function pressWith(page, modifiers, key) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of modifiers.slice().reverse()) await page.keyboard.up(m);
}

const keyCodes = (page) => page.evaluate(() => QuorrinPage.keyCodes.slice());
const colours = (page, row) => page.evaluate((row) => QuorrinPage.colours(row), row);
const exitStatus = (page) => page.evaluate(() => QuorrinPage.exitStatus);

// The title has gone: the prompt is on the screen.

// Types a level at the prompt; returns the log entry from which the game's
// screens follow.
async function enterLevel(page, level) {
  await page.keyboard.type(String(level));
  const from = await showCount(page);
  await page.keyboard.press('Enter');
  return from;
}

for (const kind of Browsers) {
// WebKit's driver runs one page at a time: its tests come one after the
// other.
const concurrency = kind !== 'webkit';
// Pages that count frames run in a suite of their own, so that few pages
// share the machine while they do.
describe(`in ${kind}`, () => {
  let browser;
  before(async () => { browser = await launch(kind); });
  after(async () => { await browser.close(); });

  describe('the game in the page', { concurrency }, () => {
    it('shows the title in its colours for 7 s, keeping a key typed meanwhile', async () => {
      const page = await openPage(browser);
      assert.equal(await screenText(page), Title);
      assert.equal((await colours(page, 1))[24], Green);
      assert.equal((await colours(page, 2))[20], Red);
      assert.equal((await colours(page, 6))[29], Blue);
      await sleep(1000);
      await page.keyboard.press('x');  // waits in the queue and ends the title
      await waitForPrompt(page);
      const [shows, frames, interval] = await page.evaluate(
          () => [QuorrinPage.shows, QuorrinPage.frames, QuorrinPage.frameInterval()]);
      const titleFrame = shows[0].frame;
      const promptFrame = shows.find((s) => s.text === Prompt).frame;
      const counted = Math.round((promptFrame - titleFrame) / interval);
      const steady = frames.every((t, i) => i === 0 || t - frames[i - 1] < 1.5 * interval);
      if (steady) assert.equal(counted, Math.round(7000 / interval));
      else assert.ok(counted >= Math.round(7000 / interval));
      assert.equal((await colours(page, 0))[0], White);
    });

    it('edits the speed line; level 10 flashes nothing; Ctrl+G rings and misses', async () => {
      const page = await openPage(browser);
      await page.keyboard.press(' ');
      await waitForPrompt(page);
      const line = async () => (await screenText(page)).split('\n')[1] ?? '';
      await page.keyboard.type('12');
      assert.equal(await line(), '12');
      await page.keyboard.press('Backspace');
      assert.equal(await line(), '1');
      await page.keyboard.type('x7');
      await page.keyboard.press('Escape');  // erases the whole line
      assert.equal(await line(), '');
      await page.keyboard.type('9');
      await pressWith(page, ['Control'], 'KeyS');  // Ctrl-S erases one character too
      assert.equal(await line(), '');
      // Ctrl-F brings back what still lies in the line beyond the cursor, up
      // to the furthest point typed.
      await pressWith(page, ['Control'], 'KeyF');
      assert.equal(await line(), '9x7');
      await pressWith(page, ['Control'], 'KeyA');  // Ctrl-A erases all, as Esc does
      assert.equal(await line(), '');
      const from = await enterLevel(page, 10);
      // Pace 0: each digit is drawn and cleared before any frame shows it,
      // but the log has it.
      const [first] = await presentedDigits(page, from, 1);
      const shown = await showCount(page);
      // Ctrl+G rings; as any key that is not a digit it counts as 0, so after
      // a 0 the game goes on and the next round's first key misses.
      await pressWith(page, ['Control'], 'KeyG');
      if (first.digit === 0) {
        const [, next] = await presentedDigits(page, shown, 2);
        await page.keyboard.press(String((next.digit + 1) % 10));
      }
      await poll(page, () => QuorrinPage.exitStatus !== null);
      // The presentation's screens, before any echo (an echo stays for its
      // pause).
      const shows = await page.evaluate(([from, to]) => QuorrinPage.shows.slice(from, to),
                                        [from, shown]);
      for (let i = 0; i + 2 < shows.length; ++i) {
        // The digit, EndLine and the clear, all in one frame.
        if (/^\d$/.test(shows[i].text) && shows[i + 2].text === '') {
          assert.equal(shows[i + 2].frame, shows[i].frame);
        }
      }
      assert.equal(await page.evaluate(() => QuorrinPage.bells), 1);
      assert.equal(await screenText(page), `Your score is ${first.digit === 0 ? 1 : 0}`);
      assert.equal(await exitStatus(page), 0);
    });

    // WebKit plays a third game, for its digits' frame counts.
    const games = [[9, 4, 100], [5, 4, 500], ...(kind === 'webkit' ? [[9, 5, 100]] : [])];
    let countedInAll = 0;  // digits whose frames all ran, over the games
    for (const [level, rounds, pace] of games) {
      it(`a bot plays ${rounds} rounds at level ${level}, each digit on screen for its frames, then misses`,
         async () => {
           const page = await openPage(browser);
           await page.keyboard.press('Enter');
           await waitForPrompt(page);
           let from = await enterLevel(page, level);
           const played = await playRounds(page, from, rounds);
           from = played.from;
           const interval = await page.evaluate(() => QuorrinPage.frameInterval());
           const why = (d) => JSON.stringify({ ...d, interval, shown: played.shown });
           // A miss inside a frame the display dropped is set aside.
           const counted = played.shown.filter((d) => d.steady && !d.dropped);
           // A browser under load skips frames; the counts hold where it did
           // not. WebKit on a busy machine may drop one in every digit of a
           // game: its games, one after the other, have some between them.
           countedInAll += counted.length;
           if (kind !== 'webkit') assert.ok(counted.length > 0, why({}));
           if (kind === 'webkit' && counted.length > 0) {
             // WebKit's frames here come from a timer set again after each
             // frame: 60 to 63 a second, slower while frames draw, so each
             // digit is counted at the rate the page had measured when it
             // was shown, and that rate is the one the game's frames ran at
             // (their intervals but those of dropped frames and waits).
             const frames = await page.evaluate(() => QuorrinPage.frames.slice());
             const intervals = frames.slice(1).map((t, i) => t - frames[i])
                 .filter((i) => i < 1.5 * interval);
             const ran = 1000 * intervals.length / intervals.reduce((t, i) => t + i, 0);
             const rate = counted.reduce((r, d) => r + d.rate, 0) / counted.length;
             assert.ok(Math.abs(ran - rate) <= 0.05 * rate, why({ ran, rate }));
           }
           for (const d of counted) {
             if (kind === 'webkit') {
               // Its frame times are whole milliseconds: the time on screen
               // may lie up to 1 ms from the count's.
               const period = 1000 / d.rate;
               const off = Math.abs(d.span - framesFor(pace, d.rate) * period);
               assert.ok(off <= period / 2 + 1, why(d));
             } else {
               assert.equal(d.frames, Math.round(pace / interval), why(d));
             }
           }
           // The next round: its digits typed ahead during the presentation,
           // the last one wrong.
           const digits = await presentedDigits(page, from, rounds + 1);
           for (const d of digits.slice(0, -1)) await page.keyboard.press(String(d.digit));
           await page.keyboard.press(String((digits[rounds].digit + 1) % 10));
           await poll(page, () => QuorrinPage.exitStatus !== null);
           assert.equal(await screenText(page), `Your score is ${rounds}`);
           assert.equal((await colours(page, 0))[0], Yellow);
           assert.equal(await exitStatus(page), 0);
           // A new game is a fresh run: the title again, nothing kept.
           assert.ok(await page.evaluate(() => !document.getElementById('end').hidden));
           await Promise.all([page.waitForNavigation(), page.click('#again')]);
           await poll(page, () => QuorrinPage.shows.length > 0);
           assert.equal(await screenText(page), Title);
           assert.equal(await exitStatus(page), null);
         });
    }
    if (kind === 'webkit') {
      it('counted the digits of some rounds whose frames all ran', () => {
        assert.ok(countedInAll > 0);
      });
    }

  });

  describe('the keys in the page', { concurrency }, () => {
    it('gives every key of the PC table its codes', async () => {
      const page = await openPage(browser, '#keys');
      const expected = [];
      for (const [key, plain, shift, ctrl, alt] of SpecialKeys) {
        await page.keyboard.press(key);
        await pressWith(page, ['Shift'], key);
        await pressWith(page, ['Control'], key);
        await pressWith(page, ['Alt'], key);
        expected.push(0, plain, 0, shift, 0, ctrl, 0, alt);
      }
      const altRows = [['QWERTYUIOP', 16], ['ASDFGHJKL', 30], ['ZXCVBNM', 44], ['1234567890', 120]];
      for (const [keys, first] of altRows) {
        [...keys].forEach((k, i) => expected.push(0, first + i));
        for (const k of keys) await pressWith(page, ['Alt'], /\d/.test(k) ? `Digit${k}` : `Key${k}`);
      }
      await pressWith(page, ['Alt'], 'Minus');
      await pressWith(page, ['Alt'], 'Equal');
      await pressWith(page, ['Shift'], 'Tab');
      expected.push(0, 130, 0, 131, 0, 15);
      for (const [key, code] of [['Enter', 13], ['Backspace', 8], ['Tab', 9], ['Escape', 27],
                                 ['a', 97], ['Z', 90], ['5', 53], [' ', 32]]) {
        await page.keyboard.press(key);
        expected.push(code);
      }
      // Ctrl+letter: 1..26; the browser keeps Ctrl+N, Q, T and W for itself.
      for (const letter of 'abcdefghijklmoprsuvxyz') {
        await pressWith(page, ['Control'], `Key${letter.toUpperCase()}`);
        expected.push(letter.charCodeAt(0) - 96);
      }
      // A key lost shows as the difference of the two lists.
      await poll(page, (n) => QuorrinPage.keyCodes.length >= n, expected.length, 5000).catch(() => {});
      assert.deepEqual(await keyCodes(page), expected);
      assert.match(await screenText(page), /^Key codes:\n0 59 0 84 0 94 0 104 /);
    });

    it('keeps the keys the game needs from the browser, not the tab shortcuts', async () => {
      const page = await openPage(browser, '#keys');
      await page.evaluate(() => {
        window.prevented = {};
        window.addEventListener('keydown', (e) => { window.prevented[e.code] = e.defaultPrevented; });
      });
      for (const [mods, key] of [[[], 'Tab'], [[], 'Backspace'], [[], 'F5'], [[], 'F1'],
                                 [['Alt'], 'KeyF'], [['Control'], 'KeyR'],
                                 [['Control'], 'PageDown']]) {
        await pressWith(page, mods, key);
      }
      const prevented = await page.evaluate(() => window.prevented);
      for (const code of ['Tab', 'Backspace', 'F5', 'F1', 'KeyF', 'KeyR']) {
        assert.equal(prevented[code], true, code);
      }
      // Switching tabs stays with the browser, if the page sees the key at all;
      // modifier keys alone are left alone.
      assert.notEqual(prevented.PageDown, true);
      assert.equal(prevented.ControlLeft, false);
    });

    for (const [name, mods, key] of [['Ctrl+Break', ['Control'], 'Pause'],
                                     ['its stand-in Ctrl+Shift+B', ['Control', 'Shift'], 'KeyB']]) {
      it(`reads Ctrl+C as code 3, and ${name} breaks off`, async () => {
        const page = await openPage(browser, '#keys');
        await pressWith(page, ['Control'], 'KeyC');
        await poll(page, () => QuorrinPage.keyCodes.length === 1);
        assert.deepEqual(await keyCodes(page), [3]);
        await pressWith(page, mods, key);
        await poll(page, () => QuorrinPage.exitStatus !== null);
        assert.equal(await exitStatus(page), 255);
        assert.equal(await screenText(page), 'Key codes:\n3 ^C');
      });
    }

    it('breaks off during the title pause at once, leaving the title', async () => {
      const page = await openPage(browser);
      await pressWith(page, ['Control'], 'Pause');
      await poll(page, () => QuorrinPage.exitStatus !== null, undefined, 2000);
      assert.equal(await exitStatus(page), 255);
      assert.equal(await screenText(page), `${Title}\n^C`);
    });
  });
});
}
