// isolation_worker.js -- on a host that sends no cross-origin isolation headers (a plain static
// host, python3 -m http.server), adds them to this site's own responses, so that the pages get
// shared memory for their threads. page.js registers it once and loads the page again.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', e => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', e => {
    const request = e.request;
    if (request.cache === 'only-if-cached' && request.mode !== 'same-origin')
        return;
    if (new URL(request.url).origin !== self.location.origin)
        return;  // other sites' answers stay as they are
    e.respondWith(fetch(request).then(response => {
        if (response.status === 0)
            return response;
        const headers = new Headers(response.headers);
        headers.set('Cross-Origin-Opener-Policy', 'same-origin');
        headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
        headers.set('Cross-Origin-Resource-Policy', 'same-origin');
        return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
    }));
});
