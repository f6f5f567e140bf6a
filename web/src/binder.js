// Re-labels the static markup in the interface language. The Chinese texts are
// captured once, when the markup is fresh, so switching back and forth always
// translates from the authored text. Parts of the page that the code writes
// itself (preset names, status, notifications, tips) are left to that code.
import { uiTextEnglish } from './dictionaries.js';
import { translate } from './texts.js';

const ownTextIds = new Set([
    'preset-name', 'preset-list', 'style-0', 'style-1', 'mix-badge', 'status', 'audio-state', 'notification', 'tooltip',
]);
const skippedElements = new Set(['script', 'style']);
// Icon buttons are named from their tip, dials and read-outs by their control.
const ownLabelSelector = '.icon-button, .dial, .knob-field';
const labelAttributes = ['aria-label', 'placeholder'];

function ownsItsText(node, root) {
    for (let element = node.parentElement; element; element = element.parentElement) {
        if (skippedElements.has(element.localName) || ownTextIds.has(element.id)) return true;
        if (element === root) return false;
    }
    return false;
}

export function bindPageTranslations(root) {
    const doc = root.ownerDocument;
    const relabellers = [];

    const walker = doc.createTreeWalker(root, doc.defaultView.NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.nodeValue;
        const key = text.trim();
        if (!key || !Object.hasOwn(uiTextEnglish, key) || ownsItsText(node, root)) continue;
        const start = text.indexOf(key);
        const before = text.slice(0, start);
        const after = text.slice(start + key.length);
        relabellers.push((language) => { node.nodeValue = `${before}${translate(key, language)}${after}`; });
    }

    const labelled = [root, ...root.querySelectorAll(labelAttributes.map((name) => `[${name}]`).join(','))];
    for (const element of labelled) {
        if (element.matches(ownLabelSelector)) continue;
        for (const name of labelAttributes) {
            if (!element.hasAttribute(name)) continue;
            const initial = element.getAttribute(name);
            relabellers.push((language) => element.setAttribute(name, translate(initial, language)));
        }
    }

    return (language) => {
        for (const relabel of relabellers) relabel(language);
    };
}
