// A small client of the backend's realtime socket for one public broadcast channel, as a signed-out caller:
// Phoenix frames of protocol 1.0.0, a heartbeat, the join, sends and the broadcasts heard. It reconnects
// nowhere on its own: a page that loses its socket says so and lets the customer send again.
'use strict';

class KorvanBroadcastChannel {
  static heartbeatMs = 25000;
  static joinTimeoutMs = 10000;

  constructor(name, publishableKey) {
    this.topic = `realtime:${name}`;
    this.key = publishableKey;
    this.socket = null;
    this.ref = 0;
    this.joinRef = null;
    this.joined = null;
    this.handlers = new Map();
    this.waiting = new Map();
    this.heartbeat = null;
  }

  // Calls handler(payload) for each broadcast of that event heard on the channel.
  on(event, handler) {
    this.handlers.set(event, handler);
  }

  // Resolves once the channel is joined; rejects with the reason when it cannot be.
  subscribe() {
    if (this.joined)
      return this.joined;
    this.joined = new Promise((resolve, reject) => {
      const address = new URL('/realtime/v1/websocket', location.href);
      address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
      address.searchParams.set('apikey', this.key);
      address.searchParams.set('vsn', '1.0.0');
      let socket;
      try {
        socket = new WebSocket(address);
      } catch (error) {
        reject(new Error(error.message));
        return;
      }
      this.socket = socket;
      const timer = setTimeout(() => reject(new Error('il collegamento non risponde')), KorvanBroadcastChannel.joinTimeoutMs);
      socket.addEventListener('open', () => {
        this.joinRef = this.nextRef();
        const payload = {
          config: { broadcast: { ack: false, self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: false },
          access_token: this.key,
        };
        this.request('phx_join', payload, this.joinRef).then((reply) => {
          clearTimeout(timer);
          if (reply.status === 'ok') {
            this.heartbeat = setInterval(() => this.push('phoenix', 'heartbeat', {}), KorvanBroadcastChannel.heartbeatMs);
            resolve();
          } else {
            reject(new Error(KorvanBroadcastChannel.reasonOf(reply)));
          }
        });
      });
      socket.addEventListener('message', (message) => this.receive(message.data));
      socket.addEventListener('close', () => {
        clearTimeout(timer);
        clearInterval(this.heartbeat);
        this.joined = null;
        const lost = { status: 'error', response: { reason: 'collegamento interrotto' } };
        for (const settle of this.waiting.values())
          settle(lost);
        this.waiting.clear();
        reject(new Error('collegamento interrotto'));
      });
    });
    return this.joined;
  }

  // Sends a broadcast; rejects when the service refuses it (an error reply to its ref). A send the service
  // takes is answered by nothing, so it resolves once written.
  async send(event, payload) {
    await this.subscribe();
    const ref = this.nextRef();
    const refused = this.request('broadcast', { type: 'broadcast', event, payload }, ref);
    const answer = await Promise.race([refused, new Promise((resolve) => setTimeout(resolve, 500, null))]);
    this.waiting.delete(ref);
    if (answer && answer.status !== 'ok')
      throw new Error(KorvanBroadcastChannel.reasonOf(answer));
  }

  close() {
    clearInterval(this.heartbeat);
    if (this.socket)
      this.socket.close(1000);
    this.socket = null;
    this.joined = null;
  }

  static reasonOf(reply) {
    const reason = reply && reply.response && reply.response.reason;
    return typeof reason === 'string' && reason ? reason : 'rifiutato dal servizio';
  }

  nextRef() {
    this.ref += 1;
    return String(this.ref);
  }

  request(event, payload, ref) {
    const answered = new Promise((resolve) => this.waiting.set(ref, resolve));
    this.push(this.topic, event, payload, ref);
    return answered;
  }

  push(topic, event, payload, ref = this.nextRef()) {
    if (this.socket && this.socket.readyState === WebSocket.OPEN)
      this.socket.send(JSON.stringify({ topic, event, payload, ref, join_ref: topic === this.topic ? this.joinRef : null }));
  }

  receive(text) {
    let frame;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (!frame || typeof frame !== 'object')
      return;
    if (frame.event === 'phx_reply' && this.waiting.has(frame.ref)) {
      const settle = this.waiting.get(frame.ref);
      this.waiting.delete(frame.ref);
      settle(frame.payload || {});
      return;
    }
    if (frame.topic !== this.topic || frame.event !== 'broadcast' || !frame.payload)
      return;
    const handler = this.handlers.get(frame.payload.event);
    if (handler)
      handler(frame.payload.payload || {});
  }
}

window.KorvanBroadcastChannel = KorvanBroadcastChannel;
