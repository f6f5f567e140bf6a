// Modal dialogs for engines without <dialog>: every dialog is registered with the
// polyfill, also the ones the page adds after start-up.
import dialogPolyfill from 'dialog-polyfill';

export function registerDialogs(root) {
    if (!root) return;
    if (root.localName === 'dialog') dialogPolyfill.registerDialog(root);
    if (root.querySelectorAll) root.querySelectorAll('dialog').forEach((dialog) => dialogPolyfill.registerDialog(dialog));
}

export function watchForDialogs(doc) {
    const hasNativeModals = typeof doc.createElement('dialog').showModal === 'function';
    if (hasNativeModals || typeof MutationObserver === 'undefined') return;
    const observer = new MutationObserver((records) => {
        for (const record of records) record.addedNodes.forEach((node) => registerDialogs(node));
    });
    observer.observe(doc.documentElement, { childList: true, subtree: true });
}
