// Flex-box gaps for engines that lay flex items out without them. The style sheet
// states every flex gap twice: as `gap` and as the custom properties
// --varnel-flex-gap-x / --varnel-flex-gap-y. Where `gap` does nothing, the gaps
// are rebuilt from those properties as margins on the items, line by line.

const sides = { left: 'margin-left', right: 'margin-right', top: 'margin-top', bottom: 'margin-bottom' };

function probeNeedsFallback(win) {
    const doc = win.document;
    if (win.__VARNEL_FORCE_LEGACY_FLEX_GAP === true) return true;
    const probe = doc.createElement('div');
    probe.style.cssText = 'position:absolute;visibility:hidden;display:flex;flex-direction:column;row-gap:1px;';
    probe.append(doc.createElement('div'), doc.createElement('div'));
    for (const child of probe.children) child.style.height = '1px';
    doc.body.appendChild(probe);
    const supported = probe.scrollHeight === 3;
    probe.remove();
    return !supported;
}

const noGap = (value) => !value || value === '0px' || value === 'normal';

export class FlexGapFallback {
    constructor(win) {
        this.win = win;
        this.doc = win.document;
        this.touched = new Map(); // container → Map(child → Map(property → { inline, baseline }))
        this.selfMutating = false;
        this.autoRules = null;
    }

    // Style rules that set some margin side to "auto", grouping rules included.
    collectAutoRules() {
        const found = [];
        const walk = (rules) => {
            for (const rule of rules) {
                if (rule.cssRules && !rule.selectorText) walk(rule.cssRules);
                if (!rule.style || !rule.selectorText) continue;
                const sidesSet = new Set();
                const style = rule.style;
                // Shorthands are expanded, so the longhands tell every side.
                for (const side of Object.keys(sides)) if (style.getPropertyValue(sides[side]) === 'auto') sidesSet.add(side);
                if (style.getPropertyValue('margin-inline-start') === 'auto') sidesSet.add('inline-start');
                if (style.getPropertyValue('margin-inline-end') === 'auto') sidesSet.add('inline-end');
                if (sidesSet.size) found.push({ selector: rule.selectorText, sides: sidesSet });
            }
        };
        for (const sheet of this.doc.styleSheets) {
            try {
                walk(sheet.cssRules);
            } catch {
                // a sheet this page may not read
            }
        }
        return found;
    }

    isAutoSide(child, side) {
        if (child.style.getPropertyValue(sides[side]) === 'auto') return true;
        const computed = this.win.getComputedStyle(child).getPropertyValue(sides[side]);
        if (computed === '0px' || computed === 'auto') return false;
        const rtl = this.win.getComputedStyle(child).direction === 'rtl';
        const inlineStart = rtl ? 'right' : 'left';
        const inlineEnd = rtl ? 'left' : 'right';
        return this.autoRules.some((rule) => {
            const sets = rule.sides.has(side)
                || (side === inlineStart && rule.sides.has('inline-start'))
                || (side === inlineEnd && rule.sides.has('inline-end'));
            if (!sets) return false;
            try {
                return child.matches(rule.selector);
            } catch {
                return false;
            }
        });
    }

    setMargin(container, child, side, gap) {
        const property = sides[side];
        let children = this.touched.get(container);
        if (!children) this.touched.set(container, (children = new Map()));
        let properties = children.get(child);
        if (!properties) children.set(child, (properties = new Map()));
        let record = properties.get(property);
        if (!record) {
            record = {
                inline: child.style.getPropertyValue(property),
                baseline: this.win.getComputedStyle(child).getPropertyValue(property),
            };
            properties.set(property, record);
        }
        if (record.baseline === 'auto') return;
        this.markSelfMutation();
        child.style.setProperty(property, `calc(${record.baseline} + ${gap})`);
    }

    resetMargin(container, child, side) {
        const record = this.touched.get(container)?.get(child)?.get(sides[side]);
        if (!record) return;
        this.markSelfMutation();
        if (record.inline) child.style.setProperty(sides[side], record.inline);
        else child.style.removeProperty(sides[side]);
    }

    markSelfMutation() {
        if (this.selfMutating) return;
        this.selfMutating = true;
        this.win.setTimeout(() => { this.selfMutating = false; }, 0);
    }

    restore(container) {
        const children = this.touched.get(container);
        if (!children) return;
        this.markSelfMutation();
        for (const [child, properties] of children) {
            for (const [property, record] of properties) {
                if (record.inline) child.style.setProperty(property, record.inline);
                else child.style.removeProperty(property);
            }
        }
        this.touched.delete(container);
    }

