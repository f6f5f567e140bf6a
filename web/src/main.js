// Start-up of the page, in order: tables, bridge, state, markup, controls,
// settings, then (inside the plug-in) the conversation with the editor.
import '../styles/studio.css';
import { knobDefinitionByKey } from './parameters.js';
import { builtInPresets, isValidPreset, readBrowserPresets } from './presets.js';
import { createNativeBridge, markNativeRoot } from './bridge.js';
import { CommandQueue } from './queue.js';
import { StudioState } from './state.js';
import { createStorage } from './storage.js';
import { createSettings, readStoredSettings, wireSettingsDialogs } from './settings.js';
import { buildUiState, readInterfaceState } from './uistate.js';
import { bindPageTranslations } from './binder.js';
import { createTooltips } from './tooltips.js';
import { createPresetBrowser } from './preset-browser.js';
import { createPresetSaving } from './preset-save.js';
import { createHistoryControls } from './history-controls.js';
import { mountInterface } from './template.js';
import { installIcons } from './icons.js';
import { Knob } from './knob.js';
import { createControls, wireDialogs } from './controls.js';
import { createNotifier } from './notification.js';
import { localizePresetName, translate } from './texts.js';
import { parameterTipsChinese } from './dictionaries.js';
import { createAudioState, frameAudioLabel, languageAudioLabel } from './audio-state.js';
import { createFrameListener } from './frames.js';
import { initializeNative } from './startup.js';
import { createSoundDisplay } from './sound.js';

const win = window;
const doc = document;
const root = doc.documentElement;
const clock = () => win.performance.now();

// Bridge and queue.
const bridge = createNativeBridge(win);
const native = bridge.isNativeHost;
if (native) markNativeRoot(doc);
let nativeReady = false;
const isReady = () => nativeReady;

// State and stored settings.
const state = new StudioState(builtInPresets);
const storage = createStorage(win);
const settings = readStoredSettings(storage);
state.myPresets.push(...readBrowserPresets(storage));
const language = () => settings.language;

let notifier = null;
const notify = (text) => notifier && notifier.showNotification(text);
const queue = new CommandQueue({
    send: bridge.invokeNative,
    onState: (reply) => state.adoptReply(reply),
    onError: (error) => notify(error.message),
});

function saveUiState() {
    if (!nativeReady) return;
    bridge.invokeNative('ui', buildUiState(state, settings)).catch((error) => notify(error.message));
}

// Markup.
const app = doc.getElementById('app');
mountInterface(doc, app);
installIcons(doc);
notifier = createNotifier(doc.getElementById('notification'), { translate, language, win });

// Dials, in document order.
const knobs = new Map();
let settingsApi = null;
const knobPage = {
    getValue: (key) => state.values[key],
    setParameter: (key, value) => state.setParameter(key, value),
    beginEdit: () => state.beginEdit(),
    endEdit: () => state.endEdit(),
    translate,
    describe: (label) => parameterTipsChinese[label] || '',
    getZoom: () => (settingsApi ? settingsApi.currentZoom() : 1),
    language: settings.language,
};
doc.querySelectorAll('.knob[data-knob]').forEach((element) => {
    const key = element.dataset.knob;
    knobs.set(key, new Knob(element, knobDefinitionByKey[key], knobPage));
});
doc.addEventListener('invalid-value', (event) => notify(event.detail));
// Dials drawn before the style sheet arrived get their colours now.
win.addEventListener('load', () => { for (const knob of knobs.values()) knob.draw(); });

function displayName() {
    const entry = state.findPreset(state.presetId);
    return entry ? localizePresetName(entry, settings.language) : translate(state.presetName, settings.language);
}

const controls = createControls(doc, { state, knobs, translate, language, displayName });
state.connect({ isReady, queue, refreshControls: controls.refresh, refreshValue: controls.refreshValue, saveUiState });
const relabel = bindPageTranslations(doc.body);
const tooltips = createTooltips(doc, win, settings);
const presetBrowser = createPresetBrowser(doc, { state, language });
const historyControls = createHistoryControls(doc, { state, notify, translate, language });
let audioChannels = 2;

