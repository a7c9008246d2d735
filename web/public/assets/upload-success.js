'use strict';
// A tab opened from the QR code had the upload page replaced by this one, so it has nothing to go back to
// and offers no way back.
(() => {
  const again = document.getElementById('again');
  again.hidden = history.length < 2;
  again.addEventListener('click', () => history.back());
})();