    lines(children, row, wrap) {
        if (!wrap) return [children];
        const extent = (child) => {
            const box = child.getBoundingClientRect();
            return row ? [box.top, box.bottom] : [box.left, box.right];
        };
        const lines = [];
        for (const child of children) {
            const [start, end] = extent(child);
            const line = lines.find((candidate) => {
                const overlap = Math.min(end, candidate.end) - Math.max(start, candidate.start);
                if (overlap > 0.5) return true;
                return end - start < 0.5 && start >= candidate.start - 0.5 && end <= candidate.end + 0.5;
            });
            if (line) {
                line.children.push(child);
                line.start = Math.min(line.start, start);
                line.end = Math.max(line.end, end);
            } else {
                lines.push({ start, end, children: [child] });
            }
        }
        return lines.sort((a, b) => a.start - b.start).map((line) => line.children);
    }

    apply(container) {
        this.restore(container);
        const style = this.win.getComputedStyle(container);
        const row = style.flexDirection.startsWith('row');
        const reversed = style.flexDirection.endsWith('-reverse');
        const wrap = style.flexWrap !== 'nowrap';
        const wrapReverse = style.flexWrap === 'wrap-reverse';
        const rtl = style.direction === 'rtl';
        const gapX = style.getPropertyValue('--varnel-flex-gap-x').trim();
        const gapY = style.getPropertyValue('--varnel-flex-gap-y').trim();
        const mainGap = row ? gapX : gapY;
        const crossGap = row ? gapY : gapX;
        if (noGap(mainGap) && (!wrap || noGap(crossGap))) return;
        const children = [...container.children].filter((child) => {
            const childStyle = this.win.getComputedStyle(child);
            return childStyle.display !== 'none' && childStyle.position !== 'absolute' && childStyle.position !== 'fixed';
        });
        if (children.length < 2) return;

        const startSide = row ? ((reversed !== rtl) ? 'right' : 'left') : (reversed ? 'bottom' : 'top');
        let crossSide;
        if (row) crossSide = wrapReverse ? 'bottom' : 'top';
        else crossSide = wrapReverse === rtl ? 'left' : 'right';
        const position = (child) => {
            const box = child.getBoundingClientRect();
            return { left: box.left, right: -box.right, top: box.top, bottom: -box.bottom }[startSide];
        };
        const ordered = (line) => [...line].sort((a, b) => position(a) - position(b));
        const mainAuto = new Map(children.map((child) => [child, this.isAutoSide(child, startSide)]));
        const crossAuto = new Map(children.map((child) => [child, this.isAutoSide(child, crossSide)]));
        const spaceMain = (line) => {
            ordered(line).forEach((child, index) => {
                if (mainAuto.get(child) || noGap(mainGap)) return;
                if (index === 0) this.resetMargin(container, child, startSide);
                else this.setMargin(container, child, startSide, mainGap);
            });
        };

        for (const line of this.lines(children, row, wrap)) spaceMain(line);
        // Margins move items between lines; space the new lines again.
        for (const line of this.lines(children, row, wrap)) spaceMain(line);
        for (const child of children) if (!crossAuto.get(child)) this.resetMargin(container, child, crossSide);
        if (wrap && !noGap(crossGap)) {
            this.lines(children, row, wrap).slice(1).forEach((line) => {
                for (const child of line) if (!crossAuto.get(child)) this.setMargin(container, child, crossSide, crossGap);
            });
        }
    }

    refresh() {
        const { doc } = this;
        if (!doc.body) return;
        this.autoRules = this.collectAutoRules();
        for (const container of [...this.touched.keys()]) {
            if (!container.isConnected) this.restore(container);
        }
        for (const element of doc.body.querySelectorAll('*')) {
            const display = this.win.getComputedStyle(element).display;
            if (display === 'flex' || display === 'inline-flex') this.apply(element);
            else if (this.touched.has(element)) this.restore(element);
        }
    }
}

export function installFlexGapFallback(win) {
    const doc = win.document;
    if (!doc.body || !probeNeedsFallback(win)) return null;
    doc.documentElement.classList.add('varnel-legacy-flex-gap');
    const fallback = new FlexGapFallback(win);
    let scheduled = false;
    const schedule = () => {
        if (scheduled) return;
        scheduled = true;
        win.requestAnimationFrame(() => {
            scheduled = false;
            fallback.refresh();
        });
    };
    fallback.refresh();
    const observer = new win.MutationObserver((records) => {
        const relevant = records.some((record) => !(record.type === 'attributes' && record.attributeName === 'style' && fallback.selfMutating));
        if (relevant) schedule();
    });
    observer.observe(doc.body, {
        childList: true,
        subtree: true,
        attributes: true,
        attributeFilter: ['class', 'hidden', 'open', 'data-mode', 'style'],
    });
    win.addEventListener('resize', schedule);
    return fallback;
}
