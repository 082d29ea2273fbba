// The web page's figures in headless Chromium, each against a baseline
// measured in the same run: frames each digit is on the screen (baseline:
// a plain setTimeout presenter of the same lengths), key to painted echo
// (baseline: a page that draws the key in its key handler), and CPU while
// the game waits (baseline: an empty page).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, openPage, pagePath } from '../../tests/web/browser.js';
import { playRounds, poll, presentedDigits, showCount, sleep }
    from '../../tests/web/screen_log.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const baselinePage = `file://${path.join(here, 'baseline.html')}`;

// Level, pace and rounds: the same games as the terminal benchmark.
const Games = [[9, 100, 20], [5, 500, 10], [0, 1000, 10]];

function quantile(values, q) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
const percent = (part, whole) => (100 * part / whole).toFixed(1);

// One game played by the bot; key event times noted by the page.
async function playGame(browser, level, rounds) {
  const page = await openPage(browser);
  await page.evaluate(() => {
    window.keyTimes = [];
    window.addEventListener('keydown', (e) => window.keyTimes.push(e.timeStamp));
  });
  await page.keyboard.press('Enter');
  await poll(page, () => QuorrinPage.text().startsWith('What level'));
  await page.keyboard.type(String(level));
  const from = await showCount(page);
  await page.evaluate(() => { window.keyTimes.length = 0; });
  await page.keyboard.press('Enter');
  const played = await playRounds(page, from, rounds);
  // Key to echo: each recall key's event and the frame of the show that
  // echoed it.
  const echoes = await page.evaluate((from) => {
    const shows = QuorrinPage.shows;
    const keys = window.keyTimes.slice(1);  // the first is the Enter of the level
    const out = [];
    let k = 0;
    for (let i = from; i < shows.length && k < keys.length; ++i) {
      if (/^\d$/.test(shows[i].text) && shows[i].at >= keys[k] && shows[i].row === 0 &&
          shows[i].column === 1) {
        out.push(shows[i].frame - keys[k]);
        ++k;
      }
    }
    return out;
  }, from);
  const interval = await page.evaluate(() => QuorrinPage.frameInterval());
  await page.close();
  return { shown: played.shown, echoes, interval };
}

async function presentBaseline(browser, pace, count) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(baselinePage);
  const counts = await page.evaluate((pace, count) => present(pace, count), pace, count);
  await page.close();
  return counts;
}

async function echoBaseline(browser, keys) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(baselinePage);
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.press(String(i % 10));
    await sleep(250);
  }
  const latencies = await page.evaluate(() => echoFrames());
  await page.close();
  return latencies.filter((l) => l !== null);
}

// CPU time of the whole browser (every process) and of the page's main
// thread over `ms`, and the frames the game's page ran meanwhile.
async function cpuOver(browser, page, ms) {
  const system = await browser.target().createCDPSession();
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const total = async () => (await system.send('SystemInfo.getProcessInfo'))
      .processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
  const task = async () => (await client.send('Performance.getMetrics'))
      .metrics.find((m) => m.name === 'TaskDuration').value;
  const frames = () => page.evaluate(() => (typeof QuorrinPage === 'undefined' ? 0 : QuorrinPage.frames.length));
  const [t0, m0, f0] = [await total(), await task(), await frames()];
  await sleep(ms);
  const [t1, m1, f1] = [await total(), await task(), await frames()];
  return { total: (t1 - t0) * 1000, task: (m1 - m0) * 1000, frames: f1 - f0 };
}

// The title pause and then the wait for a key, each page in a browser of
// its own so that nothing else runs beside it. The windows start once the
// game has started (or, for the baselines, as long after loading).
async function idle(url, game) {
  const browser = await launch();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url);
  if (game) await poll(page, () => QuorrinPage.shows.length > 0);
  const started = Date.now();
  // A browser just started is still busy with itself for a while.
  await sleep(1000);
  const title = await cpuOver(browser, page, 5000);
  await sleep(Math.max(0, 7500 - (Date.now() - started)));
  const wait = await cpuOver(browser, page, 5000);
  await browser.close();
  return { title, wait };
}

