// The display settings (theme, visual display, interface scale, language, tooltip
// language, the particle field's view) and the setters that apply them to the
// page. They change how the page looks, never the sound.
import { storageKeys } from './storage.js';
import { chooseScaleStep, isScaleStep, scaleCeiling, uiScaleSteps, zoomFor } from './scale.js';
import { translate } from './texts.js';
import { tooltipLanguages, views } from './uistate.js';

export const documentTitles = { en: 'Varnel Audio · Reverb', zh: '岚石 · 混响' };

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

// The settings dialog hangs below the settings button, right edges aligned,
// never closer than 8 px to the window's edges.
export function placeSettingsDialog(doc, win) {
    const dialog = doc.getElementById('settings-dialog');
    if (!dialog.open) return;
    const button = doc.getElementById('settings').getBoundingClientRect();
    const clampTo = (value, size, room) => Math.max(8, Math.min(value, room - 8 - size));
    dialog.style.left = `${clampTo(button.right - dialog.offsetWidth, dialog.offsetWidth, win.innerWidth)}px`;
    dialog.style.top = `${clampTo(button.bottom + 12, dialog.offsetHeight, win.innerHeight)}px`;
}

// page: { doc, win, storage, native, isReady, invokeNative, saveUiState, knobs,
//         controls, relabel(language), tooltips, presetBrowser, audioLabel(language),
//         hooks: { theme(theme), visuals(on), language(language), view(view), layout() } }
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

    // The zoom as the style sheet took it, read back once per change: the
    // dials ask for it on every drawing.
    let zoomTaken = Number.parseFloat(app.style.zoom) || 1;
    function currentZoom() {
        return zoomTaken;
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
        zoomTaken = Number.parseFloat(app.style.zoom) || 1;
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
            placeSettingsDialog(doc, win);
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

    function setTooltipLanguage(choice) {
        if (!tooltipLanguages.includes(choice)) return;
        settings.tooltipLanguage = choice;
        checkRadio('tooltip-language', choice);
        page.tooltips.hide();
        storage.write(storageKeys.tooltipLanguage, choice);
    }

    function setLanguage(language) {
        if (language !== 'en' && language !== 'zh') return;
        settings.language = language;
        root.lang = language === 'en' ? 'en' : 'zh-CN';
        doc.title = documentTitles[language];

        page.relabel(language);
        checkRadio('language', language);
        // Icon-only buttons are named by their tip.
        doc.querySelectorAll('.icon-button[data-tip]').forEach((button) => {
            button.setAttribute('aria-label', translate(button.dataset.tip, language));
        });
        for (const knob of knobs.values()) knob.setLanguage(language);
        if (native && page.audioLabel) page.audioLabel(language);
        if (hooks.language) hooks.language(language);

        page.tooltips.hide();
        page.controls.refresh();
        page.presetBrowser.refresh();
        win.requestAnimationFrame(() => placeSettingsDialog(doc, win));
        storage.write(storageKeys.language, language);
    }

    function selectView(view) {
        if (!views.includes(view)) return;
        settings.view = view;
        if (hooks.view) hooks.view(view);
        checkRadio('view', view);
        byId('input-legend').hidden = view === 'wet';
        byId('wet-legend').hidden = view === 'dry';
    }

    return { setTheme, setUiScale, setVisualsEnabled, setTooltipLanguage, setLanguage, selectView, currentZoom };
}

// The settings dialog with its help and about pages, and the controls inside it.
export function wireSettingsDialogs(doc, win, api, { settings, tooltips }) {
    const byId = (id) => doc.getElementById(id);
    const settingsDialog = byId('settings-dialog');
    const radios = (name) => [...doc.querySelectorAll(`input[name="${name}"]`)];
    const onChoice = (name, apply) => radios(name).forEach((radio) => radio.addEventListener('change', () => {
        if (radio.checked) apply(radio.value);
    }));

    function openSettings() {
        tooltips.hide();
        settingsDialog.showModal();
        placeSettingsDialog(doc, win);
    }
    const goTo = (from, to) => () => {
        from.close();
        if (to === settingsDialog) openSettings();
        else to.showModal();
    };

    byId('settings').addEventListener('click', openSettings);
    byId('open-help').addEventListener('click', goTo(settingsDialog, byId('help-dialog')));
    byId('open-about').addEventListener('click', goTo(settingsDialog, byId('about-dialog')));
    byId('help-back').addEventListener('click', goTo(byId('help-dialog'), settingsDialog));
    byId('about-back').addEventListener('click', goTo(byId('about-dialog'), settingsDialog));

    onChoice('appearance', api.setTheme);
    onChoice('language', api.setLanguage);
    onChoice('scale', (value) => api.setUiScale(Number(value)));
    onChoice('tooltip-language', api.setTooltipLanguage);
    const storedTip = doc.querySelector(`input[name="tooltip-language"][value="${settings.tooltipLanguage}"]`);
    if (storedTip) storedTip.checked = true;
    onChoice('view', api.selectView);
    byId('visuals-enabled').addEventListener('change', (event) => api.setVisualsEnabled(event.target.checked));
    byId('reset-window').addEventListener('click', () => api.setUiScale(1));
}
