// Starts Debian's Chromium or Firefox ESR headless and opens the game's
// page in it.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { launchWebKit, openWebKitPage } from './webkit.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const pagePath =
    process.env.QUORRIN_PAGE || path.resolve(here, '../../build-web/quorrin.html');

// The browsers the tests run in; QUORRIN_BROWSERS=chromium picks one, and
// QUORRIN_BROWSERS=webkit runs the game's and the keys' suites in WebKit,
// on the X display DISPLAY names (scripts/test-web starts one).
export const Browsers = (process.env.QUORRIN_BROWSERS || 'chromium,firefox').split(',');

// `frameRate` sets the display's rate, which only Firefox lets a test
// choose.
export async function launch(kind = 'chromium', { frameRate } = {}) {
  if (kind === 'webkit') return launchWebKit();
  if (kind === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: frameRate ? { 'layout.frame_rate': frameRate } : {},
    });
  }
  const args = ['--disable-gpu'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// A phone of the size the page must fit, upright or sideways.
export const Phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const sideways = (v) => ({ ...v, width: v.height, height: v.width, isLandscape: true });

// A fresh tab with the page; `hash` picks a mode ('#keys': the key codes);
// `beforeLoad` runs in the page before its own script.
export async function openPage(browser, hash = '',
                               { viewport = { width: 1000, height: 620 }, beforeLoad } = {}) {
  // WebKit: the driver's one window, at the size it has.
  if (browser.kind === 'webkit') {
    const page = await openWebKitPage(browser, `file://${pagePath}${hash}`);
    await page.waitForFunction(() => QuorrinPage.shows.length > 0);
    return page;
  }
  // A window of its own: the page is the window's visible tab, so it gets
  // its frames while other pages run beside it.
  const context = await browser.createBrowserContext();
  const page = await context.newPage({ type: 'window' });
  await page.setViewport(viewport);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(`file://${pagePath}${hash}`);
  await page.waitForFunction(() => QuorrinPage.shows.length > 0);
  return page;
}

// Taps the middle of the element `selector` picks, as a finger would.
export async function tap(page, selector) {
  const at = await page.evaluate((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, selector);
  await page.touchscreen.tap(at.x, at.y);
}
// The keypad's key for KeyboardEvent.code `code`.
export const keypadKey = (code) => `#keypad [data-code="${code}"]`;

export const screenText = (page) => page.evaluate(() => QuorrinPage.text());

// Waits until the screen shows text that `test` accepts; returns the text.
export async function waitForScreen(page, test, timeout = 15000) {
  const handle = await page.waitForFunction(
      (source) => {
        const text = QuorrinPage.text();
        return new Function('text', `return (${source})(text)`)(text) ? text : false;
      },
      { timeout, polling: 'raf' }, test.toString());
  return handle.jsonValue();
}
