// The web page's figures in headless Chromium and Firefox, each against a
// baseline measured in the same run: frames each digit is on the screen
// (baseline: a plain setTimeout presenter of the same lengths), at 60 Hz
// and at the refresh rates Firefox can be set to; key and tap to painted
// echo (baseline: a page that draws in its event handler); the share of
// soft edge pixels on the screen (baseline: the canvas's own 1:1 pixels);
// and CPU while the game waits for a key (baseline: about:blank).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Phone, keypadKey, launch, openPage, pagePath, tap } from '../../tests/web/browser.js';
import { framesFor, playRounds, poll, showCount, sleep } from '../../tests/web/screen_log.js';
import { busyGame, share } from '../../tests/web/load.js';
import { canvasPixels, screenshotPixels } from '../../tests/web/pixels.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const baselinePage = `file://${path.join(here, 'baseline.html')}`;

// Level, pace and rounds: the same games as the terminal benchmark.
const Games = [[9, 100, 20], [5, 500, 10], [0, 1000, 10]];
// The rates where the frame counts are tried, in Firefox, and its games.
const Rates = [50, 60, 75, 85, 120, 144];
const RateGames = [[9, 100, 6], [5, 500, 3]];

function quantile(values, q) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
const percent = (part, whole) => (100 * part / whole).toFixed(1);
// The page's own count: the nearest, halfway rounding up.

// One game played by the bot from the prompt on, by keys or by taps; the
// times of the key or touch events, noted by the page.
async function playGame(page, level, rounds, byTap = false) {
  await page.evaluate((type) => {
    window.keyTimes = [];
    window.addEventListener(type, (e) => window.keyTimes.push(e.timeStamp), true);
  }, byTap ? 'touchstart' : 'keydown');
  const press = byTap ? (p, k) => tap(p, keypadKey(k === 'Enter' ? 'Enter' : `Digit${k}`))
                      : (p, k) => p.keyboard.press(k);
  await press(page, 'Enter');
  await poll(page, () => QuorrinPage.text().startsWith('What level'));
  for (const d of String(level)) await press(page, d);
  const from = await showCount(page);
  await page.evaluate(() => { window.keyTimes.length = 0; });
  await press(page, 'Enter');
  const played = await playRounds(page, from, rounds, press);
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
  const [interval, rate, timerLate] = await page.evaluate(
      () => [QuorrinPage.frameInterval(), QuorrinPage.frameRate(), QuorrinPage.timerLate.slice()]);
  await page.close();
  return { shown: played.shown, echoes, interval, rate, timerLate };
}

async function basePage(browser, viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage({ type: 'window' });
  if (viewport) await page.setViewport(viewport);
  await page.goto(baselinePage);
  return page;
}

async function presentBaseline(browser, pace, count) {
  const page = await basePage(browser);
  const counts = await page.evaluate((pace, count) => present(pace, count), pace, count);
  await page.close();
  return counts;
}

async function echoBaseline(browser, keys, byTap = false) {
  const page = await basePage(browser, byTap ? Phone : undefined);
  for (let i = 0; i < keys; ++i) {
    if (byTap) await page.touchscreen.tap(100, 100);
    else await page.keyboard.press(String(i % 10));
    await sleep(250);
  }
  const latencies = await page.evaluate(() => echoFrames());
  await page.close();
  return latencies.filter((l) => l !== null);
}

// Edge pixels of the title screen, drawn and as shown: pixels that are not
// the black background, and of those the soft ones, in no colour of the
// palette. The canvas's own pixels are the 1:1 rendering.
async function softEdges(browser, ratio) {
  const page = await openPage(browser, '',
                              { viewport: { width: 1000, height: 620, deviceScaleFactor: ratio } });
  await page.evaluate(() => {
    document.getElementById('cursor').style.display = 'none';
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  });
  const clip = await page.evaluate(() => {
    const r = document.querySelector('#screen canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  // Pixels that are not black, and of those the ones in no colour of the
  // palette.
  const palette = new Set(['0,0,0', '0,0,170', '0,170,0', '0,170,170', '170,0,0', '170,0,170',
                           '170,85,0', '170,170,170', '85,85,85', '85,85,255', '85,255,85',
                           '85,255,255', '255,85,85', '255,85,255', '255,255,85', '255,255,255']);
  const count = ({ data }) => {
    let edge = 0, soft = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0) continue;
      ++edge;
      if (!palette.has(`${data[i]},${data[i + 1]},${data[i + 2]}`)) ++soft;
    }
    return { edge, soft };
  };
  const canvas = await canvasPixels(page, '#screen canvas');
  const shot = await screenshotPixels(page, clip);
  const counts = { drawn: count(canvas), shown: count(shot), size: `${shot.width}x${shot.height}`,
                   backing: `${canvas.width}x${canvas.height}` };
  await page.close();
  return counts;
}

// CPU time of a process and all its descendants, in ms, from /proc.
function treeCpuMs(root) {
  const stats = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process has ended meanwhile.
    }
  }
  let ticks = 0;
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = stats.get(p)?.ppid ?? 0) if (p === root) return true;
    return false;
  };
  for (const [pid, s] of stats) if (inTree(pid)) ticks += s.ticks;
  return ticks * 10;
}

