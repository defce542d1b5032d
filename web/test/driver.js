// The page's driver for make web-test: frames, script lines and real mouse presses on widgets.
// Software rendering draws a few frames a second here: every wait is for frames or for the page's
// answer, never a fixed sleep.
'use strict';

const LONG = 300000;
const failures = [];
const fail = (what) => {
  console.error(`[web-test] FAIL: ${what}`);
  failures.push(what);
};
const say = (what) => console.log(`[web-test] ${what}`);

async function openPage(browser, address, consoleLines, viewport = {width: 1280, height: 800, deviceScaleFactor: 1}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (message) => consoleLines.push(message.text()));
  page.on('pageerror', (error) => consoleLines.push(`PAGE ERROR ${error.message}`));
  await page.goto(address, {waitUntil: 'load', timeout: LONG});
  return page;
}

// Waits until the page has drawn `count` more frames.
async function frames(page, count) {
  const start = await page.evaluate(() => window.kestrinFrames || 0);
  await page.waitForFunction((target) => (window.kestrinFrames || 0) >= target, {timeout: LONG, polling: 50},
                             start + count);
}

// One script line on the running window, through the page's Module.kestrinCommand.
async function command(page, line) {
  return page.evaluate((text) => Module.kestrinCommand(text), line);
}

// Where the widget is, in CSS pixels: {x, y, width, height}.
async function locate(page, label) {
  await page.waitForFunction(() => window.Module && Module.kestrinCommand, {timeout: LONG, polling: 50});
  const answer = await command(page, `locate ${label}`);
  const match = /ITEM (\S+) (\S+) (\S+) (\S+)/.exec(answer.output);
  if (!answer.ok || !match) throw new Error(`no widget "${label}" on the page: ${answer.output}`);
  const [x, y, width, height] = match.slice(1).map(Number);
  return {x, y, width, height};
}

// Presses the widget with real mouse events: move, button down, button up, each in its own frame.
async function press(page, label) {
  const {x, y, width, height} = await locate(page, label);
  await page.mouse.move(x + width / 2, y + height / 2);
  await frames(page, 2);
  await page.mouse.down();
  await frames(page, 2);
  await page.mouse.up();
  await frames(page, 3);
}

// Types text with real key events, a frame or two per key (ImGui takes a key's press, release and
// character in frames of their own).
async function typeLines(page, lines) {
  for (const line of lines) {
    for (const character of line) {
      await page.keyboard.type(character);
      await frames(page, 1);
    }
    await page.keyboard.press('Enter');
    await frames(page, 2);
  }
  await frames(page, 3);
}

async function state(page) {
  return (await command(page, 'state')).output.trim();
}

module.exports = {LONG, failures, fail, say, openPage, frames, command, locate, press, typeLines, state};
