// The part of the page that shows the audio: meters, status line and the
// particle field, fed by the meter frames of "varnelFrame". The setting
// hooks (theme, visual display, layout, language) end up here too.
import { presetValueOrder } from './parameters.js';
import { createMeters } from './meters.js';
import { createFrameFeed } from './frame-feed.js';
import { createStatusLine } from './status.js';
import { SoundFieldScene, contextLostText } from './field/scene.js';
import { selectThreeRuntime } from './field/runtime.js';

export const fieldFailedText = '未能启动三维画面，请使用支持图形加速的浏览器。';
const canvasLabel = '三维生命声场';

// The page's current values as the field reads them: bypassed, the reverb
// is silent, so the field sees a mix of 0.
export function fieldParameterView(state) {
    const view = {};
    for (const key of presetValueOrder) {
        Object.defineProperty(view, key, {
            enumerable: true,
            get: key === 'mix' ? () => (state.bypass ? 0 : state.values.mix) : () => state.values[key],
        });
    }
    return view;
}

export function fieldAppearance(theme) {
    return { exposure: 1.4, saturation: 1.4, pearl: 0.025, surface: theme === 'light' ? 'water' : 'dust' };
}

// notifications: { show(text), withdraw(text) }
export function createSoundDisplay({ doc, win, state, translate, language, notifications, clock = () => win.performance.now() }) {
    const meters = createMeters(doc, { clock, win });
    let feed = null;
    let scene = null;
    let fieldFailed = false;
    let visualsOn = true;
    let view = 'overlay';
    let theme = doc.documentElement.dataset.theme === 'dark' ? 'dark' : 'light';
    const status = createStatusLine(doc, {
        translate,
        language,
        isBypassed: () => state.bypass,
        isPlaying: () => Boolean(feed && feed.playing),
    });

    function report(message) {
        if ('error' in message) {
            if (message.error) notifications.show(message.error);
            else notifications.withdraw(contextLostText);
            return;
        }
        status.update(message);
    }

    // Builds the field in the stage; without graphics acceleration the page
    // runs on without it and says so.
    function startField(stage, seconds) {
        try {
            scene = new SoundFieldScene(stage, fieldParameterView(state), seconds, report, fieldAppearance(theme), {
                three: selectThreeRuntime(doc),
                win,
            });
            scene.canvas.setAttribute('aria-label', translate(canvasLabel, language()));
            scene.setView(view);
            if (!visualsOn) scene.setEnabled(false);
        } catch {
            for (const canvas of stage.querySelectorAll(':scope > canvas')) canvas.remove();
            scene = null;
            fieldFailed = true;
            notifications.show(fieldFailedText);
        }
        return scene;
    }

    // The frame listener's way in; the silence timing starts here. The
    // meters take every frame of an event and are drawn once, after the last.
    function listenFrames() {
        let delivered = false;
        feed = createFrameFeed({
            clock: () => clock() / 1000,
            deliver(frame) {
                if (scene) scene.ingest(frame);
                meters.ingestQuietly(frame);
                delivered = true;
            },
        });
        return (frames) => {
            delivered = false;
            feed.receive(frames);
            if (delivered) meters.drawMeters();
        };
    }

    const hooks = {
        theme(next) {
            theme = next;
            if (scene) scene.setAppearance(fieldAppearance(next));
        },
        visuals(on) {
            visualsOn = on;
            if (scene) scene.setEnabled(on);
        },
        layout() {
            if (scene) scene.resize();
        },
        view(next) {
            view = next;
            if (scene) scene.setView(next);
        },
        // A language change clears the notification line, which at start-up
        // (the stored language, then the project's) would take the only word
        // that the field could not start; it is said again in the new language.
        language(next) {
            if (scene) scene.canvas.setAttribute('aria-label', translate(canvasLabel, next));
            if (fieldFailed) notifications.show(fieldFailedText);
            status.render();
        },
    };

    return {
        meters,
        hooks,
        startField,
        listenFrames,
        get scene() {
            return scene;
        },
    };
}
