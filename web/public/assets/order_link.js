// An order label's QR code lands here. On the shop's computer the program takes the order through its own
// link; a phone has no program to hand it to, so it only says where to open the order. Nothing of the order
// is on the page: the id comes from the address and goes only into the program's link.
(function () {
  'use strict';
  var match = /^\/orders\/form\/([0-9A-Fa-f-]{36})\/?$/.exec(window.location.pathname);
  var phone = /Android|iPhone|iPad|iPod|Mobile/i.test(navigator.userAgent);
  if (!match || phone) return;
  var link = 'korvanapp://orders/form/' + match[1].toLowerCase();
  document.getElementById('phone').hidden = true;
  document.getElementById('computer').hidden = false;
  document.getElementById('open').href = link;
  window.location.href = link;
})();
