// The page on a busy machine: busy loops, one on each core this process
// may run on (and so the browsers it starts), while a bot plays.
import { spawn } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, openPage } from './browser.js';
import { playRounds, showCount, waitForPrompt } from './screen_log.js';

const here = path.dirname(fileURLToPath(import.meta.url));
// The plain way a page shows digits: setTimeout for each one's time.
export const baselinePage = `file://${path.resolve(here, '../../bench/web/baseline.html')}`;

// Starts the loops, each ending by itself after `ms` at the latest;
// returns a function that ends them and waits for their end.
export function busyLoops(ms = 120000) {
  const loop = `const end = Date.now() + ${ms}; while (Date.now() < end);`;
  const children = Array.from({ length: os.availableParallelism() },
                              () => spawn(process.execPath, ['-e', loop], { stdio: 'ignore' }));
  const ended = children.map((c) => new Promise((resolve) => c.once('exit', resolve)));
  return async () => {
    for (const c of children) if (c.exitCode === null) c.kill();
    await Promise.all(ended);
  };
}

// The share of `counts` equal to `target`.
export const share = (counts, target) => counts.filter((n) => n === target).length / counts.length;

// Firefox at `frameRate` Hz, busy from before the page loads (so that the
// page's first estimate is taken under load): the bot plays `rounds`
// rounds at level 9 while the setTimeout page beside it shows as many
// digits of 100 ms. Returns the page's rate and the frames of each digit,
// the page's and the baseline's.
export async function busyGame(frameRate, rounds) {
  const stop = busyLoops();
  const browser = await launch('firefox', { frameRate });
  try {
    const page = await openPage(browser);
    const context = await browser.createBrowserContext();
    const baseline = await context.newPage({ type: 'window' });
    await baseline.goto(baselinePage);
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    await page.keyboard.type('9');
    const from = await showCount(page);
    await page.keyboard.press('Enter');
    const [{ shown }, based] = await Promise.all([
      playRounds(page, from, rounds),
      baseline.evaluate((count) => present(100, count), rounds * (rounds + 1) / 2)]);
    const rate = await page.evaluate(() => QuorrinPage.frameRate());
    return { rate, counts: shown.map((d) => d.frames), based };
  } finally {
    await stop();
    await browser.close();
  }
}
