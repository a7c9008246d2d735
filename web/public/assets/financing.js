// The customer's financing questionnaire: answers in the customer's language, sent to the shop's waiting
// dialog on the session's broadcast channel. Success only when the dialog acknowledges them; otherwise the
// form stays filled and says why, so the customer can send again.
'use strict';

(() => {
  const texts = window.KorvanFinancingTexts;
  const ackWaitMs = 10000;
  const sessionPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

  const byId = (id) => document.getElementById(id);
  const segments = location.pathname.split('/').filter((part) => part !== '');
  const sessionId = segments.length > 1 ? decodeURIComponent(segments[1]) : '';
  const key = document.querySelector('meta[name="korvan-publishable-key"]').content;

  const state = { language: texts.languages[0], marital: null, income: null, sending: false, error: '' };
  let channel = null;
  let ackTimer = null;

  const strings = () => texts.strings[state.language.languageCode] || texts.strings.it;

  function formatNoteText(maritalIndex, occupation, incomeIndex, languageName) {
    const trimmed = occupation.trim();
    return `[DATI FINANZIAMENTO]\n• Stato civile: ${texts.maritalNotes[maritalIndex] ?? 'Non specificato'}`
      + `\n• Professione: ${trimmed === '' ? 'Non specificata' : trimmed}`
      + `\n• Reddito mensile: ${texts.incomeNotes[incomeIndex] ?? 'Non specificato'}`
      + `\n(Compilato dal cliente via QR - Lingua: ${languageName})`;
  }

  function radioRows(container, options, chosen, choose) {
    container.replaceChildren(...options.map((text, index) => {
      const row = document.createElement('button');
      row.type = 'button';
      row.setAttribute('role', 'radio');
      row.setAttribute('aria-checked', String(index === chosen));
      row.dataset.index = String(index);
      row.textContent = text;
      row.addEventListener('click', () => choose(index));
      return row;
    }));
  }

  function render() {
    const set = strings();
    document.documentElement.lang = state.language.languageCode;
    document.documentElement.dir = state.language.isRtl ? 'rtl' : 'ltr';
    document.title = set.title;
    byId('title').textContent = set.title;
    byId('subtitle').textContent = set.subtitle;
    byId('marital-label').textContent = set.maritalStatusLabel;
    byId('occupation-label').textContent = set.occupationLabel;
    byId('occupation').placeholder = set.occupationHint;
    byId('income-label').textContent = set.incomeLabel;
    byId('submit-label').textContent = state.sending ? '...' : set.submitButton;
    byId('submit').setAttribute('aria-busy', String(state.sending));
    byId('submit-icon').hidden = state.sending;
    byId('submit-spinner').hidden = !state.sending;
    byId('success-title').textContent = set.successTitle;
    byId('success-message').textContent = set.successMessage;
    byId('error-text').textContent = state.error;
    byId('error').hidden = state.error === '';
    byId('languages').replaceChildren(...texts.languages.map((language) => {
      const chip = document.createElement('button');
      chip.type = 'button';
      chip.setAttribute('role', 'radio');
      chip.setAttribute('aria-checked', String(language === state.language));
      chip.dataset.code = language.languageCode;
      chip.textContent = `${language.flag} ${language.languageName}`;
      chip.addEventListener('click', () => {
        state.language = language;
        state.error = '';
        render();
      });
      return chip;
    }));
    radioRows(byId('marital'), set.maritalStatusOptions, state.marital, (index) => {
      state.marital = index;
      render();
    });
    radioRows(byId('income'), set.incomeOptions, state.income, (index) => {
      state.income = index;
      render();
    });
  }

  function succeed() {
    if (!state.sending)
      return;
    clearTimeout(ackTimer);
    state.sending = false;
    byId('form').hidden = true;
    byId('success').hidden = false;
  }

  // The message stands above the button: brought into sight, since the customer's eyes are on the button.
  function complain(message) {
    state.error = message;
    render();
    byId('error').scrollIntoView({ block: 'nearest' });
  }

  function fail(reason) {
    clearTimeout(ackTimer);
    state.sending = false;
    complain(`Errore di connessione: ${reason}`);
  }

  function openChannel() {
    if (!sessionPattern.test(sessionId))
      return null;
    const opened = new KorvanBroadcastChannel(`financing_${sessionId}`, key);
    opened.on('ack', () => succeed());
    opened.subscribe().catch((error) => {
      console.warn(`Errore init channel financing: ${error.message}`);
      if (channel === opened)
        channel = null;
    });
    return opened;
  }

  async function submit(event) {
    event.preventDefault();
    if (state.sending)
      return;
    const set = strings();
    const occupation = byId('occupation').value.trim();
    if (state.marital === null || state.income === null || occupation === '') {
      complain(set.validationError);
      return;
    }
    state.error = '';
    state.sending = true;
    render();
    if (!sessionPattern.test(sessionId)) {
      fail('nessuna sessione valida nel link: inquadra di nuovo il codice QR');
      return;
    }
    channel = channel || openChannel();
    const language = state.language;
    try {
      await channel.send('submit', {
        maritalStatusIndex: state.marital,
        occupation,
        incomeRangeIndex: state.income,
        languageCode: language.languageCode,
        languageName: language.languageName,
        formattedText: formatNoteText(state.marital, occupation, state.income, language.languageName),
      });
    } catch (error) {
      if (channel)
        channel.close();
      channel = null;
      fail(error.message);
      return;
    }
    if (state.sending)
      ackTimer = setTimeout(() => fail('nessuna conferma dal negozio entro 10 secondi'), ackWaitMs);
  }

  byId('occupation').addEventListener('input', () => {
    if (state.error !== '') {
      state.error = '';
      render();
    }
  });
  // The keyboard's action key closes the input; only the button sends.
  byId('occupation').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      event.target.blur();
    }
  });
  byId('form').addEventListener('submit', submit);
  window.addEventListener('pagehide', () => channel && channel.close());
  render();
  if (sessionId !== '')
    channel = openChannel();
})();
