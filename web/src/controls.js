// The controls around the dials: family and character selector, bypass, focus
// view, mix badge, preset name with its dirty mark, and the undo/redo state.
// `refresh` brings all of them (and every dial) up to date from the page state.
import { familyOfMode, characterOfMode, modeFor, reverbFamilies } from './families.js';
import { setFocusIcon } from './icons.js';

export function mixBadgeText(mix) {
    if (mix === 100) return '纯湿';
    if (mix === 0) return '干声';
    return '插入';
}

export function styleTip(name) {
    return `${name}：选择当前空间的${name}风格`;
}

// Writes that leave a node as it is still cost the page a style pass (and a
// layout for a text), so these write only a change.
function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
}

function setProperty(node, name, value) {
    if (node[name] !== value) node[name] = value;
}

function setAttribute(node, name, value) {
    if (node.getAttribute(name) !== value) node.setAttribute(name, value);
}

function setData(node, name, value) {
    if (node.dataset[name] !== value) node.dataset[name] = value;
}

export function createControls(doc, { state, knobs, translate, language, displayName }) {
    const byId = (id) => doc.getElementById(id);
    const instrument = doc.querySelector('.instrument');
    const familyRadios = [...doc.querySelectorAll('input[name="family"]')];
    const styleRadios = [...doc.querySelectorAll('input[name="style"]')];
    const styleNames = [byId('style-0'), byId('style-1')];
    const presetName = byId('preset-name');
    const presetDirty = byId('preset-dirty');
    const mixBadge = byId('mix-badge');
    const bypass = byId('bypass');
    const focus = byId('focus');
    const undo = byId('undo');
    const redo = byId('redo');

    function refreshDirty() {
        setProperty(presetDirty, 'hidden', !state.isDirty());
    }

    function refreshMixBadge() {
        setText(mixBadge, translate(mixBadgeText(state.values.mix), language()));
    }

    function refresh() {
        const family = familyOfMode(state.mode);
        const character = characterOfMode(state.mode);
        const lang = language();
        setData(instrument, 'family', String(family));
        familyRadios.forEach((radio, index) => setProperty(radio, 'checked', index === family));
        styleRadios.forEach((radio, index) => setProperty(radio, 'checked', index === character));
        reverbFamilies[family].characters.forEach((name, index) => {
            setText(styleNames[index], translate(name, lang));
            setData(styleNames[index].parentElement, 'tip', styleTip(name));
        });
        setText(presetName, displayName());
        refreshDirty();
        refreshMixBadge();
        setProperty(undo, 'disabled', state.history.length === 0);
        setProperty(redo, 'disabled', state.future.length === 0);
        setAttribute(bypass, 'aria-pressed', String(state.bypass));
        for (const knob of knobs.values()) knob.update();
    }

    // During a gesture only the touched dial and the marks that depend on it move.
    function refreshValue(key) {
        const knob = knobs.get(key);
        if (knob) knob.update();
        refreshDirty();
        if (key === 'mix') refreshMixBadge();
    }

    familyRadios.forEach((radio, index) => radio.addEventListener('change', () => {
        if (radio.checked) state.selectMode(modeFor(index, 0));
    }));
    styleRadios.forEach((radio, index) => radio.addEventListener('change', () => {
        if (radio.checked) state.selectMode(modeFor(familyOfMode(state.mode), index));
    }));
    bypass.addEventListener('click', () => state.toggleBypass());

    function setFocused(focused) {
        instrument.classList.toggle('focused', focused);
        setFocusIcon(focus, focused);
        const text = focused ? '返回完整界面' : '专注声场';
        focus.dataset.tip = text;
        focus.setAttribute('aria-label', translate(text, language()));
        focus.setAttribute('aria-pressed', String(focused));
    }
    focus.addEventListener('click', () => setFocused(!instrument.classList.contains('focused')));

    return { refresh, refreshValue, setFocused, isFocused: () => instrument.classList.contains('focused') };
}

// A click on a dialog's backdrop (the dialog element itself, outside its box)
// closes it, as do its close buttons.
export function wireDialogs(doc) {
    doc.querySelectorAll('dialog').forEach((dialog) => {
        dialog.addEventListener('click', (event) => {
            if (event.target !== dialog) return;
            const box = dialog.getBoundingClientRect();
            const outside = event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom;
            if (outside) dialog.close();
        });
        const close = dialog.querySelector('.dialog-close');
        if (close) close.addEventListener('click', () => dialog.close());
        // Until a dialog's form has its own handler, a submit must not reload the page.
        dialog.querySelectorAll('form').forEach((form) => form.addEventListener('submit', (event) => event.preventDefault()));
    });
}
