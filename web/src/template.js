// The page's markup, built once into #app at start-up. Every text is authored in
// Chinese; the translation function turns it into the interface language at
// display time. Nothing that arrives from the editor is ever put into this
// markup: preset names, notifications and error texts are set as text.
import { reverbFamilies } from './families.js';
import { uiScaleSteps } from './scale.js';

const familyTip = (name) => `${name}：选择${name}混响空间`;

const familyRadios = reverbFamilies.map((family, index) => `
        <label data-tip="${familyTip(family.name)}"><input type="radio" name="family" value="${index}"${index === 0 ? ' checked' : ''}><span><span class="family-marker" aria-hidden="true"></span>${family.name}</span></label>`).join('');

const knob = (key, size = '') => `<div class="knob${size ? ` ${size}` : ''}" data-knob="${key}"></div>`;

const meterPair = (kind, first, labels) => `
          <div class="meter-pair ${kind}">${labels.map((label, channel) => `
            <div class="meter" role="meter" aria-label="${label}" aria-valuemin="-60" aria-valuemax="0" aria-valuenow="-60"><canvas class="meter-fill" id="meter-${first + channel}"></canvas><canvas class="peak-line" id="peak-${first + channel}"></canvas></div>`).join('')}
          </div>`;

const radio = (name, value, text, { checked = false, label = '' } = {}) =>
    `<label><input type="radio" name="${name}" value="${value}"${checked ? ' checked' : ''}${label ? ` aria-label="${label}"` : ''}><span>${text}</span></label>`;

const presetFilters = [
    radio('preset-filter', -1, '全部', { checked: true }),
    ...reverbFamilies.map((family, index) => radio('preset-filter', index, family.name)),
    radio('preset-filter', 4, '我的'),
].join('');

const scaleRadios = uiScaleSteps.map((step) => {
    const percent = `${Math.round(step * 100)}%`;
    return radio('scale', step, percent, { checked: step === 1, label: `界面缩放 ${percent}` });
}).join('');

const helpEntries = [
    ['旋钮与数值', '上下拖动或滚轮调整，按住 Shift 精细微调。双击、Option／Alt 单击或 ⌘／Ctrl 单击复位；点击数值可直接输入，支持秒、毫秒、赫兹等单位。'],
    ['键盘与撤销', '聚焦旋钮后用方向键调整（Shift 精细），Home／End 到达边界，回车编辑数值。⌘／Ctrl+Z 撤销，Shift+⌘／Ctrl+Z（或 Ctrl+Y）重做。'],
    ['类型与预设', '切换类型、风格会保留参数；加载预设会应用其全部参数。预设列表标明纯湿或插入比例，保存的预设位于“我的”。'],
    ['A/B 与 BYP', 'A/B 保留两组声音设置，复制按钮把当前组复制到另一组。BYP 点亮时旁通混响；再次点击恢复处理。'],
    ['观察信号', '干显示进入混响器的输入。湿显示经过 MIX 控制的湿信号。混合同时显示两者；MIX 为 100% 时仍可观察输入参考。设置中的声场显示开关只控制画面，声音处理与电平表继续运行。'],
    ['试听与电平', '停止只停止输入，保留尾音。监听音量不影响信号观察；点击电平峰值可清除保持。窗口、主题与提示设置不改变声音。'],
].map(([title, text]) => `<dt>${title}</dt><dd>${text}</dd>`).join('');

const dialogHeader = (titleId, title, closeId, closeLabel) => `
    <header class="dialog-header"><h2 id="${titleId}">${title}</h2><button id="${closeId}" class="icon-button dialog-close" type="button" aria-label="${closeLabel}" data-tip="${closeLabel}"></button></header>`;

