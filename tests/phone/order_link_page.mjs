// Opens an order label's page in headless Chromium as a phone and as the shop's computer, and says what it saw.
// Usage: node order_link_page.mjs '{"url":"http://…/orders/form/<id>","id":"<id>"}'
// Prints one JSON line; exits 1 with the reason on stderr when the page does not behave.
import puppeteer from 'puppeteer-core';

const task = JSON.parse(process.argv[2]);
const browserPath = process.env.KORVAN_CHROMIUM || '/usr/bin/chromium';
const phoneAgent = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148';
const computerAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36';

function check(condition, what) {
  if (!condition) throw new Error(what);
}

const visible = (page, selector) => page.$eval(selector, (node) => !node.hidden && getComputedStyle(node).display !== 'none');

// On a computer the page leaves at once for the program's link, which the browser hands to the desktop:
// the navigation then reports no answer of its own, and the page stays as it was drawn.
async function open(browser, agent, leaves) {
  const page = await browser.newPage();
  await page.setUserAgent(agent);
  const answer = await page.goto(task.url, { waitUntil: 'load' });
  check(leaves || (answer && answer.status() === 200), `page answered ${answer && answer.status()}`);
  return page;
}

async function main() {
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: 'new', args: ['--no-sandbox'] });
  try {
    const phone = await open(browser, phoneAgent, false);
    check(await visible(phone, '#phone'), 'a phone reads where to open the order');
    check(!(await visible(phone, '#computer')), 'a phone is offered no program link');
    const phoneText = await phone.$eval('body', (body) => body.innerText);
    check(phoneText.includes("Apri l'ordine in KORVAN sul computer del negozio."), 'phone sentence');
    check(!phoneText.includes(task.id), 'the page shows nothing of the order');

    const computer = await open(browser, computerAgent, true);
    check(await visible(computer, '#computer'), 'a computer is offered the program');
    check(!(await visible(computer, '#phone')), 'a computer is not told to use another computer');
    const link = await computer.$eval('#open', (a) => a.getAttribute('href'));
    check(link === `korvanapp://orders/form/${task.id.toLowerCase()}`, `program link ${link}`);
    console.log(JSON.stringify({ phone: 'notice', computer: link }));
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
