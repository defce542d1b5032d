// make web-test, the page as an app: share links, the clipboard, kept settings, examples, touch at
// two sizes, installability and the page with no network. Each check starts a fresh browser
// profile (a student who never opened the page) unless it is about what a profile keeps.
'use strict';
const {LONG, fail, say, openPage, frames, command, locate, press, state} = require('./driver.js');

// The sharer types this (the script player's type) under the Intel 8085 rules.
const PROGRAM = 'mvi a, 9\\nmvi b, 0fh\\nadd b\\nsta 2000h\\nhlt\\n';

async function freshPage(browser, address, lines, viewport) {
  const context = await browser.createBrowserContext();
  const origin = new URL(address).origin;
  await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await openPage(context, address, lines, viewport);
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  const firstFrame = await page.evaluate(() => window.kestrinFirstFrame);
  await frames(page, 3);
  return {context, page, firstFrame};
}

async function runEditorProgram(page) {
  await press(page, 'Assemble');
  await press(page, 'Load into Memory');
  await press(page, 'Execute All');
  await frames(page, 3);
  return state(page);
}

// File > Share Link's button beside the editor makes the link and copies it; the link opened by
// another student shows the program, which runs to the same state under the same CPU rules.
async function shareRoundTrip(browser, url) {
  const lines = [];
  const first = await freshPage(browser, url, lines);
  say(`first visit (a fresh profile, nothing cached): first drawn frame ${Math.round(first.firstFrame)} ms after navigation`);
  await press(first.page, '##rules-intel');
  await press(first.page, 'Open Code Editor');
  await press(first.page, '##sourcecode');
  await command(first.page, `type ${PROGRAM}`);
  await press(first.page, 'Share Link');
  await first.page.waitForFunction(() => window.kestrinLink || document.getElementById('notice').textContent,
                                   {timeout: LONG, polling: 50});
  const link = await first.page.evaluate(() => window.kestrinLink);
  const copied = await first.page.evaluate(() => navigator.clipboard.readText());
  if (!/#p=[A-Za-z0-9_-]+$/.test(link)) fail(`Share Link made "${link}"`);
  if (copied !== link) fail(`Share Link copied "${copied}", not its link`);
  if (!lines.includes(`LINK ${link}`)) fail('Share Link did not print its LINK line in the console');
  await first.page.click('#notice button:last-child'); // the page's Close, out of the window's way
  const before = await runEditorProgram(first.page);
  await first.context.close();

  const second = await freshPage(browser, link, []);
  const after = await runEditorProgram(second.page);
  // The window keeps its settings a few seconds after they change (Dear ImGui's saving rate).
  const keptRules = await second.page.waitForFunction(
      () => (localStorage.getItem('kestrin.settings') || '').includes('CpuRules=intel'),
      {timeout: 20000, polling: 100}).then(() => true, () => false);
  if (!keptRules) fail('the shared program did not bring its CPU rules (Intel 8085)');
  if (after !== before) fail(`the shared program ran to "${after}", the sharer's to "${before}"`);
  else say(`share link round trip (${link.length} characters): ${after}`);
  await frames(second.page, 1);
  if (!(await command(second.page, 'state')).ok) fail('the page that opened the link does not answer');
  // A program too long for a link is offered as a download instead.
  const notice = await second.page.evaluate(async () => {
    let text = '';
    for (let i = 0; i < 4000; ++i) text += `l${i}: db ${(i * 7919) % 251}, ${(i * 104729) % 253}\n`;
    await window.kestrinShare('ExtendedSyntax=1\n', text);
    return document.getElementById('notice').textContent;
  });
  if (!notice.includes('too long for a link') || !notice.includes('Download it'))
    fail(`a long program's Share Link said "${notice}"`);
  else say(`a program too long for a link: "${notice.split('.')[0]}..."`);
  await second.context.close();
}

// Ctrl+V pastes what the system clipboard holds (the page's paste event), Ctrl+C puts the
// editor's selection there.
async function clipboard(browser, url) {
  const {context, page} = await freshPage(browser, url, []);
  await press(page, 'Open Code Editor');
  await press(page, '##sourcecode');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'mvi a, 42h\nhlt\n');
    document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data}));
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('v');
  await page.keyboard.up('Control');
  await frames(page, 4);
  await press(page, 'Assemble');
  const memory = (await command(page, 'memory 0 3')).output;
  if (!memory.includes('MEMORY 0000: 3E 42 76')) fail(`Ctrl+V did not paste the clipboard's text: ${memory.trim()}`);
  await press(page, '##sourcecode');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await frames(page, 2);
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await frames(page, 4);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (!copied.includes('mvi a, 42h')) fail(`Ctrl+C did not reach the system clipboard: "${copied}"`);
  else say('Ctrl+V pasted from and Ctrl+C copied to the system clipboard');
  await context.close();
}

