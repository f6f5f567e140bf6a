// Undo and redo (buttons and keyboard shortcuts) and the A/B comparison: the two
// "compare" radios and the button that copies the current slot into the other.
import { otherSlot } from './state.js';

const textFieldTypes = new Set(['text', 'search', 'email', 'number', 'password', 'tel', 'url']);

// Whether the focus is where the keys belong to the element itself (a text field
// keeps its own undo).
export function isTextEntry(element) {
    if (!element) return false;
    const name = element.localName;
    if (name === 'textarea' || name === 'select') return true;
    if (name === 'input') return textFieldTypes.has((element.getAttribute('type') || 'text').toLowerCase());
    return Boolean(element.isContentEditable);
}

// Command or Ctrl with Z undoes, with Shift redoes; Command or Ctrl with Y redoes.
// Alt turns every one of them off.
export function shortcutAction(event) {
    if (!(event.metaKey || event.ctrlKey) || event.altKey) return null;
    const key = String(event.key).toLowerCase();
    if (key === 'z') return event.shiftKey ? 'redo' : 'undo';
    if (key === 'y' && !event.shiftKey) return 'redo';
    return null;
}

export function createHistoryControls(doc, { state, notify, translate, language }) {
    const byId = (id) => doc.getElementById(id);
    const buttons = { undo: byId('undo'), redo: byId('redo') };
    const copy = byId('copy');
    const compareRadios = [...doc.querySelectorAll('input[name="compare"]')];

    // The radio of the current slot, and the copy button naming the other one.
    function showSlot(slot) {
        compareRadios.forEach((radio) => { radio.checked = radio.value === slot; });
        const text = `复制到 ${otherSlot(slot)}`;
        copy.dataset.tip = text;
        copy.setAttribute('aria-label', translate(text, language()));
    }

    buttons.undo.addEventListener('click', () => state.undo());
    buttons.redo.addEventListener('click', () => state.redo());
    compareRadios.forEach((radio) => radio.addEventListener('change', () => {
        if (!radio.checked || !state.switchSlot(radio.value)) return;
        showSlot(state.slot);
        state.link.refreshControls();
    }));
    copy.addEventListener('click', () => notify(`已复制到 ${state.copyToOtherSlot()}`));

    doc.addEventListener('keydown', (event) => {
        const action = shortcutAction(event);
        if (!action || isTextEntry(doc.activeElement) || doc.querySelector('dialog[open]')) return;
        event.preventDefault();
        const button = buttons[action];
        if (!button.disabled) button.click();
    });

    return { showSlot };
}
