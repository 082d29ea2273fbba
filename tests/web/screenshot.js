// Takes the README's picture of the page: the title screen, as headless
// Chromium shows it. Usage: node screenshot.js OUTPUT.png
import { launch, openPage } from './browser.js';

const output = process.argv[2];
const browser = await launch();
const page = await openPage(browser);
await page.setViewport({ width: 960, height: 570 });
// Past the first blink of the cursor, with the cursor shown.
await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 600)));
await page.screenshot({ path: output });
await browser.close();