// The CPU rules and the zoom chosen are there on the next visit; ?example=NAME opens an example
// from File > Examples with the settings it needs.
async function keptSettings(browser, url) {
  const {context, page} = await freshPage(browser, url, []);
  await press(page, '##rules-intel');
  // The window keeps its settings a few seconds after a change, as the desktop's does.
  await page.waitForFunction(() => (localStorage.getItem('kestrin.settings') || '').includes('CpuRules=intel'),
                             {timeout: LONG, polling: 200});
  const again = await context.newPage();
  await again.goto(`${url}?example=lab_counter`, {waitUntil: 'load', timeout: LONG});
  await again.waitForFunction(() => window.kestrinFrames > 10, {timeout: LONG, polling: 50});
  const settings = await again.evaluate(() => localStorage.getItem('kestrin.settings'));
  if (!settings.includes('CpuRules=intel')) fail('the CPU rules were not kept for the next visit');
  await press(again, 'Execute All');
  const after = await state(again);
  if (!/STEPS=[1-9]/.test(after)) fail(`?example=lab_counter did not load the example: ${after}`);
  else say(`settings kept across visits; ?example=lab_counter ran: ${after}`);
  await context.close();
}

// Two tabs of one browser, each with its own program: neither text is lost. The tab's own text
// comes back on its reload; the one that the other tab's replaced in the shared storage is kept
// aside.
async function twoTabs(browser, url) {
  const {context, page: first} = await freshPage(browser, url, []);
  const second = await context.newPage();
  await second.goto(url, {waitUntil: 'load', timeout: LONG});
  await second.waitForFunction(() => window.kestrinFrames > 3, {timeout: LONG, polling: 50});
  for (const [page, text] of [[first, 'mvi a, 1\\n'], [second, 'mvi a, 2\\n']]) {
    await page.bringToFront(); // a tab out of sight draws no frames
    await press(page, 'Open Code Editor');
    await press(page, '##sourcecode');
    await command(page, `type ${text}`);
    await frames(page, 3);
  }
  await first.bringToFront();
  await first.reload({waitUntil: 'load', timeout: LONG});
  await first.waitForFunction(() => window.kestrinFrames > 3, {timeout: LONG, polling: 50});
  await press(first, 'Open Code Editor');
  await press(first, 'Assemble');
  const own = (await command(first, 'memory 0 2')).output;
  const aside = await first.evaluate(() => localStorage.getItem('kestrin.editor.others') || '');
  if (!own.includes('MEMORY 0000: 3E 01')) fail(`a reloaded tab lost its own text to the other tab's: ${own.trim()}`);
  else if (!aside.includes('mvi a, 1') && !aside.includes('mvi a, 2'))
    fail(`the text another tab replaced was not kept aside: ${aside}`);
  else say('two tabs: each keeps its own text, and the one replaced in the shared storage is kept aside');
  await context.close();
}

// ?assignment=NAME opens the assignment beside the editor; Check, pressed with the mouse, grades
// the editor's program on the visible cases, and its outcome is what the panel's table shows.
async function assignmentLink(browser, url) {
  const lines = [];
  const {context, page} = await freshPage(browser, `${url}?assignment=add-bytes`, lines);
  // An assignment opens beside the code editor, which it opens when it is closed.
  if ((await command(page, 'locate Open Code Editor')).ok) await press(page, 'Open Code Editor');
  await press(page, '##sourcecode');
  await command(page, 'type lda 2050h\\nmov b, a\\nlda 2051h\\nadd b\\nsta 2052h\\nmvi a, 0\\naci 0\\nsta 2053h\\nhlt\\n');
  await press(page, 'Check');
  const told = await page.waitForFunction(() => window.kestrinAssignment, {timeout: LONG, polling: 100})
                   .then((outcome) => outcome.jsonValue());
  if (!told.startsWith('CHECK PASSED 2 of 2 cases (5 of 5 points)'))
    fail(`?assignment=add-bytes: Check of the solution said "${told}"`);
  else say(`?assignment=add-bytes: the solution typed into the editor, Check pressed: ${told}`);
  await context.close();
}

