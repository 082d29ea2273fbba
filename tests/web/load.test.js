// The page on a busy machine: Firefox ESR at 144 Hz with a busy loop on
// each of its cores. Its frames come late and irregular; the page's rate
// must still be the display's, and its digits get the count of frames
// their time asks at least as often as a page that shows them with
// setTimeout, in the same browser at the same time.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { busyGame, share } from './load.js';
import { framesFor } from './screen_log.js';

describe('on a busy machine, in firefox at 144 Hz', () => {
  it('gives digits their frames at least as often as a setTimeout page', async () => {
    const { rate, counts, based } = await busyGame(144, 6);
    // Firefox's 144 Hz timer runs its frames every 7.1 ms: 141 Hz.
    assert.ok(Math.abs(rate - 144) <= 0.03 * 144, `rate ${rate}`);
    const target = framesFor(100, rate);
    assert.ok(share(counts, target) >= share(based, target),
              JSON.stringify({ rate, target, counts, based }));
  });
});
