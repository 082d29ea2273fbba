// Takes the pictures of the page: the title screen, as headless Chromium
// shows it in a desktop window, and the prompt with a level typed on a
// phone held upright. Usage: node screenshot.js DESKTOP.png PHONE.png
import { Phone, keypadKey, launch, openPage, tap } from './browser.js';
import { poll } from './screen_log.js';

const [desktopOutput, phoneOutput] = process.argv.slice(2);
const browser = await launch();
const desktop = await openPage(browser, '', { viewport: { width: 960, height: 570 } });
// Past the first blink of the cursor, with the cursor shown.
await desktop.evaluate(() => new Promise((resolve) => setTimeout(resolve, 460)));
await desktop.screenshot({ path: desktopOutput });
if (phoneOutput) {
  // At 2x rather than the phone's 3x: the picture is for a page of text.
  const phone = await openPage(browser, '', { viewport: { ...Phone, deviceScaleFactor: 2 } });
  await tap(phone, keypadKey('Enter'));
  await poll(phone, () => QuorrinPage.text().startsWith('What level'));
  await tap(phone, keypadKey('Digit5'));
  await poll(phone, () => QuorrinPage.spoken.at(-1) === '5');
  await phone.evaluate(() => { document.getElementById('cursor').style.visibility = 'visible'; });
  await phone.screenshot({ path: phoneOutput });
}
await browser.close();