// Meters, status line and (below) the particle field.
const sound = createSoundDisplay({
    doc, win, state, translate, language, clock,
    notifications: { show: notify, withdraw: (text) => notifier.withdraw(text) },
});

settingsApi = createSettings(settings, {
    doc, win, storage, native, isReady, knobs, controls, saveUiState, relabel, tooltips, presetBrowser,
    invokeNative: bridge.invokeNative,
    audioLabel: (lang) => {
        doc.getElementById('audio-state').textContent = languageAudioLabel(audio.context.sampleRate, audioChannels, lang);
    },
    hooks: { ...sound.hooks, language: (lang) => { notifier.hide(); sound.hooks.language(lang); } },
});
settingsApi.setTheme(settings.theme);

// Audio state.
const audio = createAudioState(clock);
// The particle field is built on the next turn, once "initialize" has gone
// out: setting up its graphics would otherwise hold the request back, and no
// frame can reach the field before the reply.
win.setTimeout(() => sound.startField(doc.getElementById('stage'), () => audio.context.currentTime), 0);

// Handlers.
wireDialogs(doc);
wireSettingsDialogs(doc, win, settingsApi, { settings, tooltips });
createPresetSaving(doc, {
    state, native, queue, storage, notify, saveUiState, displayName, translate, language,
    invokeNative: bridge.invokeNative,
    newId: () => win.crypto.randomUUID(),
});
doc.getElementById('visual-toggle').addEventListener('click', () => settingsApi.setVisualsEnabled(!settings.visualsEnabled));
settingsApi.setVisualsEnabled(settings.visualsEnabled, false);
win.addEventListener('resize', () => settingsApi.setUiScale(settings.uiScale, false));
settingsApi.setLanguage(settings.language);
controls.refresh();

const studio = {
    audio,
    get scene() {
        return sound.scene;
    },
    parameters: state.values,
    snapshot: () => state.snapshot(),
    loadPreset: (entry) => { if (isValidPreset(entry)) state.loadPreset(entry); },
    presets: state.factoryPresets,
    setTheme: settingsApi.setTheme,
    setUiScale: settingsApi.setUiScale,
    setLanguage: settingsApi.setLanguage,
};
win.__varnelStudio = studio;

// Inside the plug-in: the conversation with the editor.
if (native) {
    const transport = doc.getElementById('transport');
    const audioLabel = doc.getElementById('audio-state');
    [...transport.childNodes].forEach((node) => { if (node !== audioLabel) node.remove(); });
    // A frame's meter data goes to the meters and the particle field; its
    // state and audio set-up are handled here.
    bridge.onNativeFrame(createFrameListener({
        isReady,
        queue,
        state,
        onFrames: sound.listenFrames(),
        audioState: (sampleRate, channels) => {
            if (!Number.isFinite(sampleRate) || sampleRate <= 0) return;
            audio.context.sampleRate = sampleRate;
            audioChannels = channels;
            // Only a change is written: every write of a text costs a layout.
            const text = frameAudioLabel(sampleRate, channels);
            if (audioLabel.textContent !== text) audioLabel.textContent = text;
        },
    }));
    // Every click or change is worth keeping with the project, once its own
    // handlers have run.
    let saveScheduled = false;
    const scheduleSave = () => {
        if (saveScheduled) return;
        saveScheduled = true;
        win.setTimeout(() => {
            saveScheduled = false;
            saveUiState();
        }, 0);
    };
    doc.addEventListener('click', scheduleSave);
    doc.addEventListener('change', scheduleSave);

    initializeNative({
        invokeNative: bridge.invokeNative,
        state,
        doc,
        readReply(reply) {
            audioChannels = reply.channels;
            readInterfaceState(reply, { state, settings, showSlot: historyControls.showSlot, ...settingsApi });
        },
        onReady() {
            nativeReady = true;
            root.classList.remove('native-loading');
            controls.refresh();
            saveUiState();
            studio.nativeReady = true;
        },
        onFailure(error) {
            root.classList.remove('native-loading');
            notify(error.message);
        },
    });
}

// The zoom goes last, still before the first frame: reading the window's size
// lays the whole page out, which would otherwise hold "initialize" back.
settingsApi.setUiScale(settings.uiScale, false);
