// make web-test: the page of dist/web in Debian's headless Chromium, driven as a student would.
//   node web-test.js URL EXPECTED_STATE EXPECTED_MEMORY SCREENSHOT
// 1. URL?script=first-program plays the docs script: the browser's console must receive the
//    README's STATE and MEMORY lines, and the script must end without error.
// 2. URL itself: the time from navigation to the first drawn frame is measured; the first program
//    is typed with real key events into the editor, Assemble and Step are pressed with real mouse
//    events, and the state line must show the machine after one step (the script's first STATE
//    line, which it prints at that very point). A screenshot is kept for review.
// 3. The browser's ways: Save downloads the editor's text; after a reload the editor's text is
//    back from localStorage; Load File takes a file through the browser's file picker.
// 4. The canvas fills the page at a device pixel ratio of 2 and follows a resize.
// 5. ?script=URL on the same host, with ?console=1 (narration then reaches the console too), and
//    a script from another host refused, on the page too.
// 6. The page as an app (app-checks.js): a share link's round trip, the system clipboard, kept
//    settings and ?example=, ?assignment= with one Check, touch at 1280x800 and 390x844
//    (screenshots beside the first one), installability, the repeat visit's first frame, and the
//    page with its server gone.
// 7. The page's quiet Execute All of a long program, timed (speed-check.js).
// 8. The debugger in the page (debugger-checks.js): a watchpoint, a warning, the Profile tab,
//    Export Trace and the Lab Record as downloads.
// Software rendering draws a few frames a second here: every wait is for frames or for the page's
// answer, never a fixed sleep.
'use strict';
const puppeteer = require('puppeteer-core');

const fs = require('fs');
const path = require('path');

const [url, expectedState, expectedMemory, screenshot, workFolder, multiplyFile, multiplyState, serverPid] =
  process.argv.slice(2);
const CHROMIUM = process.env.KESTRIN_CHROMIUM || '/usr/bin/chromium';
const {LONG, failures, fail, say, openPage, frames, command, press, typeLines} = require('./driver.js');
const appChecks = require('./app-checks.js');
const {quietExecuteAll} = require('./speed-check.js');
const debuggerChecks = require('./debugger-checks.js');

async function scriptedRun(browser) {
  const lines = [];
  const page = await openPage(browser, `${url}?script=first-program`, lines);
  await page.waitForFunction(() => window.kestrinScript && window.kestrinScript.done, {timeout: LONG, polling: 100});
  const status = await page.evaluate(() => window.kestrinScript.status);
  if (status !== 0) fail(`?script=first-program ended with status ${status}: ${lines.slice(-3).join(' | ')}`);
  if (!lines.includes(expectedState)) fail(`?script=first-program: the console never received "${expectedState}"`);
  if (!lines.includes(expectedMemory)) fail(`?script=first-program: the console never received "${expectedMemory}"`);
  const narrated = lines.filter((line) => /^(Memory|Loaded at|Fetched|Executing)/.test(line));
  if (narrated.length > 0) fail(`narration reached the browser's console without ?console=1: "${narrated[0]}"`);
  const states = lines.filter((line) => line.startsWith('STATE '));
  say(`?script=first-program: ${states.length} STATE lines, "${expectedState}" among them`);
  await page.close();
  return states[0];
}

async function typedRun(browser, stateAfterStep) {
  const lines = [];
  const started = Date.now();
  const page = await openPage(browser, url, lines);
  await page.evaluate(() => localStorage.clear());
  await page.reload({waitUntil: 'load', timeout: LONG});
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  const firstFrame = await page.evaluate(() => window.kestrinFirstFrame);
  say(`first drawn frame ${Math.round(firstFrame)} ms after navigation (a reload, the files in the browser's cache;` +
      ` ${Date.now() - started} ms for both loads)`);
  await frames(page, 3);

  try {
    await work(page, stateAfterStep);
  } finally {
    await page.screenshot({path: screenshot});
    say(`screenshot: ${screenshot}`);
  }
  const errors = lines.filter((line) => line.startsWith('PAGE ERROR'));
  if (errors.length > 0) fail(errors[0]);
  await page.close();
  return firstFrame;
}

// The first program typed, assembled and stepped as a student does it.
async function work(page, stateAfterStep) {
  await press(page, 'Open Code Editor');
  await press(page, '##sourcecode');
  await typeLines(page, ['; add two numbers and keep the sum', 'mvi a, 5', 'mvi b, 7', 'add b', 'sta 2000h', 'hlt']);
  await press(page, 'Assemble');
  const memory = await command(page, 'memory 0 9');
  if (!memory.output.includes('MEMORY 0000: 3E 05 06 07 80 32 00 20 76'))
    fail(`the typed program did not assemble into memory: ${memory.output.trim()}`);
  await press(page, 'Load into Memory');
  await press(page, 'Step');
  const state = (await command(page, 'state')).output.trim();
  if (state !== stateAfterStep) fail(`after the typed program's first Step the state is "${state}", not "${stateAfterStep}"`);
  else say(`typed, assembled and stepped with real key and mouse events: ${state}`);
  if (!/ A=05 .*PC=0002 .*STEPS=1$/.test(state)) fail(`one step of MVI A, 5 should leave A=05 PC=0002: "${state}"`);
  const kept = await page.evaluate(() => localStorage.getItem('kestrin.editor') || '');
  if (!kept.toLowerCase().includes('mvi b, 7')) fail(`the editor's text is not kept in localStorage: "${kept}"`);
}

