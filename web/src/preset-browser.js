// Preset browsing: the previous and next buttons step through the factory list
// followed by the "My" list; the presets dialog lists them with a search field and
// family filters. Names go in as text, so a user preset's name is never markup.
import { Check } from 'lucide';
import { familyOfMode } from './families.js';
import { icon } from './icons.js';
import { localizePresetName, translate } from './texts.js';

export const allFamilies = -1;
export const myPresetsFilter = 4;

export function browsingList(state) {
    return [...state.factoryPresets, ...state.myPresets];
}

// The entry one step (direction +1 or −1) from the current preset; from a state
// that is not a preset, next is the second entry and previous the last.
export function neighbourPreset(list, presetId, direction) {
    const n = list.length;
    if (n === 0) return null;
    const index = list.findIndex((entry) => entry.id === presetId);
    return list[(Math.max(0, index) + direction + n) % n];
}

export function presetQualifies(entry, filter, search) {
    const inFilter = filter === allFamilies
        || (filter === myPresetsFilter && Boolean(entry.user))
        || filter === familyOfMode(entry.mode);
    if (!inFilter) return false;
    const text = search.trim().toLowerCase();
    return entry.name.toLowerCase().includes(text) || localizePresetName(entry, 'en').toLowerCase().includes(text);
}

// "3.99 s · Insert 24.8%" or "2.10 s · 100% wet".
export function presetMeta(entry, language) {
    const { decay, mix } = entry.values;
    const blend = mix === 100 ? translate('纯湿', language) : `${translate('插入', language)} ${mix}%`;
    return `${decay.toFixed(2)} ${translate('秒', language)} · ${blend}`;
}

export function createPresetBrowser(doc, { state, language }) {
    const byId = (id) => doc.getElementById(id);
    const dialog = byId('preset-dialog');
    const search = byId('preset-search');
    const list = byId('preset-list');
    const filterRadios = [...doc.querySelectorAll('input[name="preset-filter"]')];

    const step = (direction) => {
        const entry = neighbourPreset(browsingList(state), state.presetId, direction);
        if (entry) state.loadPreset(entry);
    };
    byId('previous').addEventListener('click', () => step(-1));
    byId('next').addEventListener('click', () => step(1));

    function currentFilter() {
        const checked = filterRadios.find((radio) => radio.checked);
        return checked ? Number(checked.value) : allFamilies;
    }

    function item(entry, lang) {
        const name = localizePresetName(entry, lang);
        const current = entry.id === state.presetId;
        const button = doc.createElement('button');
        button.type = 'button';
        button.className = 'preset-item';
        button.setAttribute('aria-label', name);
        button.setAttribute('aria-current', String(current));
        const title = doc.createElement('span');
        title.className = 'preset-item-name';
        title.textContent = name;
        const meta = doc.createElement('span');
        meta.className = 'preset-meta';
        meta.textContent = presetMeta(entry, lang);
        button.append(title, meta);
        if (current) button.append(icon(Check, 14));
        button.addEventListener('click', () => {
            state.loadPreset(entry);
            dialog.close();
        });
        return button;
    }

    function render() {
        const lang = language();
        const filter = currentFilter();
        const shown = browsingList(state).filter((entry) => presetQualifies(entry, filter, search.value));
        if (shown.length === 0) {
            const empty = doc.createElement('p');
            empty.className = 'empty';
            empty.textContent = translate('没有匹配的预设', lang);
            list.replaceChildren(empty);
        } else {
            list.replaceChildren(...shown.map((entry) => item(entry, lang)));
        }
    }

    byId('preset-open').addEventListener('click', () => {
        render();
        dialog.showModal();
        search.focus();
    });
    search.addEventListener('input', render);
    filterRadios.forEach((radio) => radio.addEventListener('change', render));

    // A language change while the dialog is open shows the names in the new language.
    return { refresh() { if (dialog.open) render(); } };
}
