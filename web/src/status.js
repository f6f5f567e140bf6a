// The line above the particle field that says what the reverb is doing:
// bypassed, playing, ringing out, or waiting for sound.
export const tailThreshold = 0.00003;

export function statusText({ bypass, playing, wet }) {
    if (bypass) return '旁通';
    if (playing) return '播放中';
    if (wet > tailThreshold) return '尾音';
    return '静候声音';
}

export function isLive({ playing, wet }) {
    return playing || wet > tailThreshold;
}

// `update` takes the particle field's reports; `render` re-evaluates the
// text (a language change, for one).
export function createStatusLine(doc, { translate, language, isBypassed, isPlaying }) {
    const text = doc.getElementById('status');
    const dot = doc.querySelector('.status-dot');
    let wet = 0;
    let reported = false;

    // Written only when it changes: every new text lays out and paints the
    // line, and the field reports five times a second.
    function show(next) {
        if (text.textContent !== next) text.textContent = next;
    }

    function render() {
        if (!reported) {
            show(translate('静候声音', language()));
            return;
        }
        const current = { bypass: isBypassed(), playing: isPlaying(), wet };
        show(translate(statusText(current), language()));
        dot.classList.toggle('live', isLive(current));
    }

    function update(report) {
        wet = Number.isFinite(report.wet) ? report.wet : 0;
        reported = true;
        render();
    }

    return { update, render };
}
