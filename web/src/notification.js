// The notification line at the bottom of the page: one short message at a time,
// gone 3.5 s after the latest one. Set as text, so an editor's message can never
// become markup.
export const notificationMs = 3500;

export function createNotifier(element, { translate, language, win = element.ownerDocument.defaultView }) {
    let timer = null;

    function hide() {
        if (timer !== null) win.clearTimeout(timer);
        timer = null;
        element.hidden = true;
    }

    function showNotification(text) {
        element.textContent = translate(String(text), language());
        element.hidden = false;
        if (timer !== null) win.clearTimeout(timer);
        timer = win.setTimeout(hide, notificationMs);
    }

    // Hides the line only while it still shows this text.
    function withdraw(text) {
        if (!element.hidden && element.textContent === translate(String(text), language())) hide();
    }

    return { showNotification, hide, withdraw };
}