export const studioMarkup = `
<article class="instrument" data-family="0" aria-label="岚石混响">
  <header id="topbar" class="topbar">
    <div class="brand" role="img" aria-label="Varnel Audio Reverb">
      <span class="brand-mark" aria-hidden="true"><strong>Varnel</strong><span class="brand-product">Reverb</span></span>
      <span class="brand-audio" aria-hidden="true"><span>A</span><span>u</span><span>d</span><span>i</span><span>o</span></span>
    </div>
    <div class="preset-control">
      <button id="previous" class="icon-button" type="button" aria-label="上一个预设" data-tip="上一个预设"></button>
      <button id="preset-open" class="preset-open" type="button" aria-label="预设" aria-haspopup="dialog" data-tip="预设：浏览并加载混响预设"><span id="preset-name"></span><span id="preset-dirty" aria-label="已修改" hidden>·</span></button>
      <button id="next" class="icon-button" type="button" aria-label="下一个预设" data-tip="下一个预设"></button>
      <button id="save" class="icon-button" type="button" aria-label="保存预设" data-tip="保存预设" aria-haspopup="dialog"></button>
    </div>
    <div class="tools">
      <div class="history-tools">
        <button id="undo" class="icon-button" type="button" aria-label="撤销" data-tip="撤销" disabled></button>
        <button id="redo" class="icon-button" type="button" aria-label="重做" data-tip="重做" disabled></button>
      </div>
      <fieldset class="compare">
        <legend>前后对比</legend>
        ${radio('compare', 'A', 'A', { checked: true, label: '对比 A' })}${radio('compare', 'B', 'B', { label: '对比 B' })}
      </fieldset>
      <button id="copy" class="icon-button" type="button" aria-label="复制到 B" data-tip="复制到 B"></button>
      <span class="divider" aria-hidden="true"></span>
      <button id="bypass" class="icon-button power" type="button" aria-label="旁通" data-tip="旁通" aria-pressed="false">BYP</button>
      <button id="settings" class="icon-button" type="button" aria-label="设置" data-tip="设置" aria-haspopup="dialog"></button>
    </div>
  </header>
  <nav id="modebar" class="modebar" aria-label="混响空间">
    <fieldset class="families">
      <legend>混响类型</legend>${familyRadios}
    </fieldset>
    <span class="divider" aria-hidden="true"></span>
    <fieldset class="styles">
      <legend>空间风格</legend>
      <label><input type="radio" name="style" value="0" checked><span id="style-0"></span></label>
      <label><input type="radio" name="style" value="1"><span id="style-1"></span></label>
    </fieldset>
    <span id="mix-badge" class="mix-badge"></span>
    <button id="visual-toggle" class="visual-toggle" type="button" aria-pressed="true" data-tip="切换图像显示"><span>显示图像</span></button>
  </nav>
  <section id="sound-section" class="sound-section" aria-label="生命声场与电平">
    <div id="stage" class="stage" role="group" aria-label="生命声场">
      <div class="scene-caption"><span class="status-dot" aria-hidden="true"></span><span id="status">静候声音</span></div>
      <div class="scene-tools">
        <fieldset class="views">
          <legend>观察信号</legend>
          <label data-tip="干：只显示输入信号"><input type="radio" name="view" value="dry"><span>干</span></label>
          <label data-tip="湿：只显示经过 MIX 的湿信号"><input type="radio" name="view" value="wet"><span>湿</span></label>
          <label data-tip="混合：同时显示干、湿信号，不改变声音比例"><input type="radio" name="view" value="overlay" checked><span>混合</span></label>
        </fieldset>
        <button id="focus" class="icon-button" type="button" aria-label="专注声场" data-tip="专注声场"></button>
      </div>
      <div class="scene-legend">
        <span id="input-legend"><span class="legend-mark dry" aria-hidden="true"><i class="dust"></i><i class="water"></i></span>干</span>
        <span id="wet-legend"><span class="legend-mark wet" aria-hidden="true"><i class="dust"></i><i class="water"></i></span>湿</span>
      </div>
      <div class="spectrum-key" role="group" aria-label="频段色谱">
        <span class="low"><i aria-hidden="true"></i>低频</span><span class="mid"><i aria-hidden="true"></i>中频</span><span class="high"><i aria-hidden="true"></i>高频</span>
      </div>
    </div>
    <aside id="meters" class="meters" aria-label="输入输出电平">
      <div class="meter-titles"><span>输入</span><span>输出</span></div>
      <div class="meter-body">
        <div class="meter-scale" aria-hidden="true"><span>0</span><span>-12</span><span>-24</span><span>-36</span><span>-48</span><span>-60</span></div>${meterPair('input', 0, ['输入左声道', '输入右声道'])}${meterPair('output', 2, ['输出左声道', '输出右声道'])}
      </div>
      <div class="meter-peaks">
        <button id="input-peak" type="button" data-tip="清除输入峰值">−∞</button>
        <button id="output-peak" type="button" data-tip="清除输出峰值">−∞</button>
      </div>
    </aside>
  </section>
  <div class="reverb-workspace">
    <div class="reverb-controls">
      <section id="main-controls" class="main-controls" aria-label="空间主参数">
        ${knob('predelay')}${knob('decay', 'large')}${knob('size')}${knob('attack')}${knob('mix', 'large')}
      </section>
      <section id="details" class="details" aria-label="声音细节">
        <fieldset class="detail-group damping"><legend>频段阻尼</legend>${knob('bassHz', 'small')}${knob('bassMult', 'small')}${knob('highHz', 'small')}${knob('highDb', 'small')}</fieldset>
        <fieldset class="detail-group diffusion"><legend>扩散</legend>${knob('early', 'small')}${knob('late', 'small')}</fieldset>
        <fieldset class="detail-group modulation"><legend>调制</legend>${knob('rate', 'small')}${knob('depth', 'small')}</fieldset>
        <fieldset class="detail-group output-filter"><legend>输出滤波</legend>${knob('lowCut', 'small')}${knob('highCut', 'small')}</fieldset>
      </section>
    </div>
  </div>
  <footer id="transport" class="transport"><span id="audio-state"></span></footer>
</article>
<p id="notification" class="notification" role="status" hidden></p>
<dialog id="preset-dialog" aria-labelledby="preset-title">${dialogHeader('preset-title', '预设', 'close-presets', '关闭预设')}
    <label class="search-field"><span class="search-icon" aria-hidden="true"></span><input id="preset-search" type="search" placeholder="搜索预设" aria-label="搜索预设" autocomplete="off" spellcheck="false"></label>
    <fieldset class="preset-filters"><legend>预设分类</legend>${presetFilters}</fieldset>
    <div id="preset-list" class="preset-list"></div>
</dialog>
<dialog id="save-dialog" aria-labelledby="save-title">
  <form id="save-form" class="save-form" novalidate>${dialogHeader('save-title', '保存预设', 'close-save', '取消保存')}
    <label for="save-name">名称</label>
    <input id="save-name" name="name" type="text" required maxlength="60" autocomplete="off" spellcheck="false">
    <p id="save-error" class="save-error" role="alert" hidden></p>
    <button class="primary" type="submit">保存到我的预设</button>
  </form>
</dialog>
<dialog id="settings-dialog" aria-labelledby="settings-title">${dialogHeader('settings-title', '设置', 'close-settings', '关闭设置')}
    <fieldset class="settings-group appearance">
      <legend>外观</legend>
      <label><input type="radio" name="appearance" value="light" checked><span class="swatch light" aria-hidden="true"></span><span>浅色</span></label>
      <label><input type="radio" name="appearance" value="dark"><span class="swatch dark" aria-hidden="true"></span><span>深色</span></label>
    </fieldset>
    <div class="settings-group switch-row">
      <label for="visuals-enabled">声场显示</label>
      <input id="visuals-enabled" type="checkbox" role="switch" checked aria-describedby="visuals-note">
      <p id="visuals-note" class="note">关闭动态图像，声音处理与电平表继续运行。</p>
    </div>
    <fieldset class="settings-group">
      <legend>界面语言</legend>
      ${radio('language', 'en', 'English', { checked: true })}${radio('language', 'zh', '中文')}
    </fieldset>
    <fieldset class="settings-group scale">
      <legend>窗口 · 界面缩放</legend>
      <div class="scale-steps">${scaleRadios}</div>
      <button id="reset-window" type="button">恢复 100% 大小</button>
      <p id="scale-note" class="note" hidden>增大窗口后可使用更高的缩放档位。</p>
    </fieldset>
    <fieldset class="settings-group">
      <legend>悬停操作提示</legend>
      ${radio('tooltip-language', 'auto', '跟随界面', { checked: true })}${radio('tooltip-language', 'zh', '中文提示')}${radio('tooltip-language', 'en', '英文提示')}${radio('tooltip-language', 'off', '关闭提示')}
    </fieldset>
    <div class="settings-links">
      <button id="open-help" class="link-button" type="button"><span>操作帮助</span><span class="arrow" aria-hidden="true">→</span></button>
      <button id="open-about" class="link-button" type="button"><span>关于 Varnel Audio</span><span class="arrow" aria-hidden="true">→</span></button>
    </div>
</dialog>
<dialog id="help-dialog" aria-labelledby="help-title">${dialogHeader('help-title', '操作帮助', 'close-help', '关闭帮助')}
    <dl class="help-list">${helpEntries}</dl>
    <button id="help-back" type="button">返回设置</button>
</dialog>
<dialog id="about-dialog" aria-labelledby="about-title">${dialogHeader('about-title', 'Varnel Audio', 'close-about', '关闭关于')}
    <p class="brand-line">Reverb</p>
    <p>大厅、板式、房间、回声室。四类空间，八种风格。</p>
    <p id="about-note" class="note">AAX · AU · VST3 · Varnel Audio</p>
    <button id="about-back" type="button">返回设置</button>
</dialog>
<div id="tooltip" class="tooltip" role="tooltip" hidden></div>
`;

const floatingIds = ['notification', 'preset-dialog', 'save-dialog', 'settings-dialog', 'help-dialog', 'about-dialog', 'tooltip'];

// Puts the markup into #app and moves the floating parts (notification, dialogs,
// tooltip) to the end of the body, where the zoom of #app does not reach them.
export function mountInterface(doc, app) {
    app.innerHTML = studioMarkup;
    for (const id of floatingIds) {
        const element = doc.getElementById(id);
        if (element.localName === 'dialog') element.classList.add('viewport-dialog');
        doc.body.appendChild(element);
    }
    return app.querySelector('.instrument');
}