// A touch screen at a laptop's and a phone's size: a tap presses, a tap in the editor brings up
// the on-screen keyboard, whose text reaches the editor, a long press opens a line's context
// menu, and two fingers scroll.
async function touch(browser, url, screenshotFolder) {
  for (const [width, height, isMobile] of [[1280, 800, false], [390, 844, true]]) {
    const viewport = {width, height, deviceScaleFactor: isMobile ? 2 : 1, isMobile, hasTouch: true};
    const {context, page} = await freshPage(browser, url, [], viewport);
    const tap = async (label) => {
      const item = await locate(page, label);
      await page.touchscreen.tap(item.x + item.width / 2, item.y + item.height / 2);
      await frames(page, 4);
    };
    await tap('Open Code Editor');
    await tap('##sourcecode');
    const focused = await page.evaluate(() => document.activeElement.id);
    if (focused !== 'keyboard') fail(`${width}x${height}: a tap in the editor did not bring up the keyboard (${focused})`);
    // What a touch screen's keyboard sends: key code 229, then the text as an input event.
    await page.evaluate(() => {
      const keyboard = document.getElementById('keyboard');
      keyboard.dispatchEvent(new KeyboardEvent('keydown', {key: 'Unidentified', bubbles: true}));
      keyboard.value = 'mvi a, 7';
      keyboard.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'mvi a, 7', bubbles: true}));
    });
    await frames(page, 12);
    // On a phone the editor is a tab of its own: kept for review beside the Memory tab's.
    if (isMobile) await page.screenshot({path: `${screenshotFolder}/touch-${width}x${height}-editor.png`});
    await tap('Assemble');
    const memory = (await command(page, 'memory 0 2')).output;
    if (!memory.includes('MEMORY 0000: 3E 07')) fail(`${width}x${height}: the touch keyboard's text did not reach the editor: ${memory.trim()}`);
    await tap('Load into Memory');
    await tap('Close Code Editor');
    // A long press on the program's line: its context menu (Run to here).
    const line = await locate(page, '##line1');
    const session = await page.createCDPSession();
    const point = (x, y, id = 0) => ({x, y, id, radiusX: 1, radiusY: 1, force: 1});
    const [lx, ly] = [line.x + line.width / 3, line.y + line.height / 2];
    await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(lx, ly)]});
    await new Promise((resolve) => setTimeout(resolve, 800)); // the press is held: that is what it is
    await frames(page, 4);
    await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await frames(page, 4);
    const menu = await command(page, 'locate Run to here');
    if (!menu.ok) fail(`${width}x${height}: a long press did not open the line's context menu`);
    await page.keyboard.press('Escape');
    await frames(page, 3);
    // Two fingers drawn up over the Memory View scroll it down (on a phone, in its tab).
    if (isMobile) await tap('Memory');
    const row = await locate(page, '##mem0000');
    const [mx, my] = [row.x + row.width / 2, row.y + 120];
    await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point(mx - 30, my, 1), point(mx + 30, my, 2)]});
    for (let step = 1; step <= 5; ++step)
      await session.send('Input.dispatchTouchEvent',
                         {type: 'touchMove', touchPoints: [point(mx - 30, my - step * 20, 1), point(mx + 30, my - step * 20, 2)]});
    await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await frames(page, 6);
    const moved = await command(page, 'locate ##mem0000');
    const scrolled = !moved.ok || !moved.output.includes(`ITEM ${row.x.toFixed(1)} ${row.y.toFixed(1)}`);
    if (!scrolled) fail(`${width}x${height}: two fingers did not scroll the Memory View`);
    await page.screenshot({path: `${screenshotFolder}/touch-${width}x${height}.png`});
    say(`touch at ${width}x${height}: tap, on-screen keyboard, long press ` +
        `${menu.ok ? 'opened the context menu' : 'did not open the menu'}, two fingers ` +
        `${scrolled ? 'scrolled' : 'did not scroll'}; screenshot touch-${width}x${height}.png`);
    await context.close();
  }
}

// The manifest and the service worker as Chromium's own installability check sees them; then the
// repeat visit served by the service worker (timed), and the page with its server gone.
async function installableAndOffline(browser, url, serverPid) {
  const lines = [];
  // The browser's own profile: a fresh context would be an incognito one, which never installs.
  const page = await openPage(browser, url, lines);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload({waitUntil: 'load', timeout: LONG});
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: LONG, polling: 100});
  const session = await page.createCDPSession();
  const manifest = await session.send('Page.getAppManifest');
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  if (manifest.errors.length > 0) fail(`the manifest has errors: ${JSON.stringify(manifest.errors)}`);
  if (installabilityErrors.length > 0) fail(`Chromium does not offer to install the page: ${JSON.stringify(installabilityErrors)}`);
  else say('the manifest and service worker pass Chromium\'s installability check');

  await page.reload({waitUntil: 'load', timeout: LONG});
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  const repeat = await page.evaluate(() => window.kestrinFirstFrame);
  say(`repeat visit (files from the service worker): first drawn frame ${Math.round(repeat)} ms after navigation`);

  process.kill(Number(serverPid));
  await new Promise((resolve) => setTimeout(resolve, 300)); // the server's port closes
  await page.goto(`${url}?example=addition`, {waitUntil: 'load', timeout: LONG});
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  await frames(page, 5);
  await press(page, 'Execute All');
  const after = await state(page);
  if (!/STEPS=[1-9]/.test(after)) fail(`with the server gone the page did not run a program: ${after}`);
  else say(`with no server the page starts from the service worker and runs an example: ${after}`);
  await page.close();
}

module.exports = {shareRoundTrip, clipboard, keptSettings, twoTabs, assignmentLink, touch, installableAndOffline};
