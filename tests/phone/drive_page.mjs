// Drives one public phone page in headless Chromium the way a person would, and says what it saw.
// Usage: node drive_page.mjs '{"mode":"upload","url":"…","files":["a.jpg","b.pdf"]}'
//        node drive_page.mjs '{"mode":"refused","url":"…"}'
// Prints one JSON line; exits 1 with the reason on stderr when the page does not behave.
import puppeteer from 'puppeteer-core';

const task = JSON.parse(process.argv[2]);
const browserPath = process.env.KORVAN_CHROMIUM || '/usr/bin/chromium';

function check(condition, what) {
  if (!condition) throw new Error(what);
}

// Staged files are read (and photos turned upright) before they leave their spinner.
const stagedReady = (page, n) => page.waitForFunction(
  (count) => document.querySelectorAll('#staged .tile').length === count && !document.querySelector('#staged .tile.pending'),
  {}, n);
const text = (page, selector) => page.$eval(selector, (node) => node.textContent.trim());
const visible = (page, selector) => page.$eval(selector, (node) => !node.hidden && getComputedStyle(node).display !== 'none');

async function upload(page) {
  const answer = await page.goto(task.url, { waitUntil: 'load' });
  check(answer.status() === 200, `page answered ${answer.status()}`);
  check((await text(page, '.top-bar h1')) === 'Caricamento Rapido', 'title');
  check((await text(page, '#send-label')) === 'Invia', 'send reads Invia with nothing staged');
  check(await page.$eval('#send', (b) => b.disabled), 'send disabled with nothing staged');
  check((await text(page, '.empty-title')) === 'Nessun file selezionato', 'empty text');
  check(await page.$eval('#camera', (i) => i.accept === 'image/*' && i.getAttribute('capture') === 'environment'),
        'camera input asks for the rear camera');
  check(await page.$eval('#gallery', (i) => i.multiple), 'gallery takes several files');

  const gallery = await page.$('#gallery');
  await gallery.uploadFile(...task.files);
  const count = task.files.length;
  await stagedReady(page, count);
  check((await text(page, '#send-label')) === `Invia (${count})`, 'send counts the staged files');
  const documents = await page.$$eval('#staged .tile.document', (tiles) => tiles.length);
  const expectedDocuments = task.files.filter((f) => !/\.(jpe?g|png|webp)$/i.test(f)).length;
  check(documents === expectedDocuments, `document tiles: ${documents}`);

  // Cancel asks first; "No, continua" keeps everything.
  await page.click('#cancel');
  check(await visible(page, '#confirm'), 'cancel asks');
  check((await text(page, '#confirm-title')) === 'Annullare caricamento?', 'cancel question');
  await page.click('#confirm-no');
  check(!(await visible(page, '#confirm')), 'question closed');
  check((await page.$$('#staged .tile')).length === count, 'staged files kept');

  // A removed photo comes back from the camera.
  await page.click('#staged .tile:first-child .remove');
  check((await page.$$('#staged .tile')).length === count - 1, 'file removed');
  const camera = await page.$('#camera');
  await camera.uploadFile(task.files[0]);
  await stagedReady(page, count);

  // A refused send keeps every staged file, says why and lets the user try again.
  await page.setRequestInterception(true);
  let refusedOnce = false;
  page.on('request', (request) => {
    if (!refusedOnce && request.url().includes('/functions/v1/upload_attachment')) {
      refusedOnce = true;
      request.respond({ status: 422, contentType: 'application/json', body: JSON.stringify({ error: 'Prova di rifiuto.' }) });
    } else {
      request.continue();
    }
  });
  await page.click('#send');
  await page.waitForFunction(() => !document.getElementById('snack').hidden);
  check((await text(page, '#snack')) === 'Errore: Prova di rifiuto.', 'failure shown');
  check((await page.$$('#staged .tile')).length === count, 'staged files kept after a failure');
  check(!(await page.$eval('#send', (b) => b.disabled)), 'send available again');
  check(!(await visible(page, '#busy')), 'busy veil gone');
  if (task.screenshot) await page.screenshot({ path: task.screenshot.replace(/\.png$/, '-staged.png'), fullPage: true });

  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#send')]);
  check(new URL(page.url()).pathname === '/upload-success', `landed on ${page.url()}`);
  check((await text(page, 'h1')) === 'Upload Completato!', 'success title');
  check((await page.$('button')) === null, 'no way back from a tab opened by the code');
  return { uploaded: count };
}

async function refused(page) {
  const answer = await page.goto(task.url, { waitUntil: 'load' });
  check(answer.status() === 403, `page answered ${answer.status()}`);
  check((await text(page, 'h1')) === 'Link non valido o scaduto', 'error title');
  check((await page.$('#send')) === null, 'nothing to send from');
  return { refused: true };
}

const browser = await puppeteer.launch({
  executablePath: browserPath,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const seen = task.mode === 'upload' ? await upload(page) : await refused(page);
  if (task.screenshot) await page.screenshot({ path: task.screenshot, fullPage: true });
  check(errors.length === 0, `script errors: ${errors.join('; ')}`);
  console.log(JSON.stringify(seen));
} catch (error) {
  console.error(error.message);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