const signed = (x, digits) => `${x >= 0 ? '+' : '-'}${Math.abs(x).toFixed(digits)}`;
const rows = [];
const row = (figure, page, baseline, difference, goal, met) =>
  rows.push(`| ${figure} | ${page} | ${baseline} | ${difference} | ${goal} | ${met ? 'yes' : 'no'} |`);

const browser = await launch();
const games = Games.map(([level, , rounds]) => playGame(browser, level, rounds));
const baselines = Games.map(([, pace, rounds]) =>
  presentBaseline(browser, pace, rounds * (rounds + 1) / 2));
const echoBase = echoBaseline(browser, 200);
const played = await Promise.all(games);
const based = await Promise.all(baselines);
const echoBaseLatency = await echoBase;
await browser.close();

for (let i = 0; i < Games.length; ++i) {
  const [level, pace] = Games[i];
  const { shown, interval } = played[i];
  const want = Math.round(pace / interval);
  const exact = shown.filter((d) => d.frames === want).length;
  const baseExact = based[i].filter((n) => n === want).length;
  const spread = (counts) => `${Math.min(...counts)}..${Math.max(...counts)}`;
  row(`Digit on screen, level ${level} (${pace} ms = ${want} frames at ${interval.toFixed(3)} ms): ` +
      `digits shown for exactly ${want} frames`,
      `${percent(exact, shown.length)}% of ${shown.length} (${spread(shown.map((d) => d.frames))})`,
      `${percent(baseExact, based[i].length)}% of ${based[i].length} (${spread(based[i])})`,
      `${signed(percent(exact, shown.length) - percent(baseExact, based[i].length), 1)} points`,
      'at least 99%', exact >= 0.99 * shown.length);
}

const echoes = played.flatMap((p) => p.echoes);
const interval = played[0].interval;
// The frame after the key shows the echo within one interval of it; the
// frame times' rounding and jitter add a little.
const nextFrame = (l) => l < 1.25 * interval;
const echoRow = (name, q) => {
  const a = quantile(echoes, q), b = quantile(echoBaseLatency, q);
  row(`Key to painted echo during recall, ${name} (${echoes.length} keys; baseline ${echoBaseLatency.length})`,
      `${a.toFixed(1)} ms`, `${b.toFixed(1)} ms`, `${signed(a - b, 1)} ms`,
      `the next frame (under ${(1.25 * interval).toFixed(1)} ms)`, nextFrame(a));
};
echoRow('median', 0.5);
echoRow('p99', 0.99);
row('Keys echoed by the next frame', `${percent(echoes.filter(nextFrame).length, echoes.length)}%`,
    `${percent(echoBaseLatency.filter(nextFrame).length, echoBaseLatency.length)}%`, '',
    'all', echoes.every(nextFrame));

const game = await idle(`file://${pagePath}`, true);
const blank = await idle('about:blank', false);
const cursorOnly = await idle(`file://${path.join(here, 'cursor.html')}`, false);
for (const [phase, name] of [['title', 'title pause (5 s)'], ['wait', 'wait for a key (5 s)']]) {
  const g = game[phase], c = cursorOnly[phase], b = blank[phase];
  row(`Idle: browser CPU time (all processes), ${name}`, `${g.total.toFixed(0)} ms`,
      `${c.total.toFixed(0)} ms (its blinking cursor alone); ${b.total.toFixed(0)} ms (empty page)`,
      `${signed(g.total - c.total, 0)} ms`,
      'within 100 ms of the cursor alone (10 ms ticks, noisy)', g.total - c.total < 100);
  row(`Idle: page main thread busy, ${name}`, `${g.task.toFixed(1)} ms; ${g.frames} frames run`,
      `${c.task.toFixed(1)} ms (cursor alone)`, `${signed(g.task - c.task, 1)} ms`,
      'no frames, under 5 ms more', g.frames === 0 && g.task - c.task < 5);
}

console.log('| Figure | Page | Baseline | Difference | Goal | Met |');
console.log('|---|---:|---:|---:|---|---|');
for (const r of rows) console.log(r);
