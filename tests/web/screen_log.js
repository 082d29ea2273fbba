// Reading the page's log of shown screens: what a player saw, and on which
// frames.

// The digits of a presentation from the log's entry `from` on: each digit
// that appears on a blank screen, with the entries that showed and cleared it.
export function readDigits(shows, from = 0) {
  const digits = [];
  let blank = false;
  for (let i = from; i < shows.length; ++i) {
    const text = shows[i].text;
    if (text === '') {
      const last = digits[digits.length - 1];
      if (last && last.cleared === undefined) last.cleared = i;
      blank = true;
      continue;
    }
    if (blank && /^\d$/.test(text)) digits.push({ digit: Number(text), shown: i });
    blank = false;
  }
  return digits;
}

// How many frames each digit stayed on the screen: frame times lie on the
// display's grid, so the time between the frame that showed the digit and
// the one that cleared it counts them. `steady` tells whether the browser
// ran the frame before the clear, so that the clear could land on time (a
// frame the browser skipped under load delays it), and whether the frame
// that showed the digit lay on that grid: a timer-driven display (Firefox
// at a set rate, WebKit under Xvfb) may run the first frame after a wait
// off it, at once, and the next ones on it. `dropped` tells whether
// the display dropped a frame while the digit was shown: an interval of
// more than one and a half frames, but not the far longer one before the
// page starts asking for frames for a long pause's end. Where the display
// is a timer's (WebKit's), a frame run late moves the ones after it, so
// the digit's time on screen (`span`, ms) is kept too, with the `rate` the
// page counted its frames at.
export function digitFrames(shows, digits, frames, interval) {
  return digits.filter((d) => d.cleared !== undefined).map((d) => {
    const from = shows[d.shown].frame;
    const to = shows[d.cleared].frame;
    const during = frames.filter((t) => t >= from && t <= to);
    const onGrid = during.length < 2 || Math.abs(during[1] - during[0] - interval) <= interval / 4;
    const steady = onGrid && frames.some((t) => Math.abs(to - interval - t) < interval / 2);
    const dropped = during.some((t, i) => i > 0 && t - during[i - 1] >= 1.5 * interval &&
                                          t - during[i - 1] <= 8 * interval);
    return { digit: d.digit, frames: Math.round((to - from) / interval), steady, dropped,
             span: to - from, rate: shows[d.shown].rate };
  });
}

// The page's own count of frames for `ms` at `rate`: the nearest, halfway
// rounding up.
export const framesFor = (ms, rate) => Math.floor(ms * rate / 1000 + 0.5);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the page until `probe` (run in the page with `arg`) gives a value
// that is not false.
export async function poll(page, probe, arg, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(probe, arg);
    if (value !== false && value !== undefined && value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${probe}`);
    await sleep(25);
  }
}

export const showCount = (page) => page.evaluate(() => QuorrinPage.shows.length);

// Waits for the digits of a presentation of `count` digits from entry
// `from` on, all of them cleared; entry numbers count from the log's start.
export async function presentedDigits(page, from, count, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const shows = await page.evaluate((from) => QuorrinPage.shows.slice(from), from);
    const digits = readDigits(shows);
    if (digits.length >= count && digits[count - 1].cleared !== undefined) {
      return digits.slice(0, count).map((d) => ({ ...d, shown: d.shown + from,
                                                  cleared: d.cleared + from }));
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${count} digits`);
    await sleep(25);
  }
}

// Presses a digit key on the keyboard.
export const typeKey = (page, key) => page.keyboard.press(key);

// Types one key during recall (by `press`) and waits until its echo has
// come and gone; returns the log entry that cleared it.
export async function typeAndWaitForClear(page, key, press = typeKey) {
  const from = await showCount(page);
  await press(page, key);
  return poll(page, ([from, key]) => {
    const shows = QuorrinPage.shows;
    let echoed = false;
    for (let i = from; i < shows.length; ++i) {
      if (shows[i].text === key) echoed = true;
      else if (echoed && shows[i].text === '') return i;
    }
    return false;
  }, [from, key]);
}

// Plays `rounds` rounds correctly from log entry `from` on, pressing keys
// by `press`; returns the entry after the last recall and how many frames
// each digit was shown.
export async function playRounds(page, from, rounds, press = typeKey) {
  const shown = [];
  for (let round = 1; round <= rounds; ++round) {
    const digits = await presentedDigits(page, from, round);
    const [shows, frames, interval] = await page.evaluate(
        () => [QuorrinPage.shows.slice(), QuorrinPage.frames.slice(), QuorrinPage.frameInterval()]);
    shown.push(...digitFrames(shows, digits, frames, interval));
    for (const d of digits) from = await typeAndWaitForClear(page, String(d.digit), press);
  }
  return { from, shown };
}

// The speed prompt, and waiting until the page shows it.
export const Prompt = 'What level of speed can you handle[10 MAX].';
export const waitForPrompt = (page) => poll(page, (prompt) => QuorrinPage.text() === prompt, Prompt);
