// WebKit: Debian's WebKitWebDriver driving its MiniBrowser under the X
// display the test script started, over WebDriver (selenium-webdriver),
// behind the part of puppeteer's Page that the tests use. The driver takes
// one session at a time, so its pages come one after the other in one
// window.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { Builder, By, Key } from 'selenium-webdriver';

// Debian ships MiniBrowser in the library's folder of the machine's
// architecture.
function miniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  for (const dir of fs.readdirSync('/usr/lib')) {
    const binary = `/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`;
    if (fs.existsSync(binary)) return binary;
  }
  throw new Error('no MiniBrowser: scripts/setup web-test installs webkit2gtk-driver');
}

// Puppeteer's key names as WebDriver's: named keys, KeyX and DigitN as the
// character they give.
const Named = {
  Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Tab: Key.TAB, Escape: Key.ESCAPE, Pause: Key.PAUSE,
  Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN,
  Insert: Key.INSERT, Delete: Key.DELETE, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, Control: Key.CONTROL, Shift: Key.SHIFT,
  Alt: Key.ALT, Minus: '-', Equal: '=',
};
for (let i = 1; i <= 12; ++i) Named[`F${i}`] = Key[`F${i}`];
function webDriverKey(name) {
  if (name in Named) return Named[name];
  const m = /^(?:Key([A-Z])|Digit(\d))$/.exec(name);
  if (m) return m[1] ? m[1].toLowerCase() : m[2];
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

// A port nothing listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A command the driver does not answer fails instead of hanging the test.
const AnswerMs = 30000;
function answered(promise, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`WebKit did not answer ${what}`)), AnswerMs);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

class Keyboard {
  constructor(driver) { this.driver = driver; }
  down(key) { return this.driver.actions().keyDown(webDriverKey(key)).perform(); }
  up(key) { return this.driver.actions().keyUp(webDriverKey(key)).perform(); }
  press(key) {
    const k = webDriverKey(key);
    return this.driver.actions().keyDown(k).keyUp(k).perform();
  }
  async type(text) { for (const c of text) await this.press(c); }
}

class Page {
  constructor(driver) {
    this.driver = driver;
    this.keyboard = new Keyboard(driver);
    this.document = null;  // the time origin of the document loaded last
    this.clicking = null;  // the click under way, which may load a document
  }

  // `fn` runs in the page with `args`; a promise it returns is awaited.
  evaluate(fn, ...args) {
    const script = typeof fn === 'string' ? fn : `return (${fn}).apply(null, arguments);`;
    return answered(this.driver.executeScript(script, ...args), 'a script');
  }

  // A fresh document each time, even where only the fragment differs.
  async goto(url) {
    await this.driver.get('about:blank');
    await this.driver.get(url);
    this.document = await this.evaluate(() => performance.timeOrigin);
  }

  // Resolves once another document than the one loaded last is there.
  async waitForNavigation(timeout = 20000) {
    const end = Date.now() + timeout;
    // A script sent while a click loads a document may never be answered:
    // the click that goes with this wait (started beside it) ends first.
    await null;
    if (this.clicking) await this.clicking.catch(() => {});
    for (;;) {
      try {
        const origin = await this.evaluate(
            () => (document.readyState === 'loading' ? null : performance.timeOrigin));
        if (origin !== null && origin !== this.document) {
          this.document = origin;
          return;
        }
      } catch {
        // The old document went away mid-call.
      }
      if (Date.now() > end) throw new Error('timed out waiting for a navigation');
      await sleep(25);
    }
  }

  // Polls `fn` (run in the page with `arg`) until it gives a truthy value.
  async waitForFunction(fn, { timeout = 20000 } = {}, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return { jsonValue: async () => value };
      if (Date.now() > end) throw new Error(`timed out waiting for ${fn}`);
      await sleep(25);
    }
  }

  async click(selector) {
    this.clicking = answered(this.driver.findElement(By.css(selector)).then((e) => e.click()),
                             'a click');
    try {
      await this.clicking;
    } finally {
      this.clicking = null;
    }
  }

  async close() {}
}

// Starts the driver and one session of MiniBrowser; close() ends both.
export async function launchWebKit() {
  if (!process.env.DISPLAY) throw new Error('WebKit needs an X display: DISPLAY is not set');
  const port = await freePort();
  // Without a session bus or the accessibility bridge: GTK would start
  // both as daemons that outlive the browser.
  const env = { ...process.env, NO_AT_BRIDGE: '1', GTK_A11Y: 'none',
                DBUS_SESSION_BUS_ADDRESS: 'disabled:' };
  // WebKit's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
  const capabilities = {
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
  };
  let driver;
  const end = Date.now() + 20000;
  for (;;) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities(capabilities).build();
      break;
    } catch (error) {
      // The driver is not listening yet.
      if (Date.now() > end || driverProcess.exitCode !== null) {
        driverProcess.kill();
        throw error;
      }
      await sleep(50);
    }
  }
  const page = new Page(driver);
  return {
    kind: 'webkit',
    page,
    process: () => driverProcess,
    async close() {
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
        await exited;
      }
    },
  };
}

// The one window's page, navigated to `url`.
export async function openWebKitPage(browser, url) {
  await browser.page.goto(url);
  return browser.page;
}
