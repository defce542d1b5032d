// make web-test, the debugger in the page: a watchpoint typed into the Watch tab pauses the run
// after the instruction that wrote its byte, the warning that teaches is given (the Watch tab's
// Why? opens its Help page), the Profile tab counts the run, and Export Trace and the Lab Record
// come down as the browser's downloads. Screenshots of each tab are kept beside the others.
'use strict';
const fs = require('fs');
const path = require('path');
const {LONG, fail, say, openPage, frames, command, locate, press, state} = require('./driver.js');

// Its POP takes a word no PUSH put there: the stack-mismatch warning, on line 4.
const PROGRAM = 'lxi sp, 3000h\\nlxi h, 2050h\\nmvi m, 5\\npop b\\nhlt\\n';

async function waitForFile(file) {
  for (let i = 0; i < 600 && !fs.existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
}

async function shot(page, folder, name) {
  const file = path.join(folder, `debugger-${name}.png`);
  await frames(page, 3);
  await page.screenshot({path: file});
  say(`screenshot: ${file}`);
}

async function typeProgram(page) {
  await press(page, 'Open Code Editor');
  await press(page, '##sourcecode');
  await command(page, `type ${PROGRAM}`);
  await press(page, 'Assemble');
  await press(page, 'Load into Memory');
}

// write:2050 pauses the run after MVI M, 5 (three steps); Execute All goes on to HLT, past the
// POP that the warning is about.
async function watchAndWarning(page, shots) {
  await press(page, 'Watch');
  await press(page, '##watchtext');
  await command(page, 'type write:2050');
  await press(page, 'Add watchpoint');
  await press(page, 'Execute All');
  const paused = await state(page);
  if (!/ PC=0008 .*STEPS=3$/.test(paused)) fail(`the watchpoint write:2050 did not pause the run after MVI M: "${paused}"`);
  else say(`watchpoint write:2050 paused the run after the write: ${paused}`);
  await press(page, 'Execute All');
  const ended = await state(page);
  if (!/STEPS=5$/.test(ended)) fail(`the run did not go on to its HLT after the watchpoint: "${ended}"`);
  const why = await locate(page, 'Why?').then(() => true, () => false);
  if (!why) fail('the POP of a word no PUSH put there gave no warning in the Watch tab');
  else say('the stack-mismatch warning is in the Watch tab, with its Why? button');
  await shots('watch');
  await press(page, 'Console');
  await shots('console');
  return why;
}

// Last, as its window stays open over the others: the warning's Help page, from its Why?.
async function warningHelp(page, shots) {
  await press(page, 'Watch');
  await press(page, 'Why?');
  await shots('warning-help');
}

async function profileAndTrace(page, downloads, shots) {
  await press(page, 'Profile');
  const clock = await locate(page, 'MHz clock').then(() => true, () => false);
  if (!clock) fail('the Profile tab does not show its clock');
  await shots('profile');
  await press(page, 'Trace');
  await shots('trace');
  await press(page, 'Export Trace...');
  const csv = await waitForFile(path.join(downloads, 'program-trace.csv'));
  const rows = csv === null ? [] : csv.trim().split('\n');
  if (rows.length !== 6 || !rows.some((row) => row.includes('POP B')))
    fail(`Export Trace did not download the run's five instructions as program-trace.csv: ${csv}`);
  else say(`Export Trace downloaded program-trace.csv: ${rows.length - 1} instructions, "${rows[4]}"`);
}

async function labRecord(page, downloads, shots) {
  await press(page, 'File');
  await press(page, 'Lab Record...');
  await shots('lab-record');
  await press(page, 'Save Lab Record...');
  const html = await waitForFile(path.join(downloads, 'program-record.html'));
  const sections = ['Aim', 'Program', 'Inputs', 'Observations', 'Result'];
  const missing = html === null ? sections : sections.filter((title) => !html.includes(`<h2>${title}</h2>`));
  if (missing.length > 0 || !html.includes('POP B')) fail(`the Lab Record download lacks ${missing.join(', ') || 'the listing'}`);
  else say(`Lab Record downloaded program-record.html (${html.length} bytes) with its five sections`);
}

async function debuggerInThePage(browser, url, workFolder, shotFolder) {
  const context = await browser.createBrowserContext();
  const lines = [];
  const page = await openPage(context, url, lines);
  await page.waitForFunction(() => window.kestrinFirstFrame !== undefined, {timeout: LONG, polling: 20});
  await frames(page, 3);
  const downloads = path.join(workFolder, 'debugger-downloads');
  fs.mkdirSync(downloads, {recursive: true});
  // Downloads are allowed per browser profile: this check's own.
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allow', downloadPath: downloads, browserContextId: context.id});
  const shots = (name) => shot(page, shotFolder, name);
  try {
    await typeProgram(page);
    const warned = await watchAndWarning(page, shots);
    await profileAndTrace(page, downloads, shots);
    await labRecord(page, downloads, shots);
    if (warned) await warningHelp(page, shots);
  } catch (error) {
    await shots('failed');
    throw error;
  }
  const errors = lines.filter((line) => line.startsWith('PAGE ERROR'));
  if (errors.length > 0) fail(errors[0]);
  await context.close();
}

module.exports = {debuggerInThePage};
