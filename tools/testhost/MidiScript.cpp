/*
 * Turns the line-based phrase text into timed MIDI events on channel 1, converting seconds to
 * sample positions at the given rate. Parsing stops at the first unreadable line with an error
 * naming it; on success the events are sorted by time, ready for HostedInstrument::render.
 */
#include "testhost/MidiScript.h"

#include <algorithm>

namespace tormeldrizzek::testhost
{
bool parseMidiScript(const juce::String& text, double sampleRate, std::vector<TimedMidi>& events, juce::String& error)
{
    juce::StringArray lines;
    lines.addLines(text);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Line numbers in errors count from 1 and include blank and comment lines.
        const auto line = lines[i].trim();
        if (line.isEmpty() || line.startsWithChar('#'))
            continue;
        juce::StringArray t;
        t.addTokens(line, " \t", {});
        t.removeEmptyStrings();
        const auto bad = [&] {
            error = "line " + juce::String(i + 1) + ": cannot read \"" + line + "\"";
            return false;
        };
        // The time accepts only digits and dots, so negative or exponent forms are rejected; 0.75
        // s at 48000 Hz becomes sample 36000.
        if (t.size() < 3 || !t[0].containsOnly("0123456789."))
            return bad();
        const int sample = (int) std::llround(t[0].getDoubleValue() * sampleRate);
        const int a = t[2].getIntValue();
        const int b = t.size() > 3 ? t[3].getIntValue() : 0;
        juce::MidiMessage m;
        // Each kind needs an exact token count, so an "off" line with a velocity is rejected;
        // values out of range are clamped, not refused.
        if (t[1] == "on" && t.size() == 4)
            m = juce::MidiMessage::noteOn(1, juce::jlimit(0, 127, a), (juce::uint8) juce::jlimit(0, 127, b));
        else if (t[1] == "off" && t.size() == 3)
            m = juce::MidiMessage::noteOff(1, juce::jlimit(0, 127, a));
        else if (t[1] == "cc" && t.size() == 4)
            m = juce::MidiMessage::controllerEvent(1, juce::jlimit(0, 127, a), juce::jlimit(0, 127, b));
        else if (t[1] == "bend" && t.size() == 3)
            m = juce::MidiMessage::pitchWheel(1, juce::jlimit(0, 16383, a));
        else
            return bad();
        events.push_back({ sample, m });
    }
    // New events are appended to what the vector already held and the whole vector is sorted; the
    // stable sort keeps same-sample events in script order, so the demo's off 72 stays before on
    // 74 at 0.75 s.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMidi& x, const TimedMidi& y) { return x.sample < y.sample; });
    return true;
}

juce::String demoScript()
{
    // The last event is at 3.50 s, so render's default length for this phrase is 3.50 + 1.5 = 5 s.
    return R"(# Two bars: a C minor to A-flat major chord change under a short melody.
0.00 on 48 100
0.00 on 55 90
0.00 on 63 90
0.00 on 67 96
0.50 on 72 110
0.75 off 72
0.75 on 74 100
1.00 off 74
1.00 on 75 104
1.60 off 75
1.75 off 48
1.75 off 55
1.75 off 63
1.75 off 67
2.00 on 44 100
2.00 on 56 90
2.00 on 60 90
2.00 on 63 96
2.25 on 79 110
2.75 off 79
2.75 on 77 100
3.00 off 77
3.00 on 75 104
3.50 off 75
3.50 off 44
3.50 off 56
3.50 off 60
3.50 off 63
)";
}
} // namespace tormeldrizzek::testhost
