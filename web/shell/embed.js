// embed.js -- puts the show or the module player on another page, in a frame of its own:
//
//   <div id="zephyrine"></div>
//   <script src="https://HOST/zephyrine/embed.js"></script>
//   <script>ZephyrineEmbed.mount(document.getElementById('zephyrine'), { page: 'show' });</script>
//
// Options: page ('show' or 'player'), width and height (CSS lengths; 640px × 512px), url (a
// module for the player, as its ?url=), params (more of the page's parameters), base (where the
// pages are; by default beside this script), title (the frame's label). The frame takes keys
// only while it has the focus; the page around it keeps its own.
'use strict';

(() => {
    const here = document.currentScript ? new URL('.', document.currentScript.src).href : location.href;

    function mount(element, options = {}) {
        const player = options.page === 'player';
        const url = new URL(player ? 'player.html' : 'index.html', options.base || here);
        for (const [key, value] of Object.entries(options.params || {}))
            url.searchParams.append(key, value);
        if (options.url)
            url.searchParams.append('url', options.url);
        const frame = document.createElement('iframe');
        frame.src = url.href;
        frame.title = options.title || (player ? 'Zephyrine module player' : 'Zephyrine, the show');
        // Sound, full screen, and shared memory where the page around is isolated itself.
        frame.allow = 'autoplay; fullscreen; cross-origin-isolated';
        frame.allowFullscreen = true;
        frame.style.border = '0';
        frame.style.width = options.width || '640px';
        frame.style.height = options.height || (player ? '720px' : '512px');
        element.appendChild(frame);
        return { frame, focus: () => frame.focus(), remove: () => frame.remove() };
    }

    window.ZephyrineEmbed = { mount };
})();
