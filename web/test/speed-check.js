// make web-test, the page's speed: quiet-run.asm (about 50 million instructions) loaded through
// Load File, Narrate unticked, Execute All pressed, and the time until the machine has halted.
// Printed, not held to: scripts/web-test.sh sets it beside the desktop window's and
// kestrin-run --quiet's on the same program.
'use strict';
const path = require('path');
const {LONG, fail, say, openPage, frames, command, locate, press} = require('./driver.js');

const PROGRAM = path.join(__dirname, 'quiet-run.asm');

async function quietExecuteAll(browser, url) {
  const page = await openPage(browser, url, []);
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  await frames(page, 3);
  await page.evaluate(() => delete window.showOpenFilePicker);
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: LONG}), press(page, 'Load File')]);
  await chooser.accept([PROGRAM]);
  await frames(page, 3);
  await press(page, 'Narrate');
  // Execute All pressed by hand, the clock started as the button is let go.
  const button = await locate(page, 'Execute All');
  await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
  await frames(page, 2);
  await page.mouse.down();
  await frames(page, 2);
  const started = Date.now();
  await page.mouse.up();
  let state = '';
  while (!state.includes('HALTED=1') && Date.now() - started < 3 * LONG) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    state = (await command(page, 'state')).output.trim();
  }
  const seconds = (Date.now() - started) / 1000;
  await page.close();
  const steps = Number((/STEPS=(\d+)/.exec(state) || [0, 0])[1]);
  if (!state.includes('HALTED=1')) {
    fail(`the page's quiet Execute All of quiet-run.asm did not halt: ${state}`);
    return;
  }
  say(`SPEED page ${seconds.toFixed(2)} s for ${steps} instructions ` +
      `(${(steps / seconds / 1e6).toFixed(1)} million a second), quiet Execute All`);
}

module.exports = {quietExecuteAll};
