// Sound for the browser backend: the shared mixer pulled by a Web Audio
// script processor on the page's thread, 44100 Hz stereo.
// Leaves out: device choice and latency tuning (the browser's default output).
// Limits: one 2048-frame period of latency (about 46 ms); browsers start the
// output only after the player's first key or click on the page, so sounds
// played before that are silent.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "framework/platform/AudioMixer.h"
#include "framework/platform/web/WebDevices.h"

namespace Vell {
namespace {

constexpr int kPeriodFrames = 2048;

// clang-format off
EM_JS(int, JsOpenAudio, (void* device, void* buffer, int frames), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    try {
        var ctx = new Context({sampleRate: 44100});
        var node = ctx.createScriptProcessor(frames, 0, 2);
        // How many periods went out and the loudest sample of the last one:
        // what a page (or its test) can tell of the sound without a speaker.
        var audio = {ctx: ctx, node: node, periods: 0, peak: 0};
        node.onaudioprocess = function(ev) {
            var out = ev.outputBuffer;
            var n = Math.min(out.length, frames);
            Module._vell_web_audio_mix(device, buffer, n);
            var pcm = new Int16Array(HEAP16.buffer, buffer, n * 2);
            var left = out.getChannelData(0), right = out.getChannelData(1);
            var peak = 0;
            for (var i = 0; i < n; i++) {
                var l = pcm[2 * i], r = pcm[2 * i + 1];
                left[i] = l / 32768;
                right[i] = r / 32768;
                peak = Math.max(peak, l < 0 ? -l : l, r < 0 ? -r : r);
            }
            audio.peak = peak;
            audio.periods++;
        };
        node.connect(ctx.destination);
        var resume = function() {
            if (ctx.state === 'suspended') ctx.resume().catch(function() {});
        };
        ['keydown', 'mousedown', 'pointerdown', 'touchstart'].forEach(function(t) {
            document.addEventListener(t, resume, true);
        });
        resume();
        audio.resume = resume;
        Module.vellAudio = audio;
        return 1;
    } catch (e) {
        console.error('No audio output: ' + e);
        return 0;
    }
});
EM_JS(void, JsCloseAudio, (), {
    var a = Module.vellAudio;
    if (!a) return;
    a.node.onaudioprocess = null;
    a.node.disconnect();
    ['keydown', 'mousedown', 'pointerdown', 'touchstart'].forEach(function(t) {
        document.removeEventListener(t, a.resume, true);
    });
    a.ctx.close().catch(function() {});
    Module.vellAudio = null;
});
// clang-format on

class WebAudioDevice : public AudioMixer {
  public:
    ~WebAudioDevice() override {
        if (open) JsCloseAudio();
    }
    bool Open() {
        buffer.assign(kPeriodFrames * 2, 0);
        open = JsOpenAudio(this, buffer.data(), kPeriodFrames) != 0;
        return open;
    }

  private:
    std::vector<int16_t> buffer;
    bool open = false;
};

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vell_web_audio_mix(void* device, int16_t* out, int frames) {
    static_cast<AudioMixer*>(static_cast<WebAudioDevice*>(device))->Mix(out, frames);
}

std::unique_ptr<AudioDevice> OpenWebAudioDevice() {
    auto device = std::make_unique<WebAudioDevice>();
    if (!device->Open()) return CreateSilentAudioDevice();
    return device;
}

} // namespace Vell
