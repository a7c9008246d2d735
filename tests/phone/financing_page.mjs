// Answers the financing page in headless Chromium as a customer's phone and says what it saw.
// Usage: node financing_page.mjs '{"base":"http://…","session":"<uuid>","answer":{…}|null,"topics":["…"],"key":"…"}'
//   answer: {"language":"ar","marital":3,"income":1,"occupation":"…"} answers on /financing/<session> and
//           waits for the success view or the error; null only opens the page.
//   topics: channel names to try as a signed-out caller; each reports whether a broadcast was taken.
// The ten seconds the page waits for the shop's acknowledgement are shortened to one, so a page that nobody
// answers shows its error at once. Prints one JSON line; exits 1 with the reason on stderr on a fault.
import puppeteer from 'puppeteer-core';

const task = JSON.parse(process.argv[2]);
const browserPath = process.env.KORVAN_CHROMIUM || '/usr/bin/chromium';

const shownText = (page, selector) => page.$eval(selector, (node) => (node.closest('[hidden]') ? null : node.textContent));

// Every language's title and, with nothing answered, its complaint.
async function languageTexts(page) {
  const seen = {};
  for (const code of await page.$$eval('#languages button', (chips) => chips.map((chip) => chip.dataset.code))) {
    await page.click(`#languages button[data-code="${code}"]`);
    await page.click('#submit');
    seen[code] = {
      title: await shownText(page, '#title'),
      validationError: await shownText(page, '#error-text'),
      dir: await page.$eval('html', (html) => html.dir),
    };
  }
  return seen;
}

async function answer(page, given) {
  await page.click(`#languages button[data-code="${given.language}"]`);
  await page.click(`#marital button[data-index="${given.marital}"]`);
  await page.click(`#income button[data-index="${given.income}"]`);
  await page.click('#submit');
  const blank = await shownText(page, '#error-text');
  await page.type('#occupation', given.occupation);
  const started = Date.now();
  await page.click('#submit');
  await page.waitForFunction(
    () => !document.getElementById('success').hidden || !document.getElementById('error').hidden, { timeout: 15000 });
  return {
    blank,
    success: await page.$eval('#success', (node) => !node.hidden),
    successTitle: await shownText(page, '#success-title'),
    error: await shownText(page, '#error-text'),
    occupationKept: await page.$eval('#occupation', (input) => input.value),
    dir: await page.$eval('html', (html) => html.dir),
    elapsedMs: Date.now() - started,
  };
}

// A signed-out caller's broadcast on a topic: "taken" when the service answers nothing within half a
// second (a taken broadcast is not acknowledged), else the service's reason.
function tryTopic(page, topic) {
  return page.evaluate(async (name, key) => {
    const address = new URL('/realtime/v1/websocket', location.href);
    address.protocol = 'ws:';
    address.searchParams.set('apikey', key);
    address.searchParams.set('vsn', '1.0.0');
    const socket = new WebSocket(address);
    const replies = new Map();
    socket.addEventListener('message', (message) => {
      const frame = JSON.parse(message.data);
      if (frame.event === 'phx_reply')
        replies.set(frame.ref, frame.payload);
    });
    await new Promise((resolve) => socket.addEventListener('open', resolve));
    const topicName = `realtime:${name}`;
    const wait = async (ref) => {
      for (let i = 0; i < 20 && !replies.has(ref); i += 1)
        await new Promise((resolve) => setTimeout(resolve, 25));
      return replies.get(ref) || null;
    };
    socket.send(JSON.stringify({ topic: topicName, event: 'phx_join', ref: '1', join_ref: '1',
      payload: { config: { broadcast: { ack: false, self: false }, private: false }, access_token: key } }));
    const joined = await wait('1');
    socket.send(JSON.stringify({ topic: topicName, event: 'broadcast', ref: '2', join_ref: '1',
      payload: { type: 'broadcast', event: 'submit', payload: {} } }));
    const sent = await wait('2');
    socket.close();
    return { joined: joined && joined.status, refused: sent ? (sent.response && sent.response.reason) || sent.status : null };
  }, topic, task.key);
}

async function main() {
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: 'new', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true });
    await page.evaluateOnNewDocument(() => {
      const original = window.setTimeout;
      window.setTimeout = (callback, delay, ...rest) => original(callback, delay === 10000 ? 1000 : delay, ...rest);
    });
    const problems = [];
    // The browser's own ask for a tab icon is no fault of the page.
    page.on('console', (message) => {
      if (message.type() === 'error' && !(message.location().url || '').endsWith('/favicon.ico'))
        problems.push(`${message.text()} ${message.location().url || ''}`);
    });
    const response = await page.goto(`${task.base}/financing/${task.session}`, { waitUntil: 'load' });
    if (!response || response.status() !== 200)
      throw new Error(`page answered ${response && response.status()}`);
    const result = { policy: response.headers()['content-security-policy'] };
    if (task.answer) {
      result.answer = await answer(page, task.answer);
    } else {
      result.languages = await languageTexts(page);
    }
    result.topics = {};
    for (const topic of task.topics || [])
      result.topics[topic] = await tryTopic(page, topic);
    result.problems = problems;
    console.log(JSON.stringify(result));
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
