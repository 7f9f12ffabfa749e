// player.js -- player.html: a module file opened or dropped is written to the program's file
// system as "/module" and loaded there; the controls send the player's commands.
// player.html?module=URL loads a module from the same site (&record=SECONDS keeps its first sound).
'use strict';

(async () => {
    const note = document.getElementById('note');
    const info = document.getElementById('info');
    const position = document.getElementById('position');
    const buttons = ['previous', 'pause', 'next'].map(id => document.getElementById(id));
    const say = (text, isError) => { note.textContent = text; note.className = isError ? 'error' : ''; };

    const missing = Zephyrine.missingFeature();
    if (missing) {
        say(missing, true);
        return;
    }
    const params = new URLSearchParams(location.search);
    const recordFrames = Math.round(Number(params.get('record') || 0) * 48000);
    const RATE = 48000;  // PLAYER_RATE of the entry
    const STATE = { EMPTY: 0, PLAYING: 1, PAUSED: 2, FAILED: 3 };

    // The program prints a module's facts between two marker lines.
    let collecting = false;
    let lines = [];
    const print = line => {
        if (line === '--info-begin') {
            collecting = true;
            lines = [];
        } else if (line === '--info-end') {
            collecting = false;
            info.textContent = lines.join('\n');
        } else if (collecting) {
            lines.push(line);
        } else {
            console.log(line);
        }
    };

    let module;
    try {
        module = await Zephyrine.load({ print, onAbort: what => say('The player failed: ' + what, true) });
    } catch (e) {
        say('The player could not be loaded: ' + e.message, true);
        return;
    }
    module.callMain(['--player']);

    // Sound starts at the visitor's first click or key, as browsers require.
    let sound = null;
    const startSound = () => {
        if (!sound)
            sound = Zephyrine.startSound(RATE, recordFrames).then(() => {
                if (Zephyrine.state.sound !== 'on')
                    say('No sound: ' + Zephyrine.state.sound.slice(5), true);
                else
                    say(window.playerState() === STATE.EMPTY ? 'Open or drop a module.' : '');
            });
    };
    window.addEventListener('click', startSound);
    window.addEventListener('keydown', startSound);

    const status = module._WebPlayerStatus() >> 2;
    const field = i => Atomics.load(module.HEAP32, status + i);
    window.playerState = () => field(0);

    let loads = 0;
    const open = (name, bytes) => {
        module.FS.writeFile('/module', bytes);
        module.FS.writeFile('/module-name', name);
        loads = field(8) + 1;
        info.textContent = '';
        say('Loading ' + name + '…');
        Zephyrine.post(Zephyrine.LAYOUT.COMMANDS, [Zephyrine.EVENT.LOAD, 0, 0, 0]);
        document.title = name + ' — Zephyrine module player';
    };
    const openFile = file => file.arrayBuffer().then(b => open(file.name, new Uint8Array(b)));

    document.getElementById('file').addEventListener('change', e => {
        startSound();
        if (e.target.files[0])
            openFile(e.target.files[0]);
    });
    const drop = document.getElementById('drop');
    document.addEventListener('dragover', e => { e.preventDefault(); drop.classList.add('over'); });
    document.addEventListener('dragleave', () => drop.classList.remove('over'));
    document.addEventListener('drop', e => {
        e.preventDefault();
        drop.classList.remove('over');
        if (e.dataTransfer.files[0])
            openFile(e.dataTransfer.files[0]);
    });

    const command = (kind, value) => Zephyrine.post(Zephyrine.LAYOUT.COMMANDS, [kind, value, 0, 0]);
    buttons[0].onclick = () => command(Zephyrine.EVENT.ORDER, -1);
    buttons[1].onclick = () => command(Zephyrine.EVENT.PAUSE, 0);
    buttons[2].onclick = () => command(Zephyrine.EVENT.ORDER, 1);
    window.addEventListener('keydown', e => {
        if (e.target.tagName === 'INPUT' || field(0) === STATE.EMPTY)
            return;
        if (e.key === ' ') { command(Zephyrine.EVENT.PAUSE, 0); e.preventDefault(); }
        else if (e.key === 'n') command(Zephyrine.EVENT.ORDER, 1);
        else if (e.key === 'p') command(Zephyrine.EVENT.ORDER, -1);
    });

    const two = n => String(n).padStart(2, '0');
    const update = () => {
        const state = field(0);
        const playing = state === STATE.PLAYING || state === STATE.PAUSED;
        buttons.forEach(b => { b.disabled = !playing; });
        if (loads && field(8) >= loads) {
            loads = 0;
            if (state === STATE.FAILED)
                say('This file could not be played.', true);
            else
                say(Zephyrine.state.sound === 'on' ? '' : 'Click anywhere to hear it.');
        }
        if (playing) {
            const seconds = field(7);
            position.textContent = `order ${field(1)}/${field(2)}  pattern ${field(3)}  row ${field(4)}  ` +
                `speed ${field(5)}  tempo ${field(6)}  ${two(Math.floor(seconds / 60))}:${two(seconds % 60)}` +
                (state === STATE.PAUSED ? '  [paused]' : '');
        } else {
            position.textContent = 'no module';
        }
        requestAnimationFrame(update);
    };
    requestAnimationFrame(update);
    say('Open or drop a module.');

    const url = params.get('module');
    if (url) {
        try {
            const response = await fetch(url);
            if (!response.ok)
                throw new Error(response.status + ' ' + response.statusText);
            open(url.split('/').pop(), new Uint8Array(await response.arrayBuffer()));
        } catch (e) {
            say(url + ' could not be fetched: ' + e.message, true);
        }
    }
})();
