// The host's audio set-up as the page knows it: the sample rate and channel count
// the editor reports, and the page clock the particle field runs on.
export function createAudioState(clock) {
    return {
        context: {
            sampleRate: 48000,
            get currentTime() {
                return clock() / 1000;
            },
        },
        ready: true,
        setParameters() {},
    };
}

function channelText(channels) {
    return channels === 1 ? 'Mono' : 'Stereo';
}

function rateText(sampleRate) {
    return String(Number(sampleRate) / 1000);
}

// The label after "initialize" …
export function initialAudioLabel(sampleRate, channels) {
    return `${rateText(sampleRate)} kHz · ${channelText(channels)} · Pro Tools / DAW`;
}

// … and after every frame.
export function frameAudioLabel(sampleRate, channels) {
    return `${rateText(sampleRate)} kHz · ${channelText(channels)} · DAW`;
}

// … and after a language change, in that language. A mono set-up keeps saying so.
export function languageAudioLabel(sampleRate, channels, language) {
    const chinese = language === 'zh';
    const rate = (Number(sampleRate) / 1000).toFixed(1);
    const layout = channels === 1 ? 'Mono' : (chinese ? '立体声' : 'Stereo');
    return `${rate} ${chinese ? '千赫兹' : 'kHz'} · ${layout}`;
}
