// A scripted stand-in for the editor behind window.__JUCE__, injected before the
// page loads. It answers the bridge requests the way the editor does (state
// read back from its parameters, snapped to their steps), records every request,
// and lets a test send "varnelFrame" events. window.__fakeJuceConfig tunes it:
//   initialize: 'ok' | 'error' | 'never' | 'null'   how "initialize" answers
//   latencyMs:  delay of every completion (default 0: next timer turn)
//   hold:       [requestName]   replies wait until window.__fakeJuce.release()
//   errors:     { requestName: 'error text' }        requests that fail
//   snap:       { pageKey: step }                    coarser steps than the knobs'
//   values, mode, bypass, ui, presets                the editor's starting state
//   (a preset saved with "savePreset" joins `presets`)
(() => {
    const config = Object.assign({ initialize: 'ok', latencyMs: 0, hold: [], errors: {}, snap: {}, build: '2026.09.10' }, window.__fakeJuceConfig || {});
    const ranges = {
        decay: [0.2, 20, 0.01], predelay: [0, 250, 0.1], mix: [0, 100, 0.1], highHz: [1000, 20000, 1],
        highDb: [-24, 0, 0.1], bassHz: [100, 10000, 1], bassMult: [0.25, 4, 0.01], size: [0, 100, 0.1],
        attack: [0, 100, 0.1], early: [0, 100, 0.1], late: [0, 100, 0.1], rate: [0.1, 10, 0.01],
        depth: [0, 100, 0.1], lowCut: [10, 1500, 1], highCut: [1000, 20000, 1],
    };
    const defaults = {
        decay: 3.99, predelay: 20, mix: 100, highHz: 6000, highDb: -24, bassHz: 300, bassMult: 1.5, size: 100,
        attack: 50, early: 100, late: 100, rate: 2.53, depth: 38, lowCut: 10, highCut: 8000,
    };
    const state = {
        values: Object.assign({}, defaults, config.values || {}),
        mode: Number.isInteger(config.mode) ? config.mode : 0,
        bypass: config.bypass === true,
        sampleRate: config.sampleRate || 48000,
        channels: config.channels || 2,
        ui: config.ui === undefined ? null : config.ui,
    };
    const listeners = new Map();
    // Replies on their way back (on a timer; held ones are not counted).
    let replying = 0;
    const log = [];
    const held = [];

    const round4 = (value) => Math.round(value * 10000) / 10000;
    function snapped(key, value) {
        const [min, max, knobStep] = ranges[key];
        const step = config.snap[key] || knobStep;
        const clamped = Math.min(max, Math.max(min, value));
        return Math.min(max, Math.max(min, Math.round(clamped / step) * step));
    }
    function nativeState() {
        const values = {};
        for (const key of Object.keys(ranges)) values[key] = round4(state.values[key]);
        return { values, mode: state.mode, bypass: state.bypass, sampleRate: state.sampleRate, channels: state.channels };
    }
    function setValues(values) {
        for (const [key, value] of Object.entries(values || {})) {
            if (key in ranges && typeof value === 'number' && Number.isFinite(value)) state.values[key] = snapped(key, value);
        }
    }

    function answer(name, payload) {
        if (config.errors[name]) return { error: config.errors[name] };
        switch (name) {
        case 'initialize':
            if (config.initialize === 'never') return undefined;
            if (config.initialize === 'error') return { error: '无效插件请求' };
            if (config.initialize === 'null') return null;
            return Object.assign(nativeState(), { presets: config.presets || [], ui: state.ui, build: config.build });
        case 'begin':
            return true;
        case 'patch':
            setValues(payload.values);
            if (Number.isInteger(payload.mode)) state.mode = payload.mode;
            if (typeof payload.bypass === 'boolean') state.bypass = payload.bypass;
            return nativeState();
        case 'end':
            return nativeState();
        case 'apply':
            setValues(payload.values);
            state.mode = payload.mode;
            state.bypass = payload.bypass;
            return nativeState();
        case 'ui':
            state.ui = payload;
            return true;
        case 'savePreset': {
            // Like the editor: a file named after the trimmed name, listed after
            // the factory presets, holding the editor's current parameters.
            const name = String(payload.name).trim();
            if (!name || name.length > 60) return { error: '请输入 1 至 60 个字符的预设名称' };
            const id = `native-user-${name}.varnelreverb`;
            const { values, mode } = nativeState();
            const entry = { id, name, mode, values, user: true };
            config.presets = [...(config.presets || []).filter((item) => item.id !== id), entry];
            return { presets: config.presets, id, name };
        }
        case 'resize':
            return { width: Math.round(1100 * payload.scale), height: Math.round(700 * payload.scale), scale: payload.scale };
        default:
            return { error: '未知插件请求' };
        }
    }

    function deliver(event, payload) {
        const text = JSON.stringify(payload);
        for (const listener of listeners.get(event) || []) listener(JSON.parse(text));
    }

    const backend = {
        emitEvent(event, object) {
            if (event !== '__juce__invoke') return;
            const message = JSON.parse(JSON.stringify(object));
            const [name, payload] = message.params;
            log.push({ name, payload, time: performance.now() });
            const result = answer(name, payload);
            if (result === undefined) return;
            const reply = { promiseId: message.resultId, result };
            if (config.hold.includes(name)) {
                held.push(reply);
                return;
            }
            replying += 1;
            setTimeout(() => {
                replying -= 1;
                deliver('__juce__complete', reply);
            }, config.latencyMs);
        },
        addEventListener(event, listener) {
            if (!listeners.has(event)) listeners.set(event, []);
            listeners.get(event).push(listener);
            return [event, listeners.get(event).length - 1];
        },
        removeEventListener() {},
    };

    window.__JUCE__ = { backend, initialisationData: { varnel: [config.build] } };
    window.__fakeJuce = {
        log,
        state,
        config,
        nativeState,
        // Host automation: the editor's parameters change, the next frame tells the page.
        automate(values, mode, bypass) {
            setValues(values);
            if (Number.isInteger(mode)) state.mode = mode;
            if (typeof bypass === 'boolean') state.bypass = bypass;
        },
        emitFrame(frames = []) {
            deliver('varnelFrame', Object.assign(nativeState(), { frames }));
        },
        get replying() {
            return replying;
        },
        // Delivers the held replies; returns how many there were.
        release() {
            const replies = held.splice(0);
            for (const reply of replies) deliver('__juce__complete', reply);
            return replies.length;
        },
        complete(promiseId, result) {
            deliver('__juce__complete', { promiseId, result });
        },
    };
})();
