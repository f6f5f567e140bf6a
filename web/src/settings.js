// The display settings (theme, visual display, interface scale, language) and the
// setters that apply them to the page. They change how the page looks, never the
// sound.
import { storageKeys } from './storage.js';
import { chooseScaleStep, isScaleStep, scaleCeiling, uiScaleSteps, zoomFor } from './scale.js';

const tooltipLanguages = ['auto', 'en', 'zh', 'off'];

export function readStoredSettings(storage) {
    const scale = Number(storage.read(storageKeys.scale));
    const tooltip = storage.read(storageKeys.tooltipLanguage);
    return {
        theme: storage.read(storageKeys.theme) === 'dark' ? 'dark' : 'light',
        visualsEnabled: storage.read(storageKeys.visuals) !== 'off',
        uiScale: isScaleStep(scale) ? scale : 1,
        language: storage.read(storageKeys.language) === 'zh' ? 'zh' : 'en',
        tooltipLanguage: tooltipLanguages.includes(tooltip) ? tooltip
            : (storage.read(storageKeys.legacyTips) === 'off' ? 'off' : 'auto'),
        view: 'overlay',
    };
}

// page: { doc, win, storage, native, isReady, invokeNative, saveUiState, knobs,
//         controls, hooks: { theme(theme), visuals(on), language(language), layout() } }
export function createSettings(settings, page) {
    const { doc, win, storage, native, knobs } = page;
    const root = doc.documentElement;
    const app = doc.getElementById('app');
    const byId = (id) => doc.getElementById(id);
    const hooks = page.hooks || {};
    const checkRadio = (name, value) => {
        const radio = doc.querySelector(`input[name="${name}"][value="${value}"]`);
        if (radio) radio.checked = true;
    };
    const redrawKnobs = () => { for (const knob of knobs.values()) knob.draw(); };

    function currentZoom() {
        return Number.parseFloat(app.style.zoom) || 1;
    }

    function setTheme(theme) {
        if (theme !== 'dark' && theme !== 'light') return;
        settings.theme = theme;
        root.dataset.theme = theme;
        if (hooks.theme) hooks.theme(theme);
        checkRadio('appearance', theme);
        storage.write(storageKeys.theme, theme);
        redrawKnobs();
    }

    function setUiScale(step, send = true) {
        if (!isScaleStep(step)) return;
        const ceiling = scaleCeiling(native, win.innerWidth);
        const chosen = chooseScaleStep(step, ceiling);
        settings.uiScale = chosen;
        const zoom = zoomFor({
            native, step: chosen, viewportWidth: win.innerWidth, viewportHeight: win.innerHeight,
            visualsEnabled: settings.visualsEnabled,
        });
        app.style.zoom = String(zoom);
        checkRadio('scale', chosen);
        for (const value of uiScaleSteps) {
            const radio = doc.querySelector(`input[name="scale"][value="${value}"]`);
            if (radio) radio.disabled = value > ceiling;
        }
        const note = byId('scale-note');
        if (note) note.hidden = !(ceiling < 1.5);
        storage.write(storageKeys.scale, chosen);
        if (native && send) {
            page.invokeNative('resize', { scale: chosen, visualsEnabled: settings.visualsEnabled }).catch(() => {});
            page.saveUiState();
        }
        win.requestAnimationFrame(() => {
            redrawKnobs();
            if (hooks.layout) hooks.layout();
        });
    }

    function setVisualsEnabled(on, resize = true) {
        const enabled = on === true;
        settings.visualsEnabled = enabled;
        if (hooks.visuals) hooks.visuals(enabled);
        for (const element of [byId('stage'), doc.querySelector('.instrument'), root]) {
            element.classList.toggle('visuals-off', !enabled);
        }
        const toggle = byId('visual-toggle');
        toggle.setAttribute('aria-pressed', String(enabled));
        const checkbox = byId('visuals-enabled');
        if (checkbox) checkbox.checked = enabled;
        const meters = byId('meters');
        if (enabled) byId('sound-section').append(meters);
        else doc.querySelector('.reverb-workspace').append(meters);
        if (!enabled && page.controls.isFocused()) page.controls.setFocused(false);
        storage.write(storageKeys.visuals, enabled ? 'on' : 'off');
        if (resize) setUiScale(settings.uiScale, native && page.isReady());
    }

    function setLanguage(language) {
        if (language !== 'en' && language !== 'zh') return;
        settings.language = language;
        root.lang = language === 'en' ? 'en' : 'zh-CN';
        checkRadio('language', language);
        for (const knob of knobs.values()) knob.setLanguage(language);
        if (hooks.language) hooks.language(language);
        page.controls.refresh();
        storage.write(storageKeys.language, language);
    }

    return { setTheme, setUiScale, setVisualsEnabled, setLanguage, currentZoom };
}
