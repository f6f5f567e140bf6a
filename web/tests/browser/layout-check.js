// Runs inside the page: finds controls that leave their section or the page,
// controls that overlap each other, and text that is cut off. Returns a list of
// readable findings, empty when the layout is sound.
export function findLayoutFaults() {
    const tolerance = 0.5;
    const faults = [];
    const app = document.getElementById('app');
    const appBox = app.getBoundingClientRect();
    // Texts for assistive technology only are clipped to nothing on purpose.
    const screenReaderOnly = (element) => getComputedStyle(element).clipPath === 'inset(50%)';
    const visible = (element) => element.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true })
        && element.getBoundingClientRect().width > 1 && element.getBoundingClientRect().height > 1
        && !screenReaderOnly(element);
    const name = (element) => {
        const id = element.id ? `#${element.id}` : '';
        const classes = element.classList.length ? `.${[...element.classList].join('.')}` : '';
        const knob = element.closest('[data-knob]');
        return `${element.localName}${id}${classes}${knob && !id ? ` in ${knob.dataset.knob}` : ''}`;
    };
    const inside = (inner, outer, slack = tolerance) => inner.left >= outer.left - slack && inner.right <= outer.right + slack
        && inner.top >= outer.top - slack && inner.bottom <= outer.bottom + slack;

    const controlSelector = [
        'button', '.compare label', '.families label', '.styles label', '.views label', '.dial', '.knob-field',
        '.knob-label', '.knob-unit', '.mix-badge', '.meter', '.brand', '.scene-caption', '.scene-legend > span',
        '.spectrum-key > span', '.detail-group > legend', '.meter-titles span',
    ].join(',');
    const sectionSelector = '.topbar, .modebar, .stage, .meters, .main-controls, .detail-group, .transport';
    const controls = [...app.querySelectorAll(controlSelector)].filter(visible);

    for (const control of controls) {
        const box = control.getBoundingClientRect();
        if (!inside(box, appBox)) faults.push(`${name(control)} leaves the page`);
        const section = control.parentElement.closest(sectionSelector);
        if (section && !inside(box, section.getBoundingClientRect())) faults.push(`${name(control)} leaves ${name(section)}`);
    }

    for (let i = 0; i < controls.length; i += 1) {
        for (let j = i + 1; j < controls.length; j += 1) {
            const a = controls[i];
            const b = controls[j];
            if (a.contains(b) || b.contains(a)) continue;
            const p = a.getBoundingClientRect();
            const q = b.getBoundingClientRect();
            const width = Math.min(p.right, q.right) - Math.max(p.left, q.left);
            const height = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
            if (width > tolerance && height > tolerance) faults.push(`${name(a)} overlaps ${name(b)}`);
        }
    }

    // Text: every line box must lie inside the nearest box that clips it, and a
    // box that hides its overflow must not have more text than room.
    const clipBox = (element) => {
        for (let node = element; node && node !== document.documentElement; node = node.parentElement) {
            const style = getComputedStyle(node);
            if (style.overflowX !== 'visible' || style.overflowY !== 'visible') return node.getBoundingClientRect();
        }
        return { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    };
    const walker = document.createTreeWalker(app, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const parent = node.parentElement;
        if (!node.textContent.trim() || !visible(parent)) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const clip = clipBox(parent);
        // A box collapsed to nothing hides its text on purpose.
        if (clip.right - clip.left < 1 || clip.bottom - clip.top < 1) continue;
        // The font's content area may stand above and below a tighter line box
        // without any glyph being cut.
        const lineHeight = parseFloat(getComputedStyle(parent).lineHeight);
        for (const rect of range.getClientRects()) {
            const slack = Number.isFinite(lineHeight) ? Math.max(0, (rect.height - lineHeight) / 2) : 0;
            const glyphs = { left: rect.left, right: rect.right, top: rect.top + slack, bottom: rect.bottom - slack };
            // Text boxes are snapped to whole pixels.
            if (rect.width > 0 && !inside(glyphs, clip, 1)) faults.push(`text "${node.textContent.trim()}" of ${name(parent)} is cut off`);
        }
        const style = getComputedStyle(parent);
        if ((style.overflowX !== 'visible') && parent.scrollWidth > parent.clientWidth + 1) {
            faults.push(`text "${node.textContent.trim()}" of ${name(parent)} does not fit`);
        }
    }

    // Titles side by side: their texts keep a visible space between them.
    const textBox = (element) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        return range.getBoundingClientRect();
    };
    for (const row of app.querySelectorAll('.meter-titles')) {
        const titles = [...row.children].filter(visible);
        for (let i = 1; i < titles.length; i += 1) {
            const gap = textBox(titles[i]).left - textBox(titles[i - 1]).right;
            if (gap < 2.5) faults.push(`text of ${name(titles[i - 1])} runs into ${name(titles[i])} (${gap.toFixed(1)} px apart)`);
        }
    }

    // Read-out fields: the shown value must fit the field's content box.
    const canvas = document.createElement('canvas').getContext('2d');
    for (const field of app.querySelectorAll('input.knob-field')) {
        if (!visible(field)) continue;
        const style = getComputedStyle(field);
        canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        if (canvas.measureText(field.value).width > room + tolerance) faults.push(`value "${field.value}" does not fit ${name(field)}`);
    }
    return [...new Set(faults)];
}

// Runs inside the page: text under the element with the given id (a dialog, the
// whole page) that is cut off by a box that clips it, or that overflows a box
// that hides its overflow. Returns readable findings, empty when every text shows.
export function findClippedText(rootId) {
    const faults = [];
    const root = document.getElementById(rootId);
    const visible = (element) => element.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true })
        && getComputedStyle(element).clipPath !== 'inset(50%)';
    const describe = (element) => `${element.localName}${element.id ? `#${element.id}` : ''}${element.classList.length ? `.${[...element.classList].join('.')}` : ''}`;
    // A box that scrolls vertically (a list, a tall dialog) hides nothing the
    // user cannot scroll to; only its sides clip.
    const clipBox = (element) => {
        for (let node = element; node && node !== document.documentElement; node = node.parentElement) {
            const style = getComputedStyle(node);
            if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
                const box = node.getBoundingClientRect();
                const scrolls = style.overflowY === 'auto' || style.overflowY === 'scroll';
                return scrolls ? { left: box.left, right: box.right, top: -Infinity, bottom: Infinity } : box;
            }
        }
        return { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    };
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const parent = node.parentElement;
        const text = node.textContent.trim();
        if (!text || !visible(parent)) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const clip = clipBox(parent);
        const lineHeight = parseFloat(getComputedStyle(parent).lineHeight);
        for (const rect of range.getClientRects()) {
            if (rect.width === 0) continue;
            const slack = Number.isFinite(lineHeight) ? Math.max(0, (rect.height - lineHeight) / 2) : 0;
            const outside = rect.left < clip.left - 1 || rect.right > clip.right + 1
                || rect.top + slack < clip.top - 1 || rect.bottom - slack > clip.bottom + 1;
            if (outside) faults.push(`text "${text}" of ${describe(parent)} is cut off`);
        }
        const style = getComputedStyle(parent);
        if (style.overflowX !== 'visible' && parent.scrollWidth > parent.clientWidth + 1) faults.push(`text "${text}" of ${describe(parent)} does not fit`);
    }
    return [...new Set(faults)];
}