// Whole-browser CPU over 10 s while the page waits for a key: the game at
// its prompt from `after` ms after the prompt shows, about:blank as long
// after loading. Each in a browser of its own, so that nothing else runs
// beside it.
async function idle(kind, game, after) {
  const browser = await launch(kind);
  const context = await browser.createBrowserContext();
  const page = await context.newPage({ type: 'window' });
  await page.goto(game ? `file://${pagePath}` : 'about:blank');
  const started = Date.now();
  if (game) {
    await poll(page, () => QuorrinPage.shows.length > 0);
    await page.keyboard.press('Enter');
    await poll(page, () => QuorrinPage.text().startsWith('What level'), undefined, 15000);
  }
  await sleep(Math.max(0, 7500 + after - (Date.now() - started)));
  const pid = browser.process().pid;
  const frames = async () => (game ? page.evaluate(() => QuorrinPage.frames.length) : 0);
  const [c0, f0] = [treeCpuMs(pid), await frames()];
  await sleep(10000);
  const [c1, f1] = [treeCpuMs(pid), await frames()];
  await browser.close();
  return { cpu: c1 - c0, frames: f1 - f0 };
}

const signed = (x, digits) => `${x >= 0 ? '+' : '-'}${Math.abs(x).toFixed(digits)}`;
const rows = [];
const row = (figure, page, baseline, difference, goal, met) =>
  rows.push(`| ${figure} | ${page} | ${baseline} | ${difference} | ${goal} | ${met ? 'yes' : 'no'} |`);
const spread = (counts) => `${Math.min(...counts)}..${Math.max(...counts)}`;

// Chromium: the games by keys, one by taps on a phone, the soft edges.
const browser = await launch();
const played = await Promise.all(Games.map(async ([level, , rounds]) => {
  const page = await openPage(browser);
  return playGame(page, level, rounds);
}));
const based = await Promise.all(Games.map(([, pace, rounds]) =>
  presentBaseline(browser, pace, rounds * (rounds + 1) / 2)));
const [tapped, echoBaseLatency, tapBaseLatency] = await Promise.all([
  openPage(browser, '', { viewport: Phone }).then((page) => playGame(page, 9, 8, true)),
  echoBaseline(browser, 150), echoBaseline(browser, 60, true)]);
const soft = [];
for (const ratio of [1, 2]) soft.push([ratio, await softEdges(browser, ratio)]);
await browser.close();

for (let i = 0; i < Games.length; ++i) {
  const [level, pace] = Games[i];
  const { shown, interval } = played[i];
  const want = Math.round(pace / interval);
  const exact = shown.filter((d) => d.frames === want).length;
  const baseExact = based[i].filter((n) => n === want).length;
  row(`Digit on screen, level ${level} (${pace} ms = ${want} frames at ${interval.toFixed(3)} ms): ` +
      `digits shown for exactly ${want} frames`,
      `${percent(exact, shown.length)}% of ${shown.length} (${spread(shown.map((d) => d.frames))})`,
      `${percent(baseExact, based[i].length)}% of ${based[i].length} (${spread(based[i])})`,
      `${signed(percent(exact, shown.length) - percent(baseExact, based[i].length), 1)} points`,
      'at least 99%', exact >= 0.99 * shown.length);
}

const interval = played[0].interval;
// The frame after the key shows the echo within one interval of it; the
// frame times' rounding and jitter add a little.
const nextFrame = (l) => l < 1.25 * interval;
const echoRows = (what, echoes, base, fromFrame) => {
  // A key is handled as it comes, so its echo is in the next frame; a
  // browser may hold touch events for a frame of its own, the same for
  // every page, so a tap's echo is held to the baseline's, give or take
  // the frame times' jitter.
  const goal = fromFrame ? ['the next frame (under ' + (1.25 * interval).toFixed(1) + ' ms)', nextFrame]
                         : null;
  for (const [name, q] of [['median', 0.5], ['p99', 0.99]]) {
    const a = quantile(echoes, q), b = quantile(base, q);
    row(`${what} to painted echo during recall, ${name} (${echoes.length}; baseline ${base.length})`,
        `${a.toFixed(1)} ms`, `${b.toFixed(1)} ms`, `${signed(a - b, 1)} ms`,
        goal ? goal[0] : `as the baseline's (within ${(0.25 * interval).toFixed(1)} ms)`,
        goal ? goal[1](a) : a - b <= 0.25 * interval);
  }
  if (goal) {
    row(`${what}s echoed by the next frame`, `${percent(echoes.filter(nextFrame).length, echoes.length)}%`,
        `${percent(base.filter(nextFrame).length, base.length)}%`, '', 'all', echoes.every(nextFrame));
  }
};
echoRows('Key', played.flatMap((p) => p.echoes), echoBaseLatency, true);
echoRows('Tap on an emulated phone (390x844, 3x)', tapped.echoes, tapBaseLatency, false);