async function waitForFile(file) {
  for (let i = 0; i < 600 && !fs.existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
}

// Save, a reload, and Load File, on the page the typed run left in localStorage.
async function browserWays(browser) {
  const lines = [];
  const page = await openPage(browser, url, lines);
  const downloads = path.join(workFolder, 'downloads');
  fs.mkdirSync(downloads, {recursive: true});
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await frames(page, 3);
  await press(page, 'Open Code Editor');
  await press(page, 'Assemble');
  const memory = await command(page, 'memory 0 9');
  if (!memory.output.includes('MEMORY 0000: 3E 05 06 07 80 32 00 20 76'))
    fail(`after a reload the editor's text did not come back from localStorage: ${memory.output.trim()}`);
  else say('after a reload the editor holds the typed program again (localStorage)');
  await press(page, 'Load into Memory');
  await press(page, 'Save');
  const saved = await waitForFile(path.join(downloads, 'program.asm'));
  if (saved === null || !saved.includes('mvi b, 7')) fail(`Save did not download the editor's text: ${saved}`);
  else say('Save downloaded program.asm with the editor\'s text');

  // The page's own file input (the File System Access picker cannot be driven headless).
  await page.evaluate(() => delete window.showOpenFilePicker);
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: LONG}), press(page, 'Load File')]);
  await chooser.accept([multiplyFile]);
  await frames(page, 3);
  await press(page, 'Execute All');
  await frames(page, 3);
  const state = (await command(page, 'state')).output.trim();
  if (state !== multiplyState) fail(`Load File through the file picker: "${state}", not "${multiplyState}"`);
  else say(`Load File through the browser's file picker ran ${path.basename(multiplyFile)}: ${state}`);
  await page.close();
}

// The canvas's pixels: the page's size times the device pixel ratio, before and after a resize.
async function pixelDensity(browser) {
  const page = await openPage(browser, url, []);
  const canvasSize = () => page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return `${canvas.width}x${canvas.height}`;
  });
  for (const [width, height] of [[1000, 700], [800, 560]]) {
    await page.setViewport({width, height, deviceScaleFactor: 2});
    await frames(page, 3);
    const size = await canvasSize();
    if (size !== `${width * 2}x${height * 2}`) fail(`a ${width}x${height} page at pixel ratio 2 has a ${size} canvas`);
    else say(`a ${width}x${height} page at pixel ratio 2: a ${size} canvas`);
  }
  await page.close();
}

// ?script=URL from the page's own host (with ?console=1), and one from elsewhere.
async function scriptAddresses(browser) {
  let lines = [];
  let page = await openPage(browser, `${url}?script=scripts/step.script&console=1`, lines);
  await page.waitForFunction(() => window.kestrinScript && window.kestrinScript.done, {timeout: LONG, polling: 100});
  let status = await page.evaluate(() => window.kestrinScript.status);
  const state = lines.find((line) => line.startsWith('STATE '));
  if (status !== 0 || !state || !/ A=05 .*PC=0002 /.test(state))
    fail(`?script=scripts/step.script: status ${status}, ${state}: ${lines.slice(-2).join(' | ')}`);
  else say(`?script=scripts/step.script (same host): ${state}`);
  if (!lines.some((line) => line.startsWith('Executing Opcode: 3e')))
    fail('?console=1 did not bring the narration to the browser\'s console');
  await page.close();
  lines = [];
  page = await openPage(browser, `${url}?script=http://example.invalid/x.script`, lines);
  await page.waitForFunction(() => window.kestrinScript && window.kestrinScript.done, {timeout: LONG, polling: 100});
  status = await page.evaluate(() => window.kestrinScript.status);
  const refusal = lines.find((line) => line.includes('only scripts from this page'));
  const onPage = await page.evaluate(() => document.getElementById('notice').textContent);
  if (status !== 1 || !refusal) fail(`a script from another host was not refused: status ${status}`);
  else if (!onPage.includes('only scripts from this page')) fail(`the refusal is not on the page: "${onPage}"`);
  else say(`a script from another host is refused, on the page too: ${refusal}`);
  await page.close();
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--window-size=1280,800'],
    protocolTimeout: LONG,
  });
  try {
    const stateAfterStep = await scriptedRun(browser);
    await typedRun(browser, stateAfterStep);
    await browserWays(browser);
    await pixelDensity(browser);
    await scriptAddresses(browser);
    await appChecks.shareRoundTrip(browser, url);
    await appChecks.clipboard(browser, url);
    await appChecks.keptSettings(browser, url);
    await appChecks.twoTabs(browser, url);
    await appChecks.assignmentLink(browser, url);
    await appChecks.touch(browser, url, path.dirname(screenshot));
    await quietExecuteAll(browser, url);
    await debuggerChecks.debuggerInThePage(browser, url, workFolder, path.dirname(screenshot));
    // Last: it stops the page's server.
    await appChecks.installableAndOffline(browser, url, serverPid);
  } catch (error) {
    fail(error.message);
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    console.error(`[web-test] ${failures.length} check(s) failed`);
    process.exit(1);
  }
  say('all checks passed');
})();
