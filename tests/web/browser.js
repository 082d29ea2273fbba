// Starts Debian's Chromium headless and opens the game's page in it.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const pagePath =
    process.env.QUORRIN_PAGE || path.resolve(here, '../../build-web/quorrin.html');

export async function launch() {
  const args = ['--disable-gpu'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// A fresh tab with the page; `hash` picks a mode ('#keys': the key codes).
export async function openPage(browser, hash = '') {
  // A context of its own is a window of its own: the page is the window's
  // visible tab, so it gets its frames while other pages run beside it.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 620 });
  await page.goto(`file://${pagePath}${hash}`);
  await page.waitForFunction(() => QuorrinPage.shows.length > 0);
  return page;
}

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
