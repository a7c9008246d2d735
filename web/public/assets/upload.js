'use strict';
// The phone's side of a QR upload: stage photos and files, then send them one by one to the upload function
// with the token of the link. The server checked the link before serving this page; the function checks the
// token again for every file and decides where the file goes.
(() => {
  const link = new URL(location.href);
  const token = link.searchParams.get('token') || '';
  const imageExtensions = ['jpg', 'jpeg', 'png', 'webp'];
  const state = { status: 'initial', errorMessage: null, stagedFiles: [] };
  const $ = (id) => document.getElementById(id);

  const extensionOf = (name) => {
    const dot = name.lastIndexOf('.');
    return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  };

  function showSnack(text, millis) {
    const snack = $('snack');
    snack.textContent = text;
    snack.hidden = false;
    clearTimeout(showSnack.timer);
    showSnack.timer = setTimeout(() => { snack.hidden = true; }, millis);
  }

  function tileFor(file, index) {
    const tile = document.createElement('li');
    tile.className = 'tile';
    if (!file.blob) {
      tile.classList.add('pending');
      tile.innerHTML = '<div class="spinner" aria-hidden="true"></div>';
      return tile;
    }
    if (imageExtensions.includes(extensionOf(file.name))) {
      const image = document.createElement('img');
      image.src = file.preview;
      image.alt = file.name;
      tile.append(image);
    } else {
      tile.classList.add('document');
      tile.innerHTML = '<span class="pdf-icon" aria-hidden="true">▤</span><span>PDF</span>';
      tile.title = file.name;
    }
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.setAttribute('aria-label', 'Rimuovi ' + file.name);
    remove.textContent = '✕';
    remove.disabled = state.status === 'uploading';
    remove.addEventListener('click', () => removeFile(index));
    tile.append(remove);
    return tile;
  }

  function render() {
    const uploading = state.status === 'uploading';
    const count = state.stagedFiles.length;
    $('send-label').textContent = count === 0 ? 'Invia' : `Invia (${count})`;
    $('send').disabled = count === 0 || uploading || state.status === 'addingPicture';
    $('cancel').disabled = uploading;
    for (const id of ['camera', 'gallery']) {
      $(id).disabled = uploading;
      $(id + '-button').classList.toggle('disabled', uploading);
    }
    $('empty').hidden = count > 0;
    const grid = $('staged');
    grid.hidden = count === 0;
    grid.replaceChildren(...state.stagedFiles.map(tileFor));
    $('busy').hidden = !uploading;
  }

  function setState(status, changes = {}) {
    state.status = status;
    state.errorMessage = changes.errorMessage ?? null;
    if (changes.stagedFiles) state.stagedFiles = changes.stagedFiles;
    render();
  }

  function staged(file) {
    return { name: file.name, size: file.size, blob: file, preview: URL.createObjectURL(file) };
  }

  // The orientation mark of a JPEG's EXIF block (1 when there is none or it cannot be read).
  function jpegOrientation(buffer) {
    try {
      const view = new DataView(buffer);
      if (view.getUint16(0) !== 0xffd8) return 1;
      let offset = 2;
      while (offset + 10 < view.byteLength) {
        const marker = view.getUint16(offset);
        if ((marker & 0xff00) !== 0xff00) return 1;
        if (marker === 0xffe1 && view.getUint32(offset + 4) === 0x45786966) {
          const tiff = offset + 10;
          const little = view.getUint16(tiff) === 0x4949;
          const directory = tiff + view.getUint32(tiff + 4, little);
          const entries = view.getUint16(directory, little);
          for (let i = 0; i < entries; i += 1) {
            const entry = directory + 2 + i * 12;
            if (view.getUint16(entry, little) === 0x0112) return view.getUint16(entry + 8, little);
          }
          return 1;
        }
        offset += 2 + view.getUint16(offset + 2);
      }
    } catch (unreadable) { /* a damaged header is sent as it is */ }
    return 1;
  }

  // A photo taken sideways is stored upright as JPEG, since not every viewer of the record's files reads the
  // mark; a photo without a mark, or with the upright one, keeps its bytes.
  async function upright(file) {
    if (!/\.jpe?g$/i.test(file.name)) return file;
    if (jpegOrientation(await file.arrayBuffer()) <= 1) return file;
    const bitmap = await createImageBitmap(file, { imageOrientation: 'from-image' });
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
    return blob ? new File([blob], file.name, { type: 'image/jpeg' }) : file;
  }

  // Each file shows a spinner until it is read (and turned upright), then takes its place in the grid.
  async function addFiles(files) {
    if (files.length === 0) return;
    const placeholders = files.map((file) => ({ name: file.name, size: 0, blob: null }));
    setState('addingPicture', { stagedFiles: [...state.stagedFiles, ...placeholders] });
    const ready = await Promise.all(files.map(upright));
    const stagedFiles = state.stagedFiles.map((file) => {
      const at = placeholders.indexOf(file);
      return at < 0 ? file : staged(ready[at]);
    });
    setState('success', { stagedFiles });
  }

  function removeFile(index) {
    const files = [...state.stagedFiles];
    const [gone] = files.splice(index, 1);
    if (gone && gone.preview) URL.revokeObjectURL(gone.preview);
    setState('success', { stagedFiles: files });
  }

  function clearFiles() {
    state.stagedFiles.forEach((file) => file.preview && URL.revokeObjectURL(file.preview));
    setState('initial', { stagedFiles: [] });
  }

  async function sendOne(file) {
    const address = new URL('/functions/v1/upload_attachment', location.origin);
    address.searchParams.set('token', token);
    address.searchParams.set('name', file.name);
    const answer = await fetch(address, { method: 'POST', body: file.blob, headers: { 'Content-Type': 'application/octet-stream' } });
    if (answer.ok) return;
    let message = `il server ha risposto ${answer.status}`;
    try {
      const body = await answer.json();
      if (body && typeof body.error === 'string') message = body.error;
    } catch (ignored) { /* the status says enough */ }
    throw new Error(message);
  }

  // Files already sent leave the staging grid, so a second try after a failure sends only what is left.
  async function submitAllFiles() {
    if (state.stagedFiles.length === 0 || state.status === 'uploading') return;
    setState('uploading', {});
    try {
      while (state.stagedFiles.length > 0) {
        await sendOne(state.stagedFiles[0]);
        const [sent, ...rest] = state.stagedFiles;
        if (sent.preview) URL.revokeObjectURL(sent.preview);
        state.stagedFiles = rest;
      }
    } catch (error) {
      const text = error instanceof Error && error.message ? error.message : 'caricamento non riuscito';
      setState('failure', { errorMessage: text });
      showSnack('Errore: ' + text, 4000);
      return;
    }
    setState('success', {});
    // The page is the first and only one of its tab: it gives way to the success page, leaving nothing to go
    // back to.
    location.replace('/upload-success');
  }

  // With nothing staged there is nothing to cancel and no earlier page of the flow to return to.
  function handleCancel() {
    if (state.stagedFiles.length === 0) return;
    $('confirm').hidden = false;
    $('confirm-no').focus();
  }

  $('camera').addEventListener('change', (event) => { addFiles([...event.target.files]); event.target.value = ''; });
  $('gallery').addEventListener('change', (event) => { addFiles([...event.target.files]); event.target.value = ''; });
  $('send').addEventListener('click', submitAllFiles);
  $('cancel').addEventListener('click', handleCancel);
  $('confirm-no').addEventListener('click', () => { $('confirm').hidden = true; });
  $('confirm-yes').addEventListener('click', () => {
    $('confirm').hidden = true;
    clearFiles();
  });
  render();
})();