for (const [ratio, s] of soft) {
  const a = s.shown.soft / s.shown.edge, b = s.drawn.soft / s.drawn.edge;
  row(`Soft edge pixels of the title screen at ${ratio}x (${s.size} shown; backing ${s.backing})`,
      `${(100 * a).toFixed(2)}% of ${s.shown.edge}`, `${(100 * b).toFixed(2)}% of ${s.drawn.edge} (1:1)`,
      `${signed(100 * (a - b), 2)} points`, 'as the 1:1 rendering (within 0.5 points)',
      Math.abs(a - b) < 0.005);
}

// Firefox at each rate: the games' frame counts and the frame timers'
// lateness.
const late = [];
for (const rate of Rates) {
  const firefox = await launch('firefox', { frameRate: rate });
  const games = RateGames.map(async ([level, , rounds]) => {
    const page = await openPage(firefox);
    return playGame(page, level, rounds);
  });
  const bases = RateGames.map(([, pace, rounds]) =>
    presentBaseline(firefox, pace, rounds * (rounds + 1) / 2));
  const results = await Promise.all(games);
  const baseCounts = await Promise.all(bases);
  await firefox.close();
  results.forEach((r, i) => {
    const [level, pace] = RateGames[i];
    // The rate the page took for the display: Firefox's timer-driven
    // frames at 144 Hz come every 7.1 ms, a display of 140 Hz.
    const want = framesFor(pace, r.rate);
    const steady = r.shown.filter((d) => d.steady).map((d) => d.frames);
    const counts = [...new Set(steady)].sort((a, b) => a - b);
    const baseSet = [...new Set(baseCounts[i])].sort((a, b) => a - b);
    late.push(...r.timerLate);
    row(`Frame counts at ${rate} Hz (Firefox; taken as ${r.rate.toFixed(1)} Hz), level ${level}: ` +
        `${pace} ms = ${want} frames`,
        `${counts.join(', ')} (${steady.length} digits)`,
        `${baseSet.join(', ')} (${baseCounts[i].length} digits)`,
        `${counts.length - baseSet.length} counts`, `one count, ${want}`,
        counts.length === 1 && counts[0] === want);
  });
}
// Firefox at 144 Hz with a busy loop on each of its cores from before the
// page loads: the share of digits with the count their time asks at the
// page's rate, against the setTimeout page beside it.
{
  const { rate, counts, based } = await busyGame(144, 10);
  const want = framesFor(100, rate);
  const [a, b] = [share(counts, want), share(based, want)];
  row(`Busy cores, Firefox at 144 Hz (taken as ${rate.toFixed(1)} Hz), level 9: digits shown for ` +
      `exactly ${want} frames`,
      `${(100 * a).toFixed(1)}% of ${counts.length} (${spread(counts)})`,
      `${(100 * b).toFixed(1)}% of ${based.length} (${spread(based)})`,
      `${signed(100 * (a - b), 1)} points`, 'at least the baseline\'s', a >= b);
}
row(`Frame timer lateness, Firefox, all games above (${late.length} timers)`,
    `at most ${Math.max(...late).toFixed(0)} ms`, '', '', 'under the 300 ms the frames take over',
    Math.max(...late) < 300);

// Idle: game and empty page, alternately, twice each; the first 10 s at
// the prompt, whose first 5 s the cursor blinks, and 10 s once it has
// stopped.
for (const kind of ['chromium', 'firefox']) {
  for (const [after, what, goal, within] of [
    [0, 'first 10 s at the prompt, 5 s of them blinking', 'shown: the blink\'s cost', Infinity],
    [6000, 'waiting at the prompt, the blink stopped', 'within 100 ms of about:blank', 100]]) {
    const runs = [];
    for (let i = 0; i < 2; ++i) runs.push([await idle(kind, true, after), await idle(kind, false, after)]);
    const game = Math.min(...runs.map(([g]) => g.cpu)), blank = Math.min(...runs.map(([, b]) => b.cpu));
    row(`Idle, ${what}: whole-browser CPU per 10 s, ${kind} (best of 2; ${runs[0][0].frames} frames run)`,
        `${game} ms`, `${blank} ms (about:blank)`, `${signed(game - blank, 0)} ms`, goal, game - blank <= within);
  }
}

console.log('| Figure | Page | Baseline | Difference | Goal | Met |');
console.log('|---|---:|---:|---:|---|---|');
for (const r of rows) console.log(r);
