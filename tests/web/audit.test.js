// The page as audits and users' settings see it, in headless Chromium: no
// accessibility violations axe-core finds at any of the game's states, on
// a desktop and a phone; the screen legible in forced colours, dark and
// light; what search engines read; the test hooks safe from the start.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';

import { Phone, keypadKey, launch, openPage, pagePath, screenText, tap } from './browser.js';
import { screenshotPixels } from './pixels.js';
import { Prompt, poll, waitForPrompt } from './screen_log.js';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// axe-core's violations on the page as it is now: rule, impact and where.
async function violations(page) {
  if (!await page.evaluate(() => typeof axe !== 'undefined')) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const results = await axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => ({ id: v.id, impact: v.impact,
                                            nodes: v.nodes.map((n) => n.target.join(' ')) }));
  });
}

describe('audits and settings, in chromium', { concurrency: true }, () => {
  let browser;
  before(async () => { browser = await launch('chromium'); });
  after(async () => { await browser.close(); });

  for (const [name, viewport] of [['a desktop', undefined], ['a phone', Phone]]) {
    it(`axe-core finds nothing at the title, the prompt, a digit and the score on ${name}`,
       async () => {
         const page = await openPage(browser, '', viewport ? { viewport } : {});
         const press = viewport ? (k) => tap(page, keypadKey(k === 'Enter' ? 'Enter' : `Digit${k}`))
                                : (k) => page.keyboard.press(k);
         const found = {};
         found.title = await violations(page);
         await press('Enter');
         await waitForPrompt(page);
         found.prompt = await violations(page);
         await press('0');  // level 0: each digit stays 1 s
         await press('Enter');
         const digit = Number(await poll(page, () => /^\d$/.test(QuorrinPage.text()) && QuorrinPage.text()));
         found.digit = await violations(page);
         await poll(page, () => QuorrinPage.text() === '');
         await press(String((digit + 1) % 10));
         await poll(page, () => QuorrinPage.exitStatus !== null);
         assert.equal(await screenText(page), 'Your score is 0');
         found.score = await violations(page);
         assert.deepEqual(found, { title: [], prompt: [], digit: [], score: [] });
       });
  }

  // What a screenshot shows of the page's box `selector` (or part of it):
  // the colours of its pixels, most common first, as [r, g, b, count].
  async function colours(page, clip) {
    const { data } = await screenshotPixels(page, clip);
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const key = `${data[i]},${data[i + 1]},${data[i + 2]}`;
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    return [...counts].sort((a, b) => b[1] - a[1]).map(([k, n]) => [...k.split(',').map(Number), n]);
  }
  // WCAG's contrast ratio of two colours.
  function contrast(a, b) {
    const luminance = ([r, g, b]) => {
      const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  }

  for (const scheme of ['dark', 'light']) {
    it(`shows the cursor and every text in forced colours, ${scheme}`, async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1000, height: 620 });
      // Reduced motion as well: the cursor does not blink, so it is there
      // whenever the picture is taken.
      // Puppeteer's own call does not know forced colours; Chromium's
      // protocol does.
      const session = await page.createCDPSession();
      await session.send('Emulation.setEmulatedMedia', { features: [
        { name: 'forced-colors', value: 'active' }, { name: 'prefers-color-scheme', value: scheme },
        { name: 'prefers-reduced-motion', value: 'reduce' }] });
      await page.goto(`file://${pagePath}`);
      await poll(page, () => QuorrinPage.shows.length > 0);
      await page.keyboard.press('Enter');
      await waitForPrompt(page);
      await page.keyboard.type('5');
      await poll(page, (prompt) => QuorrinPage.text() === `${prompt}\n5`, Prompt);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const box = await page.evaluate(() => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
        const screen = document.querySelector('#screen canvas');
        return { screen: rect(screen), cursor: rect(document.getElementById('cursor')) };
      });
      const [background] = await colours(page, box.screen);
      // The theme's own background: dark or light as asked.
      const dark = contrast(background, [0, 0, 0]) < contrast(background, [255, 255, 255]);
      assert.equal(dark, scheme === 'dark', JSON.stringify(background));
      // The cursor: a bar of one colour that stands out from the background.
      const [bar] = await colours(page, box.cursor);
      assert.ok(contrast(bar, background) >= 4.5, JSON.stringify({ bar, background }));
      // The text (the prompt's row and the level's): most of what is not
      // background stands out from it as well as the cursor does.
      const cellHeight = box.screen.height / 25;
      const text = await colours(page, { ...box.screen, height: 2 * cellHeight });
      const ink = text.filter((c) => c !== text[0]);
      const clear = ink.filter((c) => contrast(c, background) >= 4.5).reduce((n, c) => n + c[3], 0);
      const all = ink.reduce((n, c) => n + c[3], 0);
      assert.ok(all > 0 && clear >= 0.3 * all, JSON.stringify({ clear, all, top: ink.slice(0, 5) }));
      await context.close();
    });
  }

  it('tells search engines what the page is', async () => {
    const page = await openPage(browser);
    const description = await page.evaluate(
        () => document.querySelector('meta[name="description"]')?.content ?? '');
    assert.ok(description.length >= 50 && description.length <= 160, description);
    assert.equal(await page.evaluate(() => document.querySelectorAll('h1').length), 1);
  });

  it('answers every test hook from the moment the page is there', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    // The hooks are read as soon as the page's own script has run, before
    // the program has started or drawn anything.
    await page.evaluateOnNewDocument(() => {
      document.addEventListener('DOMContentLoaded', () => {
        window.early = {
          text: QuorrinPage.text(), colours: QuorrinPage.colours(0).length,
          rate: QuorrinPage.frameRate(), interval: QuorrinPage.frameInterval(),
          frame: QuorrinPage.frameTime(), shows: QuorrinPage.shows.length,
          pressed: QuorrinPage.press('Digit1', '1', false, false, false),
        };
      });
    });
    await page.goto(`file://${pagePath}`);
    assert.deepEqual(await page.evaluate(() => window.early),
                     { text: '', colours: 80, rate: 60, interval: 1000 / 60, frame: null,
                       shows: 0, pressed: false });
    await poll(page, () => QuorrinPage.shows.length > 0);
    assert.match(await screenText(page), /Quorrin version 1\.0/);
    await context.close();
  });
});
